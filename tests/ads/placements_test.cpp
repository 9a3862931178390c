// The advert placements on the ads service: rate limits, the reward and its wait, the manager
// that outlives scene loads, the rewarded control, and presses on an advert.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ads/Placements.h"
#include "house/HouseState.h"
#include "platform/ads/Ads.h"
#include "platform/adcards/AdCards.h"
#include "platform/core/Haptics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/standard/Standard.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;
using ads::AdmobManager;
using ads::Interstitial;
using ads::Rewarded;
using eng::adsdk::AdsService;

namespace {

// One frame at 60 a second. The frame counts in the tests are times in this unit: 30 frames are
// half a second.
constexpr float kDt = 1.f / 60.f;
namespace fs = std::filesystem;

// The ads object as the house carries it, and a control for the rewarded placement.
const char* kAdsScene = R"({"objects": [
  {"name": "Ads", "components": [
     {"type": "AdmobManager", "TestAds": true},
     {"type": "Banner"},
     {"type": "Interstitial", "timesToShow": 3, "secondsToShow": 60},
     {"type": "RewardedSearch"}],
   "children": [{"name": "Coins", "components": [
     {"type": "Rewarded", "UserEarnedReward": [{"target": "Ads", "call": "RewardedSearch.Reward"}]}]}]},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Watch", "components": [
       {"type": "RectTransform", "size": [540, 960]}, {"type": "Image", "sprite": ""}, {"type": "Button"},
       {"type": "CanvasGroup", "alpha": 0.5}, {"type": "FindFunction", "AdName": "Coins"}]}]}]})";

// Each test gets a new engine, a settings store in a directory of its own and an ads service tuned
// to answer quickly. start() loads the scene; time then passes only through frames() or by setting
// the clock.
class PlacementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    settings = pet::testing::openTestStore("mimicat-ads-", dir);
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    installStandardSystems(engine);
    service = AdsService::of(engine);
    ASSERT_NE(service, nullptr);
    // No delay before a load's answer, a rewarded advert of one second and an interstitial that
    // can be closed at once keep the tests down to a few frames.
    service->settings().latency = 0;
    service->settings().rewardedSeconds = 1;
    service->settings().interstitialCloseAfter = 0;
  }
  void TearDown() override { fs::remove_all(dir); }

  void start(const char* text = kAdsScene) {
    engine.loadSceneFromText("Ads", text, "ads.json");
    frames(2);  // starts, then the loads' answers
    // These pointers stay good when another scene is loaded, because the ads object outlives the
    // load; enterGame() relies on that.
    interstitial = engine.FindPath("Ads")->GetComponent<Interstitial>();
    rewarded = engine.FindPath("Ads/Coins")->GetComponent<Rewarded>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  /// Closes what is on screen and lets the next advert load; true if something was showing.
  bool closeShown() {
    // Read before any frame runs, so it tells what the call just made has put on screen. Closing
    // when nothing is showing is part of normal use here.
    const bool was = service->showing() != nullptr;
    frames(1);
    service->closeShowing();
    frames(2);
    return was;
  }
  static long logged(const std::string& text) {
    const auto& lines = log().lines();
    // Compares the whole line, not a part of it.
    return std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; });
  }
  float alpha() { return engine.FindPath("UI/Watch")->GetComponent<CanvasGroup>()->alpha; }
  /// A mini-game's scene with the interstitial on its start, entered twice after the house.
  void enterGame(bool local) {
    start();
    const std::string entry = std::string(R"({"objects": [{"name": "Entry", "components": [
      {"type": "ShowInterstitialOnInit", "LOCAL": )") + (local ? "true" : "false") + "}]}]}";
    // Any time but 0 will do. lastTime starts at 0, so a clock still at 0 would make a request
    // look like no request.
    engine.clock().time = 5;
    engine.loadSceneFromText("Game", entry, "game.json");
    frames(1);
    // The first entry counts itself in both cases. What differs is whether the count comes before
    // the start looks at it, and so whether this entry also requests.
    EXPECT_EQ(ads::ShowInterstitialOnInit::TIMES(), 1);
    // With LOCAL the enabling has counted, so the start requests at once: it starts the clock.
    EXPECT_EQ(interstitial->lastTime != 0, local);
    engine.loadSceneFromText("Game", entry, "game.json");
    frames(1);
    EXPECT_NE(interstitial->lastTime, 0) << "a later start requests";
    EXPECT_EQ(ads::ShowInterstitialOnInit::TIMES(), 1);
  }

  // Members are destroyed from the last to the first, so the engine goes before the settings it
  // was given a pointer to.
  fs::path dir;
  std::unique_ptr<Settings> settings;
  Engine engine{MIMICAT_ASSET_DIR};
  AdsService* service = nullptr;
  Interstitial* interstitial = nullptr;
  Rewarded* rewarded = nullptr;
};

}  // namespace

