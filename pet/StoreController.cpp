// Coins, pantry, feeding, and the four scripted sequences of the special foods.
#include "pet/StoreController.h"

#include "house/HouseState.h"
#include "pet/Carry.h"
#include "platform/core/Engine.h"
#include "platform/core/Haptics.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/ScreenFade.h"

namespace pet {

namespace keys = house::keys;

namespace {
using house::saturatingAdd;

// Runs the pantry, the coin label and the one food held at the pointer, and turns a bite into
// meter changes, a stored count and, for four of the entries, a timed sequence. Start loads the
// balance and the counts; SpawnFood makes the held food, Update keeps it at the pointer, BackFood
// decides whether it is eaten or returned, and DropFood uses it up. The coins live in the shared
// house state, while the counts are held here and stored there at every change.
void play(const eng::Weak<eng::AudioSource>& s) {
  if (auto* a = s.get()) a->Play();
}
}  // namespace

void StoreController::describe(eng::Describe<StoreController>& d) {
  d.field("fc", &StoreController::fc)
      .field("moneyTMP", &StoreController::moneyTMP)
      .field("mouthanimator", &StoreController::mouthanimator)
      .field("characterAnimator", &StoreController::characterAnimator)
      .field("MouthPos", &StoreController::MouthPos)
      .field("Skelet", &StoreController::Skelet)
      .field("bitesound", &StoreController::bitesound)
      .field("buySound", &StoreController::buySound)
      .field("biteParticles", &StoreController::biteParticles)
      .field("letalFlies", &StoreController::letalFlies)
      .field("CharacterExplosionAnim", &StoreController::CharacterExplosionAnim)
      .field("HandAnimation", &StoreController::HandAnimation)
      .field("characterKidchen", &StoreController::characterKidchen)
      .field("food", &StoreController::food)
      .field("amounts", &StoreController::amounts)
      .field("prices", &StoreController::prices)
      .field("foodCount", &StoreController::foodCount)
      .field("breakBonesClip", &StoreController::breakBonesClip)
      .field("letalFliesSound", &StoreController::letalFliesSound)
      .field("demonScream", &StoreController::demonScream)
      .field("revivirParticles", &StoreController::revivirParticles)
      .field("onDieObjects", &StoreController::onDieObjects)
      .field("camera", &StoreController::camera)
      .field("foodDistance", &StoreController::foodDistance)
      .state("fingerPos", &StoreController::fingerPos)
      .state("currentfood", &StoreController::currentfood)
      .state("currentfoodNumber", [](const StoreController& s) { return eng::Json(s.currentfoodNumber_); })
      .op("rewardedMoney", &StoreController::rewardedMoney)
      .op("AddCoins", &StoreController::GiveCoins)
      .op("Buy", &StoreController::Buy)
      .op("SpawnFood", &StoreController::SpawnFood)
      .op("BackFood", &StoreController::BackFood)
      .op("DropFood", &StoreController::DropFood)
      .op("ClearCache", &StoreController::ClearCache)
      .sequence("dead", &StoreController::dead)
      .sequence("dead2", &StoreController::dead2)
      .sequence("Brutaldead", &StoreController::Brutaldead)
      .sequence("revivir", &StoreController::revivir)
      .staticField("money", [](const eng::Engine& e) { return eng::Json(house::state(e).money()); });
}

void StoreController::validate(const eng::ReadContext& ctx) const {
  // The lists are indexed by the same pantry number, and validIndex only checks it against
  // `foodCount`, so the others must reach at least as far. They may be longer.
  if (food.size() < foodCount.size() || amounts.size() < foodCount.size() || prices.size() < foodCount.size())
    ctx.fail("'food', 'amounts' and 'prices' must be at least as long as 'foodCount'");
  // Buy adds the negated price to the balance, so a price below zero would pay the player for
  // buying.
  for (std::size_t i = 0; i < prices.size(); ++i)
    if (prices[i] < 0) ctx.fail("'prices' " + std::to_string(i) + " is negative");
  if (!fc) ctx.fail("'fc' must be set: every bite feeds the meters");
}

bool StoreController::validIndex(int index, const char* what) const {
  if (index >= 0 && index < static_cast<int>(foodCount.size())) return true;
  eng::log().error(std::string(what) + ": no pantry entry " + std::to_string(index));
  return false;
}

void StoreController::showCount(int index) {
  if (index < static_cast<int>(amounts.size()))
    if (auto* t = amounts[index].get()) t->text = std::to_string(foodCount[index]);
}

void StoreController::setMouth(int state) {
  if (auto* m = mouthanimator.get()) m->ChangeAnim(state);
}

void StoreController::hideOnDie() {
  for (auto& o : onDieObjects)
    if (auto* g = o.get()) g->SetActive(false);
}

void StoreController::showMoney() {
  // Remembering the number shown lets Update tell by one comparison whether the label is out of
  // date.
  shownMoney_ = house::state().money();
  if (auto* t = moneyTMP.get()) t->text = std::to_string(shownMoney_);
}

void StoreController::Start() {
  house::HouseState& h = house::state();
  h.loadMoney();
  showMoney();
  // The stored counts replace those from the scene, so the scene's list only decides how many
  // entries there are.
  for (int i = 0; i < static_cast<int>(foodCount.size()); ++i) {
    foodCount[i] = h.pantry(i);
    showCount(i);
  }
  // Runs once per set of stored settings: the second store marks the setup as done, so later
  // starts keep whatever house was stored.
  if (h.stored(keys::kFirstTime) == 0) {
    h.store(keys::kCurrentMain, 1);
    h.store(keys::kFirstTime, 1);
  }
  // Brings back the end state of dead2 after a reload: the skeleton on and the living character
  // off.
  if (h.stored(keys::kEsqueleto) == 1) {
    if (auto* s = Skelet.get()) s->SetActive(true);
    if (auto* c = characterAnimator.get()) c->gameObject().SetActive(false);
  }
}

void StoreController::Update() {
  // Coins paid in from anywhere show within a frame; the label is only written when they change.
  if (house::state().money() != shownMoney_) showMoney();
  // Without a camera `fingerPos` keeps its last value. It is worked out before the held food is
  // moved, so the food follows this frame's pointer and not the last one's.
  if (auto* cam = camera.get()) {
    const eng::Ray ray = cam->ScreenPointToRay(carriedPoint());
    fingerPos = ray.GetPoint(foodDistance);
  }
  if (auto* f = currentfood.get()) f->transform.setPosition(fingerPos);
}

int StoreController::money() { return house::state().money(); }

void StoreController::AddCoins(int coins) { house::state().AddCoins(coins); }

void StoreController::rewardedMoney() { AddCoins(100); }

void StoreController::Buy(int index) {
  if (!validIndex(index, "Buy")) return;
  house::HouseState& h = house::state();
  // A balance equal to the price is enough: 30 coins buy a food priced 30 and leave 0.
  if (h.money() < prices[index]) return;
  play(buySound);
  h.AddCoins(-prices[index]);
  showMoney();
  foodCount[index] = saturatingAdd(foodCount[index], 1);
  showCount(index);
  h.storePantry(index, foodCount[index]);
}

void StoreController::SpawnFood(int itemfood) {
  if (!validIndex(itemfood, "SpawnFood")) return;
  // The count is checked here but lowered only in DropFood, so picking a food up and letting it go
  // again costs nothing.
  if (foodCount[itemfood] < 1) return;
  eng::GameObject* f = eng::engine().Instantiate(food[itemfood], fingerPos);
  if (!f) return;
  currentfood = f;
  if (auto* cam = camera.get()) f->transform.LookAt(cam->transform().position());
  f->SetActive(true);
  setMouth(1);
  // BackFood hands this number to the meters and to DropFood, as the held object itself does not
  // say which entry it came from.
  currentfoodNumber_ = itemfood;
}

void StoreController::BackFood() {
  eng::GameObject* f = currentfood.get();
  if (!f) return;
  eng::GameObject* mouth = MouthPos.get();
  // With no mouth to measure against, the food can only go back: the object is destroyed and its
  // count stays.
  if (!mouth) {
    eng::engine().Destroy(f);
    currentfood = nullptr;
    return;
  }
  // The distance is between the two positions in world units and must be strictly less: 1.15 is a
  // bite, exactly 1.16 is not.
  if (glm::distance(mouth->transform.position(), f->transform.position()) < kBiteDistance) {
    play(bitesound);
    house::HouseState& h = house::state();
    // Read before feeding so the bite can be judged by its effect. A meter going from 40 to 55
    // counts as a meal; one that stays where it was earns no experience.
    const float hunger = h.meters.food;
    if (auto* meters = fc.get()) meters->feed(currentfoodNumber_);
    const bool filled = h.meters.food > hunger;
    // Must come after feed(), because it resets `currentfoodNumber_` to -1.
    DropFood(currentfoodNumber_);
    // After the bite's own effects: a deadly meal earns the cat nothing.
    if (filled) h.earnExperience(house::progress::kMeal);
  } else {
    // Only the object goes; the pantry count was never lowered, so the food is back without
    // further work.
    eng::engine().Destroy(f);
    currentfood = nullptr;
    setMouth(0);
  }
}

// Finishes the ordinary bite first (particles, the held object, the count, the mouth), and only
// then looks at whether the entry is one of the special ones.
void StoreController::DropFood(int index) {
  if (!validIndex(index, "DropFood")) return;
  if (auto* p = biteParticles.get()) p->Play();
  if (auto* f = currentfood.get()) eng::engine().Destroy(f);
  currentfood = nullptr;
  foodCount[index] = saturatingAdd(foodCount[index], -1);
  house::state().storePantry(index, foodCount[index]);
  showCount(index);
  setMouth(2);
  currentfoodNumber_ = -1;
  eng::log().info(std::to_string(index));
  // Entry 7 is special too but starts the revival, so it does not buzz.
  if (index == 5 || index == 6 || index == 8) eng::vibrate(eng::Buzz::Death);
  // Entries 5, 6 and 8 store the house as 2 and entry 7 stores it as 1; other entries end here as
  // a plain bite. Each sequence is started by name, so the names must match those registered in
  // describe.
  if (index == 6) {
    StartCoroutine("dead");
    house::state().store(keys::kCurrentMain, 2);
  } else if (index == 7) {
    house::state().store(keys::kCurrentMain, 1);
    StartCoroutine("revivir");
  } else if (index == 8) {
    house::state().store(keys::kCurrentMain, 2);
    StartCoroutine("dead2");
  } else if (index == 5) {
    house::state().store(keys::kCurrentMain, 2);
    StartCoroutine("Brutaldead");
  }
}

void StoreController::ClearCache() { house::state().forgetStored(); }

// The character stays as it is for one real second, then the sound and animation state 3 start
// together.
eng::Sequence StoreController::dead() {
  hideOnDie();
  co_await eng::WaitForSecondsRealtime(1);
  play(breakBonesClip);
  if (auto* c = characterAnimator.get()) c->ChangeAnim(3);
  eng::log().info("dead");
}

// The skeleton flag is stored before the wait, so leaving the scene during that second still shows
// the skeleton at the next Start.
eng::Sequence StoreController::dead2() {
  house::state().store(keys::kEsqueleto, 1);
  if (auto* p = letalFlies.get()) p->Play();
  play(letalFliesSound);
  co_await eng::WaitForSecondsRealtime(1);
  if (auto* s = Skelet.get()) s->SetActive(true);
  if (auto* c = characterAnimator.get()) c->gameObject().SetActive(false);
  eng::log().info("dead");
}

eng::Sequence StoreController::Brutaldead() {
  hideOnDie();
  co_await eng::WaitForSecondsRealtime(1);
  if (auto* h = HandAnimation.get()) h->SetActive(true);
  // The waits add up: the hand appears 1 second after the bite, and the explosion takes the
  // kitchen character's place at 2.3 seconds.
  co_await eng::WaitForSecondsRealtime(1.3);
  if (auto* k = characterKidchen.get()) k->SetActive(false);
  if (auto* x = CharacterExplosionAnim.get()) x->SetActive(true);
}

eng::Sequence StoreController::revivir() {
  // Cleared before any wait, so the next Start shows the living character even if this sequence is
  // cut short. DropFood has already stored the house as 1 by then.
  house::state().store(keys::kEsqueleto, 0);
  hideOnDie();
  co_await eng::WaitForSecondsRealtime(1);
  play(demonScream);
  if (auto* p = revivirParticles.get()) p->SetActive(true);
  if (auto* c = characterAnimator.get()) c->ChangeAnim(1);
  // The fade to "Main1" begins about 6 seconds after the bite, 1 before the scream and 5 after it.
  co_await eng::WaitForSecondsRealtime(5);
  eng::ScreenFade::FadeTo("Main1", {0, 0, 0, 1}, 0.5f);
}

}  // namespace pet
