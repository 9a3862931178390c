// Need meters, rooms and the cat's flags.
#include "pet/FeaturesController.h"

#include <cstdint>

#include "platform/core/Engine.h"

namespace pet {

using eng::Image;

// Keeps the four need meters, the room on show and the cat's shared flags. The live meter values
// sit in the bars' fillAmount; the static values carry food, clean and sleep from saveValues to a
// later Start. Update refills sleep and clean while their flags are set, drains all four bars and
// sets the flies. ChangeRoom swaps the active objects and, in the talking room, restarts the delay
// before readytohear turns true.
bool FeaturesController::sleeping = false;
bool FeaturesController::isplaying = false;
bool FeaturesController::cleaning = false;
float FeaturesController::sleepValue = 0;
float FeaturesController::foodValue = 0;
float FeaturesController::cleanValue = 0;
bool FeaturesController::readytohear = false;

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
      .staticField("sleeping", &FeaturesController::sleeping)
      .staticField("isplaying", &FeaturesController::isplaying)
      .staticField("cleaning", &FeaturesController::cleaning)
      .staticField("sleepValue", &FeaturesController::sleepValue)
      .staticField("foodValue", &FeaturesController::foodValue)
      .staticField("cleanValue", &FeaturesController::cleanValue)
      .staticField("readytohear", &FeaturesController::readytohear);
}

void FeaturesController::validate(const eng::ReadContext& ctx) const {
  // Start sets currentRoom to index 3 without checking the list, so the list must reach that far.
  if (Rooms.size() <= kTalkingRoom) ctx.fail("'Rooms' needs at least 4 rooms (the talking room is index 3)");
  // One index selects from all three lists in ChangeRoom, so a shorter list would leave some rooms
  // without their part.
  if (categorys.size() < Rooms.size()) ctx.fail("'categorys' must be at least as long as 'Rooms'");
  if (canvas.size() < Rooms.size()) ctx.fail("'canvas' must be at least as long as 'Rooms'");
  const std::pair<const char*, const eng::Weak<eng::GameObject>*> meters[] = {
      {"Happy", &Happy}, {"Food", &Food}, {"Clean", &Clean}, {"Sleep", &Sleep}};
  // Uses the same lookup as Update, so a frame that passes here has a bar the meters can move.
  for (const auto& [name, frame] : meters)
    if (!bar(*frame))
      ctx.fail(std::string("meter '") + name + "' needs a frame whose second child has an Image");
}

Image* FeaturesController::bar(const eng::Weak<eng::GameObject>& frame) {
  eng::GameObject* f = frame.get();
  eng::GameObject* b = f ? f->child(1) : nullptr;
  return b ? b->GetComponent<Image>() : nullptr;
}

void FeaturesController::addTo(Image* b, float amount) {
  if (b) b->fillAmount = b->fillAmount + amount;
}

void FeaturesController::Start() {
  currentRoom = kTalkingRoom;
  // The flag is used up here: happiness is filled once, and a later Start leaves it alone unless
  // the flag is set again.
  if (isplaying) {
    if (Image* h = bar(Happy)) h->fillAmount = 1;
    isplaying = false;
  }
  StartCoroutine("TurnOnMicrophone");
  // Happiness has no stored value, so these three are the ones restored.
  if (Image* b = bar(Food)) b->fillAmount = foodValue;
  if (Image* b = bar(Clean)) b->fillAmount = cleanValue;
  if (Image* b = bar(Sleep)) b->fillAmount = sleepValue;
}

void FeaturesController::Update() {
  const float dt = eng::deltaTime();
  // The drains below still apply, so the net gain is smaller: with ReducerSleep at 0.01 the sleep
  // bar gains 0.19 a second.
  if (sleeping) addTo(bar(Sleep), 0.2f * dt);
  if (cleaning) addTo(bar(Clean), 0.2f * dt);
  const std::pair<const eng::Weak<eng::GameObject>*, float> drains[] = {
      {&Happy, ReducerHappy}, {&Food, ReducerFood}, {&Clean, ReducerClean}, {&Sleep, ReducerSleep}};
  for (const auto& [frame, reducer] : drains) {
    Image* b = bar(*frame);
    // An empty bar is left alone, so the drain does not keep pushing below zero.
    if (b && b->fillAmount > 0) addTo(b, -reducer * dt);
  }
  const Image* clean = bar(Clean);
  // The flies stop above a quarter full; at exactly 0.25, or with no clean bar, they are emitted
  // at 15.
  const float rate = clean && clean->fillAmount > 0.25f ? 0.f : 15.f;
  for (auto& f : flies)
    if (auto* ps = f.get()) ps->emissionRate = rate;
}

void FeaturesController::saveValues() {
  // A missing bar leaves the earlier stored value in place.
  if (Image* b = bar(Food)) foodValue = b->fillAmount;
  if (Image* b = bar(Clean)) cleanValue = b->fillAmount;
  if (Image* b = bar(Sleep)) sleepValue = b->fillAmount;
}

void FeaturesController::ChangeRoom(int dir) {
  readytohear = false;
  // Any overshoot lands on room 0 and any undershoot on the last room, however far; the sum is
  // taken in 64 bits so a step near the int limits lands there too instead of overflowing.
  const auto rooms = static_cast<std::int64_t>(Rooms.size());
  // With 4 rooms, 3 + 1 lands on 0 and 0 - 1 lands on 3. A jump of 5 from room 1 gives 6 and also
  // lands on 0, since this is not a modulo.
  const std::int64_t next = std::int64_t{currentRoom} + dir;
  if (next > rooms - 1)
    currentRoom = 0;
  else if (next < 0)
    currentRoom = static_cast<int>(rooms - 1);
  else
    currentRoom = static_cast<int>(next);
  // Everything goes off before anything comes on, so an object listed for several rooms ends up
  // active if the new room uses it.
  for (auto* list : {&Rooms, &categorys, &canvas})
    for (auto& o : *list)
      if (o) o->SetActive(false);
  for (auto* list : {&canvas, &Rooms, &categorys})
    if (currentRoom < static_cast<int>(list->size()))
      if (auto* o = (*list)[currentRoom].get()) o->SetActive(true);
  if (currentRoom == kTalkingRoom) {
    // Without the stop, an earlier wait could end first and set readytohear before the full second
    // has passed.
    StopCoroutine("TurnOnMicrophone");
    StartCoroutine("TurnOnMicrophone");
  }
}

// A food of 3 raises the bar by 0.36.
void FeaturesController::feed(int food) { addTo(bar(Food), static_cast<float>(food) * 0.12f); }

// The last press wins: a wake-up still waiting must not undo a later sleep.
void FeaturesController::sleep() {
  StopCoroutine("waitToWakeUp");
  sleeping = true;
}

void FeaturesController::WakeUp() {
  StopCoroutine("waitToWakeUp");
  StartCoroutine("waitToWakeUp");
}

eng::Sequence FeaturesController::TurnOnMicrophone() {
  // The flag is static and may still be true from an earlier scene when Start runs this, so it is
  // cleared before the wait.
  readytohear = false;
  co_await eng::WaitForSeconds(1);
  readytohear = true;
}

eng::Sequence FeaturesController::waitToWakeUp() {
  // The cat still counts as asleep during this second, so the sleep bar keeps filling; SleepSwitch
  // checks for this sequence to tell a waking cat from a sleeping one.
  co_await eng::WaitForSeconds(1);
  sleeping = false;
}

}  // namespace pet