TEST_F(PlacementsTest, CountBasedShowTriesAtEveryTimesToShowthCallAndReloadsEachTime) {
  start();
  // Both rounds make six calls on the same placement. Showing at every call gives 1 to 6, showing
  // at every third gives 3 and 6.
  for (const int times : {1, 3}) {
    interstitial->timesToShow = times;
    log().clear();
    std::vector<int> shownAt;
    for (int call = 1; call <= 6; ++call) {
      interstitial->Show();
      // Closing also gives the next advert time to load; without it a later call would have
      // nothing to show.
      if (closeShown()) shownAt.push_back(call);
    }
    const std::vector<int> expected = times == 1 ? std::vector<int>{1, 2, 3, 4, 5, 6} : std::vector<int>{3, 6};
    EXPECT_EQ(shownAt, expected) << "timesToShow " << times;
    EXPECT_EQ(logged("Showing Ad"), static_cast<long>(expected.size()));
    // Six is a multiple of both values, so the last call showed an advert and set the count back
    // to 0.
    EXPECT_EQ(interstitial->m_times, 0);
  }
}

TEST_F(PlacementsTest, TimeBasedShowWaitsItsSecondsOfGameTimeAndKeepsAskingUntilOneHasLoaded) {
  start();
  interstitial->secondsToShow = 60;
  // Sets the clock outright, so the frames run between the calls do not add up in the times
  // checked below.
  auto callAt = [&](double t) {
    engine.clock().time = t;
    interstitial->ShowByOffestTime();
  };
  callAt(10);
  EXPECT_FLOAT_EQ(interstitial->lastTime, 10) << "the first call starts the clock";
  EXPECT_EQ(log().lines().back().text, "0");
  // 69.9 less the start at 10 is 59.9 seconds, just short of the 60 needed. The log's last line
  // gives the time waited so far.
  callAt(69.9);
  EXPECT_EQ(log().lines().back().text, "59.9");
  EXPECT_FALSE(closeShown());
  // Time is up but nothing has loaded: each call asks for a load, the clock stays.
  service->settings().fill = 0;
  // start() had already loaded an advert. Asking again while no request is filled leaves the
  // placement with none.
  interstitial->LoadAd();
  frames(1);
  callAt(70);
  frames(1);
  callAt(71);
  EXPECT_FALSE(closeShown());
  // Had the failed tries restarted the clock, the player would owe another 60 seconds once an
  // advert did load.
  EXPECT_FLOAT_EQ(interstitial->lastTime, 10);
  service->settings().fill = 1;
  // This call finds nothing loaded, so it only asks; the answer comes with the next frame.
  callAt(72);
  frames(1);
  ASSERT_TRUE(interstitial->loaded());
  callAt(72.5);
  EXPECT_TRUE(closeShown()) << "the first call after a load shows it";
  // The clock starts again from the moment of showing, not from when the 60 seconds were up.
  EXPECT_FLOAT_EQ(interstitial->lastTime, 72.5f);
}

