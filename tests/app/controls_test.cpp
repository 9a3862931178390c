// The real game's controls through --control, as a player's hands work them: two fingers at
// once and fingers that slide over the pads, and Escape as "back" in every scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/ControlledGame.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The result points into `dump` itself, so it is good only until that dump is destroyed or
// assigned again. When two objects share a path the first in the list wins, and a path that is not
// there gives nullptr.
const Json* find(const Json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

// Returns a copy, so the result outlives the dump. A missing object and a missing component both
// give a null Json, and reading a bool or a number out of that throws, so a check on something
// that is not there fails the test instead of passing on a default.
Json component(const Json& dump, const std::string& path, const std::string& type) {
  const Json* o = find(dump, path);
  return o && (*o)["components"].contains(type) ? (*o)["components"][type] : Json();
}

// An object absent from the dump counts as not shown, just like one that is there but inactive.
bool shown(const Json& dump, const std::string& path) {
  const Json* o = find(dump, path);
  return o && (*o)["active"].get<bool>();
}

// Each test has a data folder of its own, wiped before and after, so nothing saved by one test
// reaches another. Games started one after another within a test do share it.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test's name does the
    // same for the tests within one process.
    data_ = fs::temp_directory_path() / ("mimicat-controls-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data_);
  }
  void TearDown() override { fs::remove_all(data_); }
  testsupport::ControlledGame start(const std::string& scene) {
    // Adverts load at once, whatever the machine's pace.
    return testsupport::ControlledGame({"--scene", scene, "--data-dir", data_.string(), "--ads-latency", "0"});
  }
  /// Sends `line` for the next frame.
  static void next(testsupport::ControlledGame& g, const std::string& line) {
    // The frame number is read when the line is sent, so lines sent with no step between them all
    // fall on the same frame. To put one thing after another, step the game in between.
    g.send(std::to_string(g.frame() + 1) + " " + line);
  }
  // The key goes down in one frame and up in the following one, so a press costs two frames. The
  // step in the middle is what moves the release on to its own frame. The dump returned is the one
  // after the release.
  static Json press(testsupport::ControlledGame& g, const std::string& key) {
    next(g, "key " + key + " down");
    g.step(1);
    next(g, "key " + key + " up");
    return g.step(1);
  }
  fs::path data_;
};

// The pads of Dusk Dash, in window pixels of the 540 x 960 picture.
constexpr const char* kRightPad = "222 864";
constexpr const char* kJumpPad = "444 860";

// Finger 0 stays down to the end while finger 1 only taps. The last check shows that lifting the
// second finger did not let go of the pad under the first.
TEST_F(ControlsTest, OneFingerRunsWhileAnotherJumps) {
  auto g = start("Game_Horizontal");
  g.step(30);
  next(g, std::string("touch 0 down ") + kRightPad);
  Json d = g.step(20);
  // Taken when the cat has already run for 20 frames. The distance checked at the end is covered
  // in the 14 frames after this (1 + 3 + 10), with the jump among them.
  const float x0 = component(d, "Player", "Rigidbody2D")["position"][0];
  // The checks below read a jump made from the ground, so the test stops here if the cat is still
  // in the air.
  ASSERT_TRUE(component(d, "Player", "Hoplark.Horizontal.Player")["isGrounded"].get<bool>());
  next(g, std::string("touch 1 down ") + kJumpPad);
  g.step(1);
  next(g, std::string("touch 1 up ") + kJumpPad);
  d = g.step(3);
  EXPECT_TRUE(component(d, "Player", "Hoplark.Horizontal.Player")["canDoubleJump"].get<bool>()) << "it jumped";
  EXPECT_GT(component(d, "Player", "Rigidbody2D")["velocity"][1].get<float>(), 1);
  d = g.step(10);
  EXPECT_GT(component(d, "Player", "Rigidbody2D")["position"][0].get<float>(), x0 + 2) << "and ran on";
  EXPECT_TRUE(component(d, "HUD/Controls/Right", "PointerEvents")["held"].get<bool>());
}

