// Showing, opening and paying the daily gift.
#include "pet/DailyGift.h"

#include "house/HouseState.h"
#include "platform/core/Calendar.h"
#include "platform/core/Engine.h"
#include "platform/i18n/Translator.h"

namespace pet {

namespace {
// Runs the daily gift from the waiting box to its payment. Update compares the box with what the
// house state says about today and shows or hides it. Open claims the coins, plays the effects and
// starts the opening_ countdown, during which Update leaves the box alone. The house state keeps
// the last day and the streak; giftShown reports them, with coins as null when no gift waits.
eng::Json giftShown(const eng::Engine& e) {
  const house::HouseState& h = house::state(e);
  const long today = e.today();
  const bool waiting = h.giftWaiting(today);
  const auto last = h.lastGiftDay();
  return {{"today", eng::dayText(today)},
          {"lastGift", last ? eng::Json(eng::dayText(*last)) : eng::Json(nullptr)},
          {"streak", h.giftStreak()},
          {"waiting", waiting},
          {"coins", waiting ? eng::Json(house::progress::giftCoins(h.giftStreakOn(today))) : eng::Json(nullptr)}};
}
}  // namespace

void DailyGift::describe(eng::Describe<DailyGift>& d) {
  d.field("box", &DailyGift::box)
      .field("boxSprite", &DailyGift::boxSprite)
      .field("closedSprite", &DailyGift::closedSprite)
      .field("openSprite", &DailyGift::openSprite)
      .field("coinBurst", &DailyGift::coinBurst)
      .field("sound", &DailyGift::sound)
      .field("notice", &DailyGift::notice)
      .field("openSeconds", &DailyGift::openSeconds)
      .state("opening", &DailyGift::opening_)
      .op("Open", &DailyGift::Open)
      .staticField("gift", giftShown);
}

// Only the box is required, because Update does nothing without it; the burst, sound and notice
// are checked for null where they are used.
void DailyGift::validate(const eng::ReadContext& ctx) const {
  if (!box) ctx.fail("'box' must be set");
  eng::checkAssetField(ctx, "closedSprite", "sprites", closedSprite);
  eng::checkAssetField(ctx, "openSprite", "sprites", openSprite);
}

void DailyGift::Update() {
  eng::GameObject* b = box.get();
  if (!b) return;
  // The gift is already claimed by now, so without this pause the box could vanish before its open
  // picture is seen.
  if (opening_ > 0) {
    opening_ -= eng::deltaTime();
    if (opening_ > 0) return;
  }
  // A day that turns while the house is open brings its box.
  const bool waiting = house::state().giftWaiting(eng::engine().today());
  // Acts only on a change, and puts the closed picture back so that the next box does not appear
  // already open.
  if (b->activeSelf() != waiting) {
    b->SetActive(waiting);
    if (auto* s = boxSprite.get()) {
      s->sprite = closedSprite;
      s->gameObject().SetActive(waiting);
    }
  }
}

void DailyGift::Open() {
  house::HouseState& h = house::state();
  const long today = eng::engine().today();
  const int coins = h.claimGift(today);
  // A claim worth 0 ends here, before any picture, sound or notice.
  if (coins == 0) return;
  if (auto* s = boxSprite.get()) s->sprite = openSprite;
  if (auto* p = coinBurst.get()) p->Play();
  if (auto* s = sound.get()) s->PlayOneShot();
  opening_ = openSeconds;
  using eng::i18n::N_;
  // Read after claimGift, so that the line speaks of the streak with today's claim made.
  const int streak = h.giftStreak();
  // A streak of 1 invites the player back tomorrow, one from 2 up to just below kWeek names its
  // day, and kWeek or more gets the whole week line.
  const bool counting = streak > 1 && streak < house::progress::kWeek;
  const std::string line = streak >= house::progress::kWeek ? N_("A whole week in a row!")
                           : counting                       ? "Day " + std::to_string(streak) + " in a row!"
                                                            : N_("Come back tomorrow for more");
  if (auto* n = notice.get())
    n->Show("+" + std::to_string(coins) + " coins", N_("+%s coins"), line, counting ? N_("Day %s in a row!") : "");
}

}  // namespace pet
