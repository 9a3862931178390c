// The house driven through the real "Main1" scene: meters, rooms, sleep, the microphone flag, flies.
#include <gtest/gtest.h>

#include <limits>

#include "house/HouseState.h"
#include "pet/FeaturesController.h"
#include "tests/pet/FreshLaunch.h"
#include "pet/PetComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneLink.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "voice/VoiceComponents.h"

using namespace eng;
using pet::FeaturesController;

namespace {

constexpr float kDt = 1.f / 60.f;

class HouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    engine.loadSceneNow("Main1");
    fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
    ASSERT_NE(fc, nullptr);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  Image* bar(const char* name) { return FeaturesController::bar(engine.FindPath(std::string("HUD/Meters/") + name)); }
  float meter(const char* name) { return bar(name)->fillAmount; }
  // The meters the bars show.
  house::Meters& meters() { return house::state().meters; }
  std::vector<bool> shown(const std::vector<Weak<GameObject>>& list) {
    std::vector<bool> out;
    for (auto& o : list) out.push_back(o->activeSelf());
    return out;
  }
  Engine engine{MIMICAT_ASSET_DIR};
  FeaturesController* fc = nullptr;
};

}  // namespace

TEST_F(HouseTest, MetersDrainFromTheirStartValues) {
  const float happy0 = bar("Happy")->fillAmount;
  frames(600);
  EXPECT_NEAR(meter("Happy"), happy0 - fc->ReducerHappy * 10, 1e-4);
  // A fresh launch leaves the other three empty, and an empty bar stays at 0.
  EXPECT_EQ(meter("Food"), 0.f);
  EXPECT_EQ(meter("Clean"), 0.f);
  EXPECT_EQ(meter("Sleep"), 0.f);
}

TEST_F(HouseTest, SleepRefillsAndWakeUpTakesOneSecond) {
  frames(1);
  fc->sleep();
  frames(60);
  EXPECT_NEAR(meter("Sleep"), (0.2f - fc->ReducerSleep) * 1.f + fc->ReducerSleep * kDt, 2e-3);
  fc->WakeUp();
  frames(30);
  fc->WakeUp();  // restarts the wait
  frames(59);
  EXPECT_TRUE(house::state().sleeping);
  frames(1);
  EXPECT_FALSE(house::state().sleeping);
  fc->WakeUp();  // while awake: stays awake
  frames(61);
  EXPECT_FALSE(house::state().sleeping);
  // Refilling stops at 1, and the frame's drain comes after it.
  fc->sleep();
  frames(60 * 8);
  EXPECT_FLOAT_EQ(meter("Sleep"), 1.f - fc->ReducerSleep * kDt);
}

TEST_F(HouseTest, SleepAfterWakeUpCallsTheWakeUpOff) {
  frames(1);
  fc->sleep();
  fc->WakeUp();
  frames(30);
  fc->sleep();  // within the wake-up's second
  frames(120);
  EXPECT_TRUE(house::state().sleeping);
  fc->WakeUp();
  frames(61);
  EXPECT_FALSE(house::state().sleeping) << "a later wake-up still wakes it";
}

TEST_F(HouseTest, CleaningRefillsAndFliesFollowTheBoundary) {
  house::state().cleaning = true;
  frames(60);
  EXPECT_NEAR(meter("Clean"), 60 * kDt * (0.2f - fc->ReducerClean), 1e-3);
  house::state().cleaning = false;
  fc->ReducerClean = 0;
  struct Case {
    float clean;
    float rate;
  };
  for (Case c : {Case{0.25f, 15}, Case{0.2501f, 0}, Case{0.f, 15}, Case{1.f, 0}}) {
    meters().clean = c.clean;
    frames(1);
    for (auto& f : fc->flies) EXPECT_EQ(f->emissionRate, c.rate) << "clean " << c.clean;
  }
}