TEST_F(ControlsTest, AThumbSlidingFromRunOntoJumpJumpsAndOffAPadLetsItGo) {
  auto g = start("Game_Horizontal");
  g.step(30);
  next(g, std::string("touch 0 down ") + kRightPad);
  g.step(20);
  // There is no "up" before this: the same finger moves, so the slide alone has to release Right
  // and press Jump.
  next(g, std::string("touch 0 move ") + kJumpPad);
  Json d = g.step(3);
  EXPECT_TRUE(component(d, "Player", "Hoplark.Horizontal.Player")["canDoubleJump"].get<bool>()) << "it jumped";
  EXPECT_FALSE(component(d, "HUD/Controls/Right", "PointerEvents")["held"].get<bool>());
  // Compared with exactly 0: three frames after the slide the cat must not be coasting.
  EXPECT_EQ(component(d, "Player", "Rigidbody2D")["velocity"][0].get<float>(), 0) << "and stopped running";
  next(g, "touch 0 move 444 710");  // 150 px up, off the pad
  d = g.step(1);
  EXPECT_FALSE(component(d, "HUD/Controls/Jump", "PointerEvents")["held"].get<bool>());
  // Down beside the pads and onto one.
  next(g, "touch 0 up 444 710");
  // No step separates this from the line before, so finger 0 lifts and finger 2 lands in the same
  // frame. x 330 lies between the two pads, at 222 and 444.
  next(g, "touch 2 down 330 864");
  g.step(1);
  next(g, std::string("touch 2 move ") + kRightPad);
  d = g.step(1);
  EXPECT_TRUE(component(d, "HUD/Controls/Right", "PointerEvents")["held"].get<bool>());
}

TEST_F(ControlsTest, EscapeOnAnAdvertClosesItOnceItsCloseShowsAndNeverReachesTheHouse) {
  auto g = start("Main1");
  g.step(60);  // the adverts have loaded
  // All three calls go to the same frame, since nothing steps the game inside the loop.
  for (int i = 0; i < 3; ++i) next(g, "call Ads Interstitial.Show");  // the third entry shows one
  Json d = g.step(2);
  ASSERT_FALSE(d["ads"]["showing"].is_null());
  // If the close were already there, the Escape below could not show that an early one is ignored.
  ASSERT_FALSE(d["ads"]["showing"]["closeAvailable"].get<bool>()) << d["ads"]["showing"];
  d = press(g, "Escape");
  EXPECT_FALSE(d["ads"]["showing"].is_null()) << "before its close shows, Escape does nothing";
  EXPECT_FALSE(component(d, "BackKey", "QuitDialog")["asking"].get<bool>());
  // Waits a frame at a time for as long as it takes, up to 600 frames. The assertion after it then
  // reports a close that never came, where an open-ended loop would hang.
  for (int i = 0; i < 600 && !d["ads"]["showing"]["closeAvailable"].get<bool>(); ++i) d = g.step(1);
  ASSERT_TRUE(d["ads"]["showing"]["closeAvailable"].get<bool>());
  d = press(g, "Escape");
  EXPECT_TRUE(d["ads"]["showing"].is_null());
  EXPECT_FALSE(component(d, "BackKey", "QuitDialog")["asking"].get<bool>()) << "the house never heard it";
  // The rewarded advert keeps its coins: Escape only closes it once the reward is earned.
  const int before = d["settings"].value("money", 0);
  d = press(g, "C");
  ASSERT_FALSE(d["ads"]["showing"].is_null());
  d = press(g, "Escape");
  EXPECT_FALSE(d["ads"]["showing"].is_null());
  // The rewarded advert is waited for by `skipAvailable`, not by the `closeAvailable` used for the
  // interstitial above.
  for (int i = 0; i < 900 && !d["ads"]["showing"]["skipAvailable"].get<bool>(); ++i) d = g.step(1);
  d = press(g, "Escape");
  EXPECT_TRUE(d["ads"]["showing"].is_null());
  d = g.step(40);
  // A settings object with no money in it reads as 0, so a player who began with none must have
  // exactly 100 here.
  EXPECT_EQ(d["settings"].value("money", 0), before + 100);
}

