// The house on a phone's screen: every control takes a fingertip, and the banner stays inside
// the game's picture, clear of the controls and the meters, whichever way the phone is held.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/adcards/AdCards.h"
#include "platform/ads/Ads.h"
#include "platform/core/Engine.h"
#include "platform/ui/Ui.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;

namespace {

// A fingertip on a phone: 48 CSS pixels. The window here is the page, a pixel to a CSS pixel.
constexpr float kFinger = 48;

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class PhoneLayoutTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    settings = pet::testing::openTestStore("mimicat-phone-", dir);
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    installStandardSystems(engine);
    ads = adsdk::AdsService::of(engine);
    ASSERT_NE(ads, nullptr);
    ads->settings().latency = 0;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void show(Vec2 screen) {
    engine.setScreenSize(screen);
    engine.loadSceneNow(GetParam());
    for (int i = 0; i < 3; ++i) engine.frame(1.f / 60);
  }
  /// Every object a press lands on (buttons and press-and-drag controls), shown or not.
  std::vector<GameObject*> pressable() {
    std::vector<GameObject*> out;
    for (Button* b : engine.componentsOf<Button>()) out.push_back(&b->gameObject());
    for (PointerEvents* p : engine.componentsOf<PointerEvents>()) out.push_back(&p->gameObject());
    return out;
  }

  std::filesystem::path dir;
  std::unique_ptr<Settings> settings;
  Engine engine{MIMICAT_ASSET_DIR};
  adsdk::AdsService* ads = nullptr;
};

}  // namespace

TEST_P(PhoneLayoutTest, EveryControlTakesAFingertip) {
  show({390, 844});
  for (GameObject* o : pressable()) {
    Rect r;
    ASSERT_TRUE(ui::pressRectOf(o, r)) << pathOf(o);
    EXPECT_GE(r.w, kFinger - 0.01f) << pathOf(o);
    EXPECT_GE(r.h, kFinger - 0.01f) << pathOf(o);
  }
  // A fingertip on one never lands on another beside it.
  for (const char* group :
       {"TalkRoomUI/Voice", "StartOverDialog/Box/", "Settings/Panel/Card/", "BedroomUI/WardrobePanel/"}) {
    std::vector<std::pair<std::string, Rect>> near;
    for (GameObject* o : pressable())
      if (const std::string p = pathOf(o); p.find(group) == 0) {
        Rect r;
        ui::pressRectOf(o, r);
        near.emplace_back(p, r);
      }
    for (std::size_t i = 0; i < near.size(); ++i)
      for (std::size_t j = i + 1; j < near.size(); ++j)
        EXPECT_FALSE(overlap(near[i].second, near[j].second)) << near[i].first << " and " << near[j].first;
  }
}

TEST_P(PhoneLayoutTest, TheBannerStaysInThePictureClearOfTheControls) {
  for (const Vec2 screen : {Vec2{390, 844}, Vec2{844, 390}, Vec2{540, 960}, Vec2{1170, 2532}, Vec2{2532, 1170}}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    show(screen);
    const adsdk::BannerView* banner = ads->visibleBanner();
    ASSERT_NE(banner, nullptr);
    const Rect r = adsdk::bannerRect(*banner, screen);
    const Rect picture = fitShape({0, 0, screen.x, screen.y}, {9, 16});
    EXPECT_GE(r.x, picture.x);
    EXPECT_GE(r.y, picture.y);
    EXPECT_LE(r.x + r.w, picture.x + picture.w + 0.01f);
    EXPECT_LE(r.y + r.h, picture.y + picture.h + 0.01f);
    std::vector<GameObject*> covered = pressable();
    for (const char* meter : {"HUD/Meters", "HUD/Coins"})
      if (GameObject* m = engine.FindPath(meter)) {
        covered.push_back(m);
        for (GameObject* c : m->children()) covered.push_back(c);
      }
    for (GameObject* o : covered) {
      Rect c;
      // Not shown, no rectangle of its own, or the whole screen (a dialog's shade).
      if (!o->activeInHierarchy() || !o->GetComponent<RectTransform>() || !ui::pressRectOf(o, c) || c.w >= picture.w)
        continue;
      EXPECT_FALSE(overlap(r, c)) << pathOf(o);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Houses, PhoneLayoutTest, ::testing::Values("Main1", "Main2"));
