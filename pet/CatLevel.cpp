// The level bar and the level-up moment.
#include "pet/CatLevel.h"

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/i18n/Translator.h"

namespace pet {

// Shows the level held by the house state and marks each rise once. Update polls the state every
// frame, fills the bar, rewrites the label when the number changes and calls celebrate when the
// level is ahead of levelShown. That mark lives in the house state, not here, so a level gained
// elsewhere is still noticed.
void LevelBar::describe(eng::Describe<LevelBar>& d) {
  d.field("bar", &LevelBar::bar)
      .field("label", &LevelBar::label)
      .field("burst", &LevelBar::burst)
      .field("sound", &LevelBar::sound)
      .field("notice", &LevelBar::notice)
      .staticField("level", [](const eng::Engine& e) { return eng::Json(house::state(e).level()); })
      .staticField("experience", [](const eng::Engine& e) { return eng::Json(house::state(e).experience()); })
      .staticField("toNextLevel", [](const eng::Engine& e) { return eng::Json(house::state(e).experienceToNext()); })
      .staticField("levelShown", [](const eng::Engine& e) { return eng::Json(house::state(e).levelShown()); });
}

void LevelBar::Update() {
  house::HouseState& h = house::state();
  if (auto* b = bar.get()) {
    // With 30 experience of 120 the bar is a quarter full; when next is 0 or less it is drawn
    // full, which also avoids the division.
    const int next = h.experienceToNext();
    b->fillAmount = next > 0 ? static_cast<float>(h.experience()) / static_cast<float>(next) : 1.f;
  }
  if (h.level() != shownLevel_) {
    shownLevel_ = h.level();
    // Read through the label's "Level %s".
    if (auto* l = label.get()) l->text = "Level " + std::to_string(shownLevel_);
  }
  if (h.level() > h.levelShown()) {
    celebrate(h.levelShown(), h.level());
    // Without this the celebration would start again every frame.
    h.setLevelShown(h.level());
  }
}

void LevelBar::celebrate(int from, int to) {
  if (auto* p = burst.get()) p->Play();
  if (auto* s = sound.get()) s->PlayOneShot();
  bool unlocked = false;
  // The old level is excluded and the new one included: going from 2 to 4 looks for items of level
  // 3 or 4.
  for (const house::Item& i : house::catalogue()) unlocked = unlocked || (i.level > from && i.level <= to);
  if (auto* n = notice.get())
    n->Show("Level " + std::to_string(to) + "!", eng::i18n::N_("Level %s!"),
            unlocked ? eng::i18n::N_("New things in the wardrobe!") : eng::i18n::N_("Your cat is growing up"));
}

}  // namespace pet