TEST_F(ControlsTest, EscapeInARunPausesAndAgainResumes) {
  struct Case {
    const char* scene;
    const char* pauser;  // the component whose state says paused
    const char* type;
  };
  for (const Case& c : {Case{"Game_Horizontal", "Run", "RunPause"}, Case{"Game_Vertical", "Run", "RunPause"}}) {
    SCOPED_TRACE(c.scene);
    auto g = start(c.scene);
    g.step(30);
    // D is never released. The cat must stay put during the pause although the key is down, and
    // must run on after it with no new key, which is what the "runs again" check relies on.
    next(g, "key D down");
    Json d = g.step(10);
    d = press(g, "Escape");
    EXPECT_TRUE(component(d, c.pauser, c.type)["paused"].get<bool>());
    EXPECT_EQ(d["scene"], c.scene);
    // Copied once the pause has taken hold, so the comparison 30 frames later can ask for exactly
    // the same position.
    const Json before = component(d, "Player", "Rigidbody2D")["position"];
    d = g.step(30);
    EXPECT_EQ(component(d, "Player", "Rigidbody2D")["position"], before) << "time stands";
    EXPECT_TRUE(shown(d, "HUD/Pause/Card/Play"));
    EXPECT_TRUE(shown(d, "HUD/Pause/Card/Home"));
    EXPECT_FALSE(shown(d, "HUD/Controls"));
    d = press(g, "Escape");
    EXPECT_FALSE(component(d, c.pauser, c.type)["paused"].get<bool>());
    d = g.step(10);
    EXPECT_NE(component(d, "Player", "Rigidbody2D")["position"], before) << "and runs again";
    // Home from the pause leaves time running in the house.
    press(g, "Escape");
    next(g, "click HUD/Pause/Card/Home");
    d = g.step(3);
    EXPECT_EQ(d["scene"], "Main1");
    EXPECT_GT(d["time"].get<double>(), 0);
    // A positive time could be left over from a clock that has stopped, so only its growth over
    // the next ten frames shows that it runs.
    const double t = d["time"];
    d = g.step(10);
    EXPECT_GT(d["time"].get<double>(), t);
  }
}

// What Escape does follows `gameState`: PLAYING pauses, PAUSED resumes and MENU leaves for the
// house. The third Escape is there to bring back the pause card, whose Menu button leads to the
// last of these.
TEST_F(ControlsTest, EscapeInBlockHopPausesResumesAndFromItsMenuGoesHome) {
  auto g = start("Bounce");
  g.step(30);
  next(g, "down 270 700");
  g.step(1);
  next(g, "up 270 700");
  Json d = g.step(1);
  ASSERT_EQ(component(d, "GameController", "UIManager")["gameState"], "PLAYING");
  d = press(g, "Escape");
  EXPECT_EQ(component(d, "GameController", "UIManager")["gameState"], "PAUSED");
  d = press(g, "Escape");
  EXPECT_EQ(component(d, "GameController", "UIManager")["gameState"], "PLAYING") << "a second Escape resumes";
  EXPECT_EQ(d["scene"], "Bounce");
  d = press(g, "Escape");
  next(g, "click HUD/Pause/Card/Menu");
  d = g.step(3);
  ASSERT_EQ(component(d, "GameController", "UIManager")["gameState"], "MENU");
  d = press(g, "Escape");
  d = g.step(2);
  EXPECT_EQ(d["scene"], "Main1");
}

