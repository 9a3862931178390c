// Need meters, rooms and the cat's flags.
#include "pet/FeaturesController.h"

#include <algorithm>
#include <cstdint>

#include "house/HouseState.h"
#include "platform/core/Engine.h"

namespace pet {

using eng::Image;

namespace {
// Keeps the cat's needs moving and the rooms switching. The meters and flags live in the shared
// house state; Update fills and drains them, and showMeters copies them to the bars. Start loads
// food, cleanliness and sleep from the saved values and saveValues writes them back, so changes
// not saved before the next Start are lost. The sleeping flag is changed by sleep and, after a
// wait, by WakeUp, while the shower sets cleaning from outside.
house::HouseState& home() { return house::state(); }

void add(eng::UnitFloat& meter, float amount) { meter = meter + amount; }
}  // namespace

void FeaturesController::describe(eng::Describe<FeaturesController>& d) {
  d.field("Happy", &FeaturesController::Happy)
      .field("Food", &FeaturesController::Food)
      .field("Clean", &FeaturesController::Clean)
      .field("Sleep", &FeaturesController::Sleep)
      .field("ReducerHappy", &FeaturesController::ReducerHappy)
      .field("ReducerFood", &FeaturesController::ReducerFood)
      .field("ReducerClean", &FeaturesController::ReducerClean)
      .field("ReducerSleep", &FeaturesController::ReducerSleep)
      .field("categorys", &FeaturesController::categorys)
      .field("Rooms", &FeaturesController::Rooms)
      .field("canvas", &FeaturesController::canvas)
      .field("flies", &FeaturesController::flies)
      .state("currentRoom", &FeaturesController::currentRoom)
      .op("saveValues", &FeaturesController::saveValues)
      .op("ChangeRoom", &FeaturesController::ChangeRoom)
      .op("feed", &FeaturesController::feed)
      .op("sleep", &FeaturesController::sleep)
      .op("WakeUp", &FeaturesController::WakeUp)
      .sequence("TurnOnMicrophone", &FeaturesController::TurnOnMicrophone)
      .sequence("waitToWakeUp", &FeaturesController::waitToWakeUp)
      .staticField("sleeping", house::shown(&house::HouseState::sleeping))
      .staticField("isplaying", house::shown(&house::HouseState::isplaying))
      .staticField("cleaning", house::shown(&house::HouseState::cleaning))
      .staticField("sleepValue", house::shown(&house::HouseState::sleepValue))
      .staticField("foodValue", house::shown(&house::HouseState::foodValue))
      .staticField("cleanValue", house::shown(&house::HouseState::cleanValue))
      .staticField("readytohear", house::shown(&house::HouseState::readytohear));
}

void FeaturesController::validate(const eng::ReadContext& ctx) const {
  // Start sets currentRoom to kTalkingRoom without looking at the size, so that index has to
  // exist.
  if (Rooms.size() <= kTalkingRoom) ctx.fail("'Rooms' needs at least 4 rooms (the talking room is index 3)");
  // ChangeRoom uses one room number as the index into all three lists.
  if (categorys.size() < Rooms.size()) ctx.fail("'categorys' must be at least as long as 'Rooms'");
  if (canvas.size() < Rooms.size()) ctx.fail("'canvas' must be at least as long as 'Rooms'");
  const std::pair<const char*, const eng::Weak<eng::GameObject>*> meters[] = {
      {"Happy", &Happy}, {"Food", &Food}, {"Clean", &Clean}, {"Sleep", &Sleep}};
  for (const auto& [name, frame] : meters)
    if (!bar(*frame))
      ctx.fail(std::string("meter '") + name + "' needs a frame whose second child has an Image");
}

// A missing frame, second child or Image each end in null, so callers test only the result.
Image* FeaturesController::bar(const eng::Weak<eng::GameObject>& frame) {
  eng::GameObject* f = frame.get();
  eng::GameObject* b = f ? f->child(1) : nullptr;
  return b ? b->GetComponent<Image>() : nullptr;
}

void FeaturesController::showMeters() {
  const house::Meters& m = home().meters;
  const std::pair<const eng::Weak<eng::GameObject>*, float> shownOn[] = {
      {&Happy, m.happy}, {&Food, m.food}, {&Clean, m.clean}, {&Sleep, m.sleep}};
  for (const auto& [frame, value] : shownOn)
    if (Image* b = bar(*frame); b && b->fillAmount != value) b->fillAmount = value;
}

void FeaturesController::Start() {
  currentRoom = kTalkingRoom;
  house::HouseState& h = home();
  // Happiness comes back as the scene's bar has it, unless a mini-game was played meanwhile.
  const Image* happy = bar(Happy);
  // Has to come before showMeters, which overwrites the bar being read here.
  h.meters.happy = happy ? static_cast<float>(happy->fillAmount) : 0.f;
  if (h.isplaying) {
    h.meters.happy = 1;
    // Cleared once used, so that one game fills happiness for one Start only.
    h.isplaying = false;
  }
  StartCoroutine("TurnOnMicrophone");
  h.meters.food = h.foodValue;
  h.meters.clean = h.cleanValue;
  h.meters.sleep = h.sleepValue;
  showMeters();
}

void FeaturesController::Update() {
  const float dt = eng::deltaTime();
  house::HouseState& h = home();
  house::Meters& m = h.meters;
  // Sleep gains 0.2 a second while the drain below still applies: with ReducerSleep at 0.05 the
  // net gain is 0.15.
  if (h.sleeping) add(m.sleep, 0.2f * dt);
  // Runs between the fill and the drains, because a drain could pull a meter that has just reached
  // 1 back below it and the full night would be missed.
  restOfTheNight(h);
  if (h.cleaning) add(m.clean, 0.2f * dt);
  const std::pair<eng::UnitFloat*, float> drains[] = {
      {&m.happy, ReducerHappy}, {&m.food, ReducerFood}, {&m.clean, ReducerClean}, {&m.sleep, ReducerSleep}};
  for (const auto& [meter, reducer] : drains)
    if (*meter > 0) add(*meter, -reducer * dt);
  // The flies come at clean 0.25 and below.
  const float rate = m.clean > 0.25f ? 0.f : 15.f;
  for (auto& f : flies)
    if (auto* ps = f.get()) ps->emissionRate = rate;
  showMeters();
}

// A full night's sleep, from half empty or less to full, is worth something; a nap is not.
void FeaturesController::restOfTheNight(house::HouseState& h) {
  // Waking wipes the record, so the next sleep is measured afresh and can earn again.
  if (!h.sleeping) {
    night_ = {};
    return;
  }
  if (!night_.asleep) night_ = {true, static_cast<float>(h.meters.sleep), false};
  night_.lowest = std::min(night_.lowest, static_cast<float>(h.meters.sleep));
  // Falling asleep at about 0.4 and reaching 1 pays; starting at 0.7 and only rising does not, as
  // lowest stays above 0.5. The done flag limits it to one payment per sleep.
  if (!night_.done && h.meters.sleep >= 1.f && night_.lowest <= 0.5f) {
    night_.done = true;
    h.earnExperience(house::progress::kNight);
  }
}

// Happiness is left out because Start takes it from the scene's bar or from a game just played.
void FeaturesController::saveValues() {
  house::HouseState& h = home();
  h.foodValue = h.meters.food;
  h.cleanValue = h.meters.clean;
  h.sleepValue = h.meters.sleep;
}

void FeaturesController::ChangeRoom(int dir) {
  home().readytohear = false;
  // Any overshoot lands on room 0 and any undershoot on the last room, however far; the sum is
  // taken in 64 bits so a step near the int limits lands there too instead of overflowing.
  const auto rooms = static_cast<std::int64_t>(Rooms.size());
  // With 4 rooms, a step of 1 from room 3 gives 4 and lands on 0, and a step of -1 from room 0
  // lands on 3. It does not wrap by remainder: 5 from room 2 gives 7 and also lands on 0.
  const std::int64_t next = std::int64_t{currentRoom} + dir;
  if (next > rooms - 1)
    currentRoom = 0;
  else if (next < 0)
    currentRoom = static_cast<int>(rooms - 1);
  else
    currentRoom = static_cast<int>(next);
  // Everything is hidden before anything is shown, so an object listed under several rooms still
  // ends up visible when one of them is current.
  for (auto* list : {&Rooms, &categorys, &canvas})
    for (auto& o : *list)
      if (o) o->SetActive(false);
  for (auto* list : {&canvas, &Rooms, &categorys})
    if (currentRoom < static_cast<int>(list->size()))
      if (auto* o = (*list)[currentRoom].get()) o->SetActive(true);
  if (currentRoom == kTalkingRoom) {
    // Stopping the earlier wait first gives a return to this room its full second before listening
    // starts.
    StopCoroutine("TurnOnMicrophone");
    StartCoroutine("TurnOnMicrophone");
  }
}

// A food of 3 adds 0.36. The bars are redrawn at once instead of at the next Update.
void FeaturesController::feed(int food) {
  add(home().meters.food, static_cast<float>(food) * 0.12f);
  showMeters();
}

// The last press wins: a wake-up still waiting must not undo a later sleep.
void FeaturesController::sleep() {
  StopCoroutine("waitToWakeUp");
  home().sleeping = true;
}

void FeaturesController::WakeUp() {
  // Ends a wait already running, so that two presses do not leave two wake-ups pending.
  StopCoroutine("waitToWakeUp");
  StartCoroutine("waitToWakeUp");
}

eng::Sequence FeaturesController::TurnOnMicrophone() {
  home().readytohear = false;
  co_await eng::WaitForSeconds(1);
  home().readytohear = true;
}

// The flag stays set during the wait, so the sleep meter goes on filling for that second and the
// night can still be completed in it.
eng::Sequence FeaturesController::waitToWakeUp() {
  co_await eng::WaitForSeconds(1);
  home().sleeping = false;
}

}  // namespace pet