TEST_F(PlacementsTest, ShowInterstitialOnInitCountsTheFirstSceneStartAndRequestsAfterIt) { enterGame(false); }

TEST_F(PlacementsTest, ShowInterstitialOnInitWithLocalCountsAtItsEnablingAndRequestsAtItsStart) { enterGame(true); }

TEST_F(PlacementsTest, TheRewardIsPaidHalfASecondOfGameTimeAfterItIsEarnedAndWaitsWhilePaused) {
  int buzzes = 0;  // the phone buzzes as the coins arrive, once
  setBuzzSink([&](Buzz b) { buzzes += b == Buzz::Reward; });
  // The sink refers to a local variable. Clearing it in a destructor also covers an ASSERT that
  // leaves the test early.
  struct Unsink {
    ~Unsink() { setBuzzSink(nullptr); }
  } unsink;
  start();
  EXPECT_TRUE(log().contains("Rewarded Ad Coins Loaded"));
  ASSERT_TRUE(rewarded->loaded());
  engine.FindPath("UI/Watch")->GetComponent<Button>()->Press();
  ASSERT_NE(service->showing(), nullptr);
  while (!service->showing()->rewardEarned) frames(1);
  const double earned = engine.clock().time;
  // Two seconds of frames with game time stopped, four times the wait for the reward. A wait
  // counted in real time or in frames would have paid by now.
  engine.clock().timeScale = 0;
  frames(120);
  EXPECT_EQ(house::state().money(), 0) << "the wait stands still while the game is paused";
  engine.clock().timeScale = 1;
  // 29 frames fall one short of the half second, and the single frame further down completes it.
  frames(29);
  EXPECT_NEAR(engine.clock().time - earned, 29 * kDt, 1e-4);
  EXPECT_EQ(house::state().money(), 0);
  EXPECT_EQ(buzzes, 0);
  frames(1);
  EXPECT_EQ(house::state().money(), 100);
  EXPECT_EQ(buzzes, 1);
  // The coins are also written to the settings store, not just held in memory.
  EXPECT_EQ(settings->getInt("money"), 100);
  frames(60);
  EXPECT_EQ(house::state().money(), 100) << "paid once";
}

TEST_F(PlacementsTest, ALaterScenesManagerGivesWayToTheKeptOne) {
  start();
  AdmobManager* kept = AdmobManager::instance();
  ASSERT_NE(kept, nullptr);
  const long loads = logged("Rewarded Ad Coins Loaded");
  std::string again = kAdsScene;
  // 15 is the length of the text being replaced. The changed value makes it visible that the
  // second manager's setting was read.
  again.replace(again.find("\"TestAds\": true"), 15, "\"TestAds\": false");
  engine.loadSceneFromText("Again", again, "again.json");
  frames(3);
  EXPECT_EQ(AdmobManager::instance(), kept);
  EXPECT_FALSE(AdmobManager::testads()) << "the copy's setting was taken before it went";
  int managers = 0;
  // Objects already destroyed may still be listed, so only the living are counted.
  for (auto* m : engine.componentsOf<AdmobManager>()) managers += m->alive() ? 1 : 0;
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(logged("Rewarded Ad Coins Loaded"), loads) << "the copy's placements never started";
  // The new scene's control reaches the kept placement by name.
  EXPECT_EQ(alpha(), 1.f);
  engine.FindPath("UI/Watch")->GetComponent<Button>()->Press();
  EXPECT_NE(service->showing(), nullptr);
}