TEST_F(ControlsTest, EscapeInAMenuOrTheGalleryGoesBackToTheHouse) {
  for (const char* scene : {"DuskDashMenu", "DuskClimbMenu", "EffectsGallery"}) {
    SCOPED_TRACE(scene);
    auto g = start(scene);
    g.step(20);
    press(g, "Escape");
    // The scene is read only after this wait, and the same 90 frames serve all three scenes.
    const Json d = g.step(90);  // the gallery leaves through its fade
    EXPECT_EQ(d["scene"], "Main1");
  }
}

}  // namespace

namespace {

TEST_F(ControlsTest, TheJumperMenusNameThePadsOnceAFingerTouches) {
  for (const char* scene : {"DuskDashMenu", "DuskClimbMenu"}) {
    SCOPED_TRACE(scene);
    auto g = start(scene);
    Json d = g.step(2);
    const std::string keys = component(d, "HUD/Keys", "Text")["text"];
    EXPECT_NE(keys.find("Space"), std::string::npos);
    // The finger is left down, and the text must have changed within two frames of its landing.
    next(g, "touch 0 down 20 500");
    d = g.step(2);
    const std::string pads = component(d, "HUD/Keys", "Text")["text"];
    EXPECT_NE(pads.find("pad"), std::string::npos) << pads;
  }
}

TEST_F(ControlsTest, ThePlayBadgesAndTheBannersPlayOpenTheirGames) {
  struct Case {
    const char* press;  // a control's path, or window pixels
    int at;             // the frame of the press
    const char* scene;
  };
  const Case cases[] = {{"click PlayRoomUI/PlayBounce/Badge", 20, "Bounce"},
                        {"click PlayRoomUI/PlayDash/Badge", 20, "DuskDashMenu"},
                        {"click PlayRoomUI/PlayClimb/Badge", 20, "DuskClimbMenu"},
                        // The banner takes turns: Block Hop for five seconds, then Dusk Dash.
                        {"down 270 30", 60, "Bounce"},
                        {"down 270 30", 400, "DuskDashMenu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    auto g = start("Main1");
    next(g, "call GameController FeaturesController.ChangeRoom 1");  // the play room
    // The room change happens in the first of these frames. At 60 frames a second, 60 frames is 1
    // s, inside the banner's first five seconds, and 400 is about 6.7 s, in its second turn.
    g.step(c.at);
    next(g, c.press);
    g.step(1);
    // This ends the press of the banner rows. The rows that click a path get it too, with no
    // "down" before it.
    next(g, "up 270 30");
    const Json d = g.step(3);
    EXPECT_EQ(d["scene"], c.scene);
  }
}

}  // namespace

namespace {

/// A button of the virtual gamepad pressed for one frame.
Json padPress(testsupport::ControlledGame& g, const std::string& button) {
  // Written out in full because `next` is a protected member of the fixture, out of reach of a
  // free function.
  g.send(std::to_string(g.frame() + 1) + " pad " + button + " down");
  g.step(1);
  g.send(std::to_string(g.frame() + 1) + " pad " + button + " up");
  return g.step(1);
}

TEST_F(ControlsTest, AGamepadPlaysTheHouse) {
  auto g = start("Main1");
  Json d = g.step(5);
  const int room = component(d, "GameController", "FeaturesController")["currentRoom"];
  d = padPress(g, "right");
  // The rooms form a ring of five, so a step right from room 4 would arrive at 0.
  EXPECT_EQ(component(d, "GameController", "FeaturesController")["currentRoom"].get<int>(), (room + 1) % 5);
  next(g, "pad x -1");  // the stick the other way: back
  g.step(1);
  // The stick is centred again so that the pushes that follow come from the d-pad alone.
  next(g, "pad x 0");
  d = g.step(1);
  EXPECT_EQ(component(d, "GameController", "FeaturesController")["currentRoom"].get<int>(), room);
  d = padPress(g, "left");
  d = padPress(g, "left");  // the bathroom: A is the water
  // Holds only when the house opens in room 3: right to 4, the stick back to 3, then two lefts to
  // 2 and 1.
  ASSERT_EQ(component(d, "GameController", "FeaturesController")["currentRoom"].get<int>(), 1);
  d = padPress(g, "a");
  EXPECT_TRUE(component(d, "Rooms/Bathroom", "ShowerController")["iswater"].get<bool>());
  d = padPress(g, "b");
  EXPECT_TRUE(component(d, "BackKey", "QuitDialog")["asking"].get<bool>()) << "B is back: the house asks";
  d = padPress(g, "b");
  EXPECT_FALSE(component(d, "BackKey", "QuitDialog")["asking"].get<bool>());
}

// A does two jobs here: the first press starts the game and the second, ten frames later, hops.
// Start pauses, and B then resumes.
TEST_F(ControlsTest, AGamepadPlaysBlockHop) {
  auto g = start("Bounce");
  g.step(30);
  Json d = padPress(g, "a");
  ASSERT_EQ(component(d, "GameController", "UIManager")["gameState"], "PLAYING");
  d = g.step(10);
  d = padPress(g, "a");
  EXPECT_TRUE(component(d, "GameController", "GameManager")["inAir"].get<bool>()) << "A hops";
  d = padPress(g, "start");
  EXPECT_EQ(component(d, "GameController", "UIManager")["gameState"], "PAUSED");
  d = padPress(g, "b");
  EXPECT_EQ(component(d, "GameController", "UIManager")["gameState"], "PLAYING");
}

TEST_F(ControlsTest, AGamepadPlaysTheJumpers) {
  for (const char* scene : {"Game_Horizontal", "Game_Vertical"}) {
    SCOPED_TRACE(scene);
    {
      // This game ends with the inner block, before the next one starts on the same data folder.
      // The jump below then begins from a fresh run with the stick at rest.
      auto run = start(scene);
      Json d = run.step(30);
      const float x0 = component(d, "Player", "Rigidbody2D")["position"][0];
      next(run, "pad x 1");
      d = run.step(10);
      EXPECT_GT(component(d, "Player", "Rigidbody2D")["position"][0].get<float>(), x0 + 1) << "the stick runs";
    }
    auto g = start(scene);
    Json d = g.step(30);
    d = padPress(g, "a");
    d = g.step(2);
    // Four frames after A went down (two in `padPress`, two more here) the cat must still be
    // rising.
    EXPECT_GT(component(d, "Player", "Rigidbody2D")["velocity"][1].get<float>(), 1) << "A jumps";
    d = padPress(g, "start");
    EXPECT_TRUE(component(d, "Run", "RunPause")["paused"].get<bool>());
    d = padPress(g, "b");
    EXPECT_FALSE(component(d, "Run", "RunPause")["paused"].get<bool>());
  }
}

TEST_F(ControlsTest, AGamepadLeavesTheMenusAndStepsThroughTheGallery) {
  {
    auto g = start("DuskDashMenu");
    g.step(10);
    padPress(g, "a");
    // The menu starts the game 1.5 s after the press, which is 90 frames, so 100 leaves a little
    // to spare.
    const Json d = g.step(100);
    EXPECT_EQ(d["scene"], "Game_Horizontal");
  }
  auto g = start("EffectsGallery");
  Json d = g.step(10);
  const int index = component(d, "Viewer", "SpawnParticles")["index"];
  d = padPress(g, "up");
  // Asks only that the index changed, so the test does not depend on which way "up" counts or on
  // where the list wraps.
  EXPECT_NE(component(d, "Viewer", "SpawnParticles")["index"].get<int>(), index);
  d = padPress(g, "right");
  d = padPress(g, "b");
  d = g.step(90);
  EXPECT_EQ(d["scene"], "Main1");
}

}  // namespace
