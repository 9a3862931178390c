// How the cat shows its needs, and the first-launch hint that sends a new player to the kitchen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "house/HouseState.h"
#include "pet/CatLook.h"
#include "pet/FeaturesController.h"
#include "pet/FirstLaunchHint.h"
#include "platform/core/Engine.h"
#include "platform/storage/Settings.h"
#include "tests/pet/FreshLaunch.h"

namespace fs = std::filesystem;
using namespace eng;
using pet::FeaturesController;
using pet::Mood;

namespace {

// Checks first the plain choice of a mood from meter values, then the running house: a test sets
// the bars' fill or changes room, steps frames, and reads back the cat's sprite or the arrows on
// the HUD. Sprite and arrows follow during a frame, so a step sits between a change and its check.
// One engine serves several launches over a settings file of the test's own, and the hint knows
// from that file that it has been shown.
constexpr float kDt = 1.f / 60.f;

TEST(MoodTest, TheLowestMeterUnderTheLineShows) {
  struct Case {
    pet::MeterValues m;
    bool asleep;
    Mood want;
    const char* what;
  } cases[] = {
      {{1, 1, 1, 1}, false, Mood::Content, "all full"},
      {{0.3f, 0.3f, 0.3f, 0.3f}, false, Mood::Content, "all exactly on the line"},
      {{1, 0.29f, 1, 1}, false, Mood::Hungry, "food low"},
      {{1, 1, 0.1f, 1}, false, Mood::Dirty, "cleanliness low"},
      {{1, 1, 1, 0.2f}, false, Mood::Sleepy, "sleep low"},
      {{0.1f, 1, 1, 1}, false, Mood::Sad, "happiness low"},
      {{0.25f, 0.2f, 0.05f, 0.1f}, false, Mood::Dirty, "several low: the lowest"},
      {{1, 0, 0, 0}, false, Mood::Hungry, "a new cat: food before the other empty meters"},
      {{0.2f, 1, 1, 0.2f}, false, Mood::Sleepy, "sleepy before sad when equal"},
      {{0, 0, 0, 0}, true, Mood::Asleep, "asleep whatever the meters"},
  };
  // The four values are happy, food, clean and sleep, as in setMeters. A meter is low strictly
  // under 0.3, so 0.3 itself gives Content; with 0.25, 0.2, 0.05 and 0.1 the third is lowest and
  // Dirty wins.
  for (const Case& c : cases) EXPECT_EQ(pet::moodFor(c.m, c.asleep, 0.3f), c.want) << c.what;
}

class HouseLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    settings = pet::testing::openTestStore("mimicat-look-", dir);
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    launch();
  }
  void TearDown() override { fs::remove_all(dir); }
  void launch() {
    engine.loadSceneNow("Main1");
    frames(1);
    fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  void setMeters(float happy, float food, float clean, float sleep) {
    house::state().meters = {happy, food, clean, sleep};
  }
  std::string catSprite() { return engine.FindPath("Cat")->GetComponent<SpriteRenderer>()->sprite; }
  bool shown(const char* path) { return engine.FindPath(path)->activeSelf(); }

  fs::path dir;
  // Declared before the engine, so it is destroyed after it and the raw pointer the engine was
  // given stays valid.
  std::unique_ptr<Settings> settings;
  Engine engine{MIMICAT_ASSET_DIR};
  FeaturesController* fc = nullptr;
};

}  // namespace

TEST_F(HouseLookTest, TheCatsFaceFollowsItsMetersAndCurlsUpAsleep) {
  EXPECT_EQ(catSprite(), "cat_hungry.svg") << "a new cat starts hungry";
  setMeters(1, 1, 0.1f, 0.5f);
  frames(1);
  EXPECT_EQ(catSprite(), "cat_dirty.svg");
  setMeters(0.1f, 1, 1, 1);
  frames(1);
  EXPECT_EQ(catSprite(), "cat_sad.svg");
  setMeters(1, 1, 1, 1);
  frames(1);
  EXPECT_EQ(catSprite(), "cat.svg");
  // Curled up asleep: no open mouth and no dirt hanging where the sitting cat was.
  setMeters(1, 1, 0, 1);
  fc->sleep();
  frames(1);
  EXPECT_EQ(catSprite(), "cat_sleeping.svg");
  EXPECT_FALSE(engine.FindPath("Cat/Mouth")->GetComponent<SpriteRenderer>()->enabled());
  // Cleanliness was set to 0, so the dirt is hidden by sleep and not by a clean cat.
  EXPECT_EQ(engine.FindPath("Cat/Dirt")->GetComponent<SpriteRenderer>()->color.a, 0.f);
  fc->WakeUp();
  // The wake-up lasts 60 frames; the 61st gives the face a frame to follow.
  frames(61);
  EXPECT_NE(catSprite(), "cat_sleeping.svg");
  EXPECT_TRUE(engine.FindPath("Cat/Mouth")->GetComponent<SpriteRenderer>()->enabled());
}

TEST_F(HouseLookTest, TheFirstLaunchPointsTheShortWayToTheKitchenOnce) {
  // The talking room is two rooms right of the kitchen's and three left of it.
  EXPECT_TRUE(shown("HUD/HintRight"));
  EXPECT_FALSE(shown("HUD/HintLeft"));
  fc->ChangeRoom(1);  // the play room, and off to a mini-game and back before the kitchen
  frames(1);
  launch();
  frames(5);
  EXPECT_TRUE(shown("HUD/HintRight") || shown("HUD/HintLeft")) << "the way is still shown";
  EXPECT_EQ(settings->getInt("hintShown"), 0);
  fc->ChangeRoom(-1);  // the bedroom: now left is shorter
  frames(1);
  EXPECT_FALSE(shown("HUD/HintRight"));
  EXPECT_TRUE(shown("HUD/HintLeft"));
  fc->ChangeRoom(-2);  // the kitchen: found
  frames(1);
  EXPECT_FALSE(shown("HUD/HintRight"));
  EXPECT_FALSE(shown("HUD/HintLeft"));
  EXPECT_EQ(settings->getInt("hintShown"), 1);
  fc->ChangeRoom(1);
  frames(1);
  EXPECT_FALSE(shown("HUD/HintRight")) << "it does not come back in this visit";
  // The next launch knows the player has seen it.
  launch();
  frames(5);
  EXPECT_FALSE(shown("HUD/HintRight"));
  EXPECT_FALSE(shown("HUD/HintLeft"));
}