TEST_F(PlacementsTest, AFailedLoadLeavesTheControlDimmedAndTheNextTapAsksAgain) {
  // Set before start(), so that the load made by the scene's own start fails too.
  service->settings().fill = 0;
  start();
  EXPECT_FALSE(rewarded->loaded());
  EXPECT_EQ(alpha(), 0.5f);
  const long loads = logged("Rewarded Ad Coins Loaded");
  engine.FindPath("UI/Watch")->GetComponent<Button>()->Press();
  EXPECT_EQ(service->showing(), nullptr);
  // The line is logged even though nothing can be filled, so its count tells how often a load was
  // asked for, not how often one succeeded.
  EXPECT_EQ(logged("Rewarded Ad Coins Loaded"), loads + 1);
  service->settings().fill = 1;
  engine.FindPath("UI/Watch")->GetComponent<Button>()->Press();
  frames(1);
  EXPECT_TRUE(rewarded->loaded());
  EXPECT_EQ(alpha(), 1.f) << "brightened by the loaded notification";
  // Longer than the wait for a reward: the tap that only asked for a load must not pay.
  frames(30);
  EXPECT_EQ(house::state().money(), 0);
}

TEST_F(PlacementsTest, NotificationsArriveAtTheNextFrameNeverInsideTheCall) {
  start();
  // Made straight from the service, so the order seen is the service's own, with no placement
  // component in between.
  auto ad = service->CreateRewarded(eng::adsdk::kTestRewardedUnit);
  int loaded = 0, opened = 0;
  ad->onLoaded.connect([&] { ++loaded; });
  ad->onOpening.connect([&] { ++opened; });
  ad->LoadAd(eng::adsdk::AdRequest::Default());
  EXPECT_EQ(loaded, 0);
  frames(1);
  EXPECT_EQ(loaded, 1);
  ad->Show();
  EXPECT_EQ(opened, 0);
  frames(1);
  EXPECT_EQ(opened, 1);
}

TEST_F(PlacementsTest, APressOnAnAdvertNeverReachesTheGameAndItsCloseControlClosesIt) {
  start();
  int gamePresses = 0;
  engine.FindPath("UI/Watch")->GetComponent<Button>()->onClick.AddListener([&] { ++gamePresses; });
  interstitial->timesToShow = 1;
  interstitial->Show();
  ASSERT_NE(service->showing(), nullptr);
  frames(1);
  // Press and release go into separate frames, as a real tap would, and each gets a frame to be
  // handled.
  auto tap = [&](Vec2 p) {
    queueInput(engine, {InputEvent::Kind::PointerDown, p.x, p.y, {}});
    frames(1);
    queueInput(engine, {InputEvent::Kind::PointerUp, p.x, p.y, {}});
    frames(1);
  };
  tap({270, 800});  // on the card, over the game's button
  EXPECT_EQ(gamePresses, 0);
  EXPECT_NE(service->showing(), nullptr);
  const Rect close = eng::adsdk::closeRect(eng::adsdk::AdKind::Interstitial, engine.screenSize());
  tap(close.center());
  EXPECT_EQ(service->showing(), nullptr);
  EXPECT_EQ(gamePresses, 0) << "the closing tap is the advert's too";
  // The same point as the first tap. That it counts now shows the earlier press was held back by
  // the advert and had not simply missed the button.
  tap({270, 800});
  EXPECT_EQ(gamePresses, 1) << "once closed, the game has its presses back";
}

TEST_F(PlacementsTest, AFailedShowTellsTheSceneAndShowsAndPaysNothing) {
  // Loads still succeed and only showing fails, so the press gets as far as Show.
  service->settings().showFailure = 1;
  start();
  int failed = 0;
  rewarded->AdFailedToShow.AddListener([&] { ++failed; });
  engine.FindPath("UI/Watch")->GetComponent<Button>()->Press();
  EXPECT_EQ(service->showing(), nullptr);
  EXPECT_EQ(failed, 0) << "not inside the call";
  frames(1);
  EXPECT_EQ(failed, 1);
  // Two seconds cover the one second advert and the half second wait, so a reward started by
  // mistake would have been paid by now.
  frames(120);
  EXPECT_EQ(house::state().money(), 0);
  EXPECT_TRUE(rewarded->loaded()) << "the next advert was asked for";
}