TEST_F(HouseTest, FeedAddsAndClamps) {
  frames(1);
  fc->ReducerFood = 0;
  fc->feed(0);
  EXPECT_EQ(meter("Food"), 0.f);
  meters().food = 0.5f;
  fc->feed(9);
  EXPECT_EQ(meter("Food"), 1.f);
  meters().food = -3.f;
  EXPECT_EQ(meters().food, 0.f) << "every write is clamped";
}

TEST_F(HouseTest, RoomsWrapToTheEndsNotByModulo) {
  frames(1);
  EXPECT_EQ(fc->currentRoom, 3);
  struct Step {
    int dir;
    int room;
  };
  // The int limits wrap as small steps do, from any room.
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  for (Step s : {Step{1, 4}, Step{1, 0}, Step{-1, 4}, Step{2, 0}, Step{-2, 4}, Step{-1, 3}, Step{kMax, 0},
                 Step{1, 1}, Step{kMax, 0}, Step{kMin, 4}, Step{kMax, 0}, Step{-1, 4}, Step{kMin, 4}, Step{-1, 3}}) {
    fc->ChangeRoom(s.dir);
    EXPECT_EQ(fc->currentRoom, s.room) << "dir " << s.dir;
    std::vector<bool> expect(5, false);
    expect[s.room] = true;
    EXPECT_EQ(shown(fc->Rooms), expect);
    EXPECT_EQ(shown(fc->categorys), expect);
    EXPECT_EQ(shown(fc->canvas), expect);
  }
}

TEST_F(HouseTest, MicrophoneIsReadyOneSecondAfterTheTalkingRoom) {
  frames(60);
  EXPECT_FALSE(house::state().readytohear);
  frames(1);
  EXPECT_TRUE(house::state().readytohear);
  // Entering twice within a second restarts the wait from the last entry.
  fc->ChangeRoom(1);
  fc->ChangeRoom(-1);
  EXPECT_FALSE(house::state().readytohear);
  frames(30);
  fc->ChangeRoom(1);
  fc->ChangeRoom(-1);
  frames(59);
  EXPECT_FALSE(house::state().readytohear);
  frames(1);
  EXPECT_TRUE(house::state().readytohear);
  // Leaving before the second is up clears it, and the pending wait still sets it.
  fc->ChangeRoom(1);
  fc->ChangeRoom(-1);
  frames(10);
  fc->ChangeRoom(1);
  EXPECT_FALSE(house::state().readytohear);
  frames(50);
  EXPECT_TRUE(house::state().readytohear);
}

TEST_F(HouseTest, ValuesCarryAcrossASceneLoad) {
  frames(1);
  meters().food = 0.7f;
  meters().clean = 0.6f;
  meters().sleep = 0.5f;
  const float happyScene = 1.f;
  engine.FindPath("SceneExit")->GetComponent<SceneLink>()->GoTo("Main1");
  frames(1);  // the load happens at the end of this frame
  EXPECT_FLOAT_EQ(house::state().foodValue, 0.7f);
  frames(1);
  fc = engine.FindPath("GameController")->GetComponent<FeaturesController>();
  EXPECT_NEAR(meter("Food"), 0.7f - fc->ReducerFood * kDt, 1e-5);
  EXPECT_NEAR(meter("Clean"), 0.6f - fc->ReducerClean * kDt, 1e-5);
  EXPECT_NEAR(meter("Sleep"), 0.5f - fc->ReducerSleep * kDt, 1e-5);
  EXPECT_NEAR(meter("Happy"), happyScene - fc->ReducerHappy * kDt, 1e-5) << "happiness is not carried";
  // Back from a mini-game that sets the flag: happiness is full again.
  meters().happy = 0.2f;
  house::state().isplaying = true;
  engine.LoadScene("Main1");
  frames(2);
  EXPECT_FALSE(house::state().isplaying);
  EXPECT_NEAR(meter("Happy"), 1 - 0.01f * kDt, 1e-4);
}
