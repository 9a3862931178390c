// The bounce game through its real scene: the course, landings, hops, the end of a run, the
// menus, the sound switches, and what the house gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bounce/AudioManager.h"
#include "bounce/BounceComponents.h"
#include "bounce/GameManager.h"
#include "bounce/Player.h"
#include "bounce/ScoreManager.h"
#include "bounce/UIManager.h"
#include "house/HouseState.h"
#include "pet/FeaturesController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Haptics.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/standard/Standard.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/bounce/HopAim.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;
using bounce::GameManager;
using bounce::GameState;
using pet::FeaturesController;

namespace {

// One drawn frame. HopAim.h has its own kDt of 0.02 for a physics step, which is longer, so some
// frames pass without a step.
constexpr float kDt = 1.f / 60.f;
namespace fs = std::filesystem;

// Runs the real scene inside the test's process. A test calls start() to load it and fill the
// pointers below, then queues pointer events and runs frames by hand, so nothing moves between
// calls. The pointers belong to the scene that start() loaded and must be looked up again after
// another scene is loaded.
class BounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    // The scene names these components, so they must be known before it is loaded.
    bounce::registerBounceComponents();
    settings = pet::testing::openTestStore("mimicat-bounce-", dir);
    // A fatal failure in SetUp makes the test framework skip the test's body, so no test runs
    // without a store.
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    installStandardSystems(engine);
    // A fixed seed makes the engine's random draws repeat from run to run, so a failure can be
    // reproduced.
    engine.seed(7);
  }
  void TearDown() override { fs::remove_all(dir); }

  void start() {
    engine.loadSceneNow("Bounce");
    // One frame runs before the pointers are taken, so tests begin with the scene already started.
    frames(1);
    GameObject* gc = engine.FindPath("GameController");
    gm = gc->GetComponent<GameManager>();
    ui = gc->GetComponent<bounce::UIManager>();
    score = gc->GetComponent<bounce::ScoreManager>();
    am = gc->GetComponent<bounce::AudioManager>();
    ball = engine.FindPath("Ball");
    ballBody = ball->GetComponent<Rigidbody2D>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  // The event is queued, and takes effect in the next frame that runs.
  void down(Vec2 at) { queueInput(engine, {InputEvent::Kind::PointerDown, at.x, at.y, {}}); }
  void up(Vec2 at) { queueInput(engine, {InputEvent::Kind::PointerUp, at.x, at.y, {}}); }
  /// A press and a release on the next two frames; the default point is open sky, on no button.
  void tap(Vec2 at = {270, 700}) {
    down(at);
    frames(1);
    up(at);
    frames(1);
  }
  // The control must be visible, since the click is a real tap at its place on the screen. A
  // failed ASSERT leaves this helper alone; the test that called it goes on.
  void click(const std::string& path) {
    GameObject* o = engine.FindPath(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path;
    tap(screenPositionOf(o));
  }
  /// The live obstacles, in course order.
  std::vector<GameObject*> obstacles() {
    std::vector<GameObject*> out;
    // An object marked for destruction can still be found by its tag, and would be counted as part
    // of the course.
    for (GameObject* o : engine.FindGameObjectsWithTag("Obstacle"))
      if (!o->destroyPending()) out.push_back(o);
    std::sort(out.begin(), out.end(),
              [](GameObject* a, GameObject* b) { return index(a) < index(b); });
    return out;
  }
  // The block's number along the course. Each new block gets the next one, so it also gives the
  // order from left to right.
  static int index(GameObject* o) { return o->GetComponent<bounce::Obstacle>()->index; }
  static Vec3 at(GameObject* o) { return o->transform.position(); }

  fs::path dir;
  std::unique_ptr<Settings> settings;
  // Declared after the settings, so it is destroyed before them: it holds a plain pointer to them
  // from SetUp.
  Engine engine{MIMICAT_ASSET_DIR};
  GameManager* gm = nullptr;
  bounce::UIManager* ui = nullptr;
  bounce::ScoreManager* score = nullptr;
  bounce::AudioManager* am = nullptr;
  GameObject* ball = nullptr;
  Rigidbody2D* ballBody = nullptr;
};

}  // namespace

TEST_F(BounceTest, TheCourseStartsOnFixedBlocksAndNewHeightsKeepToTheLimits) {
  start();
  EXPECT_TRUE(house::state().isplaying) << "set by the scene's load, before any run";
  std::vector<GameObject*> course = obstacles();
  ASSERT_EQ(course.size(), 3u) << "the menu shows three blocks and does not grow the course";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(index(course[i]), i);
  EXPECT_EQ(at(course[0]), Vec3(-1.5f, -1.5f, 0));
  EXPECT_EQ(at(course[1]), Vec3(1, -0.5f, 0));
  // Blocks stand 2.5 apart, and a height may differ from the last by at most 1.25: from -0.5 that
  // gives -1.75 to 0.75.
  EXPECT_EQ(at(course[2]).x, 3.5f);
  EXPECT_GE(at(course[2]).y, -1.75f);
  EXPECT_LE(at(course[2]).y, 0.75f);

  struct Case {
    float minY, maxY, lastY, lo, hi;
  };
  // From 0 the whole span of 1.25 either way fits the limits. From 5 the span is 3.75 to 6.25,
  // wholly above 2, so it is cut to 2; from -6 it lies wholly below -4 and is raised to that. With
  // the limits crossed, the lower one decides and gives 1.
  for (const Case& c : {Case{-4, 2, 0, -1.25f, 1.25f}, Case{-4, 2, 5, 2, 2},
                        Case{-4, 2, -6, -4, -4}, Case{1, -1, 0, 1, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << "limits " << c.minY << ".." << c.maxY << ", last at " << c.lastY);
    gm->minYObstaclePosition = c.minY;
    gm->maxYObstaclePosition = c.maxY;
    // The height is drawn at random, so each case is tried twenty times.
    for (int n = 0; n < 20; ++n) {
      GameObject* last = gm->lastObstacle.get();
      // The block made in the round before is now the last one. It is put back at the case's
      // height, or the course would wander away from it, and its x is kept for the spacing check.
      last->transform.setPosition({at(last).x, c.lastY, 0});
      const int before = gm->obstacleIndex;
      gm->CreateNewObstacle();
      GameObject* made = gm->lastObstacle.get();
      ASSERT_NE(made, last);
      EXPECT_EQ(at(made).x, at(last).x + 2.5f);
      EXPECT_GE(at(made).y, c.lo);
      EXPECT_LE(at(made).y, c.hi);
      EXPECT_EQ(index(made), before + 1);
    }
  }
}

TEST_F(BounceTest, ALandingIsJudgedOnceByItsDistanceFromTheCentre) {
  start();
  // Gives the ball time to come down and rest on the start block.
  frames(60);
  // Coming down on the start block is no landing to judge: only the colours change.
  GameObject* first = obstacles()[0];
  EXPECT_EQ(score->currentScore, 0);
  // Still kinematic: the start block does not fall while the menu shows.
  EXPECT_EQ(first->GetComponent<Rigidbody2D>()->bodyType, Rigidbody2D::Kinematic);
  EXPECT_EQ(ball->GetComponent<SpriteRenderer>()->color,
            first->GetComponent<SpriteRenderer>()->color);

  // `d` is the ball's distance from the block's centre. The cases sit on both sides of each edge:
  // 0.04 still scores 2 and 0.05 scores 1; 0.45 still scores and 0.46 ends the run.
  struct Case {
    float d;
    int points;  // 0: the run ends
  };
  int buzzes = 0;  // a landing buzzes the phone; a miss does not
  setBuzzSink([&](Buzz b) { buzzes += b == Buzz::Landing; });
  // The sink refers to a local variable, so it has to be removed however the test ends, also when
  // an ASSERT returns early.
  struct Unsink {
    ~Unsink() { setBuzzSink(nullptr); }
  } unsink;
  for (const Case& c : {Case{0, 2}, Case{0.04f, 2}, Case{0.05f, 1}, Case{0.3f, 1}, Case{-0.45f, 1},
                        Case{0.45f, 1}, Case{0.46f, 0}, Case{-0.48f, 0}}) {
    SCOPED_TRACE(testing::Message() << "d = " << c.d);
    // Brings back a score of 0 and the playing state, which the waiting loop below relies on, also
    // after a case that ended the run.
    gm->RestartGame();
    frames(30);
    // The second block, moved to x = 0 so that d is exact, and the ball dropped onto it.
    GameObject* block = obstacles()[1];
    block->transform.setPosition({0, -0.5f, 0});
    // The block's top is at -0.5 + 0.5 = 0, so the ball, with a radius of 0.188, starts about 0.31
    // clear of it and has to fall.
    ball->transform.setPosition({c.d, 0.5f, 0});
    ballBody->velocity = {0, 0};
    // No tap made this fall, so the flag is set by hand for the touch to count as the end of a
    // hop.
    gm->inAir = true;
    const Color before = ball->GetComponent<SpriteRenderer>()->color;
    // Cleared after the restart, so that just this drop is counted.
    buzzes = 0;
    // Stops at the first frame that gives points or ends the run, before the block has had time to
    // sink far. Sixty frames are the limit if neither happens.
    for (int f = 0; f < 60 && score->currentScore == 0 && ui->gameState == GameState::PLAYING; ++f)
      frames(1);
    auto* body = block->GetComponent<Rigidbody2D>();
    if (c.points == 0) {
      EXPECT_EQ(ui->gameState, GameState::GAMEOVER);
      EXPECT_EQ(score->currentScore, 0);
      EXPECT_TRUE(gm->inAir);
      EXPECT_EQ(body->bodyType, Rigidbody2D::Kinematic) << "the block stays where it is";
      EXPECT_EQ(ball->GetComponent<SpriteRenderer>()->color, before);
      EXPECT_EQ(buzzes, 0);
      continue;
    }
    ASSERT_EQ(score->currentScore, c.points);
    EXPECT_EQ(buzzes, 1);
    EXPECT_FALSE(gm->inAir);
    if (c.points == 2) {
      EXPECT_EQ(at(ball).x, 0.f) << "a perfect hit puts the ball over the centre";
    }
    EXPECT_EQ(body->bodyType, Rigidbody2D::Dynamic);
    // The block may fall but not slide sideways under the ball.
    EXPECT_TRUE(body->freezePositionX);
    EXPECT_EQ(ball->GetComponent<SpriteRenderer>()->color,
              block->GetComponent<SpriteRenderer>()->color);
    // The block starts to fall under the ball, which rides it, and hops off it at once: neither
    // the block taking to its fall nor the hop makes a second landing.
    frames(2);
    EXPECT_LT(at(block).y, -0.5f);
    tap();
    frames(10);
    EXPECT_EQ(score->currentScore, c.points);
    EXPECT_TRUE(gm->inAir);
    EXPECT_EQ(ui->gameState, GameState::PLAYING);
  }
}

TEST_F(BounceTest, OnlyTheFirstTapHopsUntilTheBallLands) {
  start();
  // Lets the ball settle first, so the hop starts from rest on the block.
  frames(30);
  tap();
  ASSERT_EQ(ui->gameState, GameState::PLAYING);
  EXPECT_FALSE(gm->inAir) << "the tap that starts play does not hop";
  tap();
  EXPECT_TRUE(gm->inAir);
  frames(4);
  const float rising = ballBody->velocity.y;
  // By the figures in HopAim.h a hop leaves at 0.02 * (440 / 0.64 - 29.43), about 13, so 5 leaves
  // ample room for what gravity takes in these frames.
  EXPECT_GT(rising, 5.f);
  tap();
  // Gravity alone slows the ball here, while a second hop would have sped it up.
  EXPECT_LT(ballBody->velocity.y, rising) << "a tap in the air adds nothing";
  EXPECT_TRUE(gm->inAir);
}

TEST_F(BounceTest, ARunPaysItsScoreOnce) {
  start();
  tap();
  testsupport::setCoins(10);
  score->UpdateScore(7);
  gm->GameOver();
  // The second call stands for a run reported as ended twice: 10 + 7 must stay 17 and not become
  // 24.
  gm->GameOver();
  EXPECT_EQ(house::state().money(), 17);
  EXPECT_EQ(settings->getInt("money"), 17);
  EXPECT_EQ(gm->coins->text, "+7");
  EXPECT_EQ(settings->getInt("HighScore"), 7);
  EXPECT_TRUE(GameManager::gamended());
  EXPECT_TRUE(engine.FindPath("HUD/GameOver/Card/NewBest")->activeSelf()) << "7 beat the best of 0";

  click("HUD/GameOver/Card/Restart");
  ASSERT_EQ(ui->gameState, GameState::PLAYING);
  EXPECT_EQ(score->currentScore, 0);
  // The restart makes a new run that may pay again, but its score is 0. The coins and the best
  // score stay, and the mark for a new best must be gone.
  gm->GameOver();
  EXPECT_EQ(house::state().money(), 17);
  EXPECT_EQ(settings->getInt("money"), 17);
  EXPECT_EQ(gm->coins->text, "+0");
  EXPECT_EQ(settings->getInt("HighScore"), 7);
  EXPECT_FALSE(engine.FindPath("HUD/GameOver/Card/NewBest")->activeSelf());
}

TEST_F(BounceTest, RestartAndMenuFromThePauseRunTimeAgain) {
  start();
  struct Case {
    const char* control;
    GameState after;
  };
  for (const Case& c : {Case{"HUD/Pause/Card/Restart", GameState::PLAYING},
                        Case{"HUD/Pause/Card/Menu", GameState::MENU}}) {
    SCOPED_TRACE(c.control);
    // The game begins in the menu, but the first case leaves a run going, and a tap there would
    // make the ball hop.
    if (ui->gameState == GameState::MENU) tap();
    frames(60);
    click("HUD/Gameplay/Pause");
    ASSERT_EQ(ui->gameState, GameState::PAUSED);
    EXPECT_EQ(engine.clock().timeScale, 0.f);
    const Vec3 ballHeld = at(ball);
    frames(10);
    EXPECT_EQ(at(ball), ballHeld) << "nothing moves while paused";
    click(c.control);  // the pause panel's controls work with time stopped
    // If the time scale stayed at 0, the next run would stand still from its first frame.
    EXPECT_EQ(engine.clock().timeScale, 1.f);
    EXPECT_EQ(ui->gameState, c.after);
    EXPECT_EQ(at(obstacles()[0]), Vec3(-1.5f, -1.5f, 0)) << "a fresh course";
    // The camera must go back together with the course, or the new blocks could lie out of view.
    EXPECT_EQ(gm->cam->transform().position(), Vec3(0, 0, -10));
    EXPECT_FALSE(engine.FindPath("HUD/Pause")->activeSelf());
  }
}

TEST_F(BounceTest, ThePressOnTheMenuControlDoesNotStartPlay) {
  start();
  tap();
  gm->GameOver();
  click("HUD/GameOver/Card/Menu");
  // A few frames more, in which a press left over from the click would show itself by starting
  // play.
  frames(5);
  EXPECT_EQ(ui->gameState, GameState::MENU);
  EXPECT_FALSE(ui->clicked) << "cleared by the release";
  tap();
  EXPECT_EQ(ui->gameState, GameState::PLAYING);

  // A control that acts on the press: that press is still down, so the next press is held back
  // until the pointer has been released once.
  ui->ShowMainMenu();
  EXPECT_TRUE(ui->clicked);
  down({270, 700});
  frames(1);
  EXPECT_EQ(ui->gameState, GameState::MENU);
  up({270, 700});
  frames(1);
  EXPECT_FALSE(ui->clicked);
  tap();
  EXPECT_EQ(ui->gameState, GameState::PLAYING);
}

TEST_F(BounceTest, PlayFromTheMenuAfterAGameOverIsAFreshRun) {
  start();
  tap();
  score->UpdateScore(3);
  gm->inAir = true;  // the run ends with the ball in the air
  gm->GameOver();
  // Goes through the menu and not the restart control, so the run is made fresh on a second path.
  click("HUD/GameOver/Card/Menu");
  frames(2);
  tap();
  ASSERT_EQ(ui->gameState, GameState::PLAYING);
  EXPECT_EQ(score->currentScore, 0);
  EXPECT_FALSE(gm->inAir) << "the next tap hops";
}

TEST_F(BounceTest, TheMuteSwitchesAreStored) {
  start();
  auto* music = engine.FindPath("Sounds/Music")->GetComponent<AudioSource>();
  auto* musicIcon = engine.FindPath("HUD/MainMenu/Music")->GetComponent<Image>();
  ASSERT_TRUE(music->isPlaying());
  click("HUD/MainMenu/Music");
  EXPECT_TRUE(am->muteMusic);
  EXPECT_EQ(settings->getInt("MuteMusic"), 1);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(musicIcon->sprite, "bounce_icon_music_off.svg");
  click("HUD/MainMenu/Music");
  EXPECT_FALSE(am->muteMusic);
  EXPECT_EQ(settings->getInt("MuteMusic"), 0);
  EXPECT_TRUE(music->isPlaying());
  // Switching the music on again in the menu must bring back the menu's track.
  EXPECT_EQ(music->clip, am->menuMusic);
  EXPECT_EQ(musicIcon->sprite, "bounce_icon_music_on.svg");

  // For the effects the flag, the stored value and the icon are checked here; whether sound really
  // stops is measured in TheSwitchesSilenceWhatTheyStandFor.
  auto* efxIcon = engine.FindPath("HUD/MainMenu/Effects")->GetComponent<Image>();
  click("HUD/MainMenu/Effects");
  EXPECT_TRUE(am->muteEfx);
  EXPECT_EQ(settings->getInt("MuteEfx"), 1);
  EXPECT_EQ(efxIcon->sprite, "bounce_icon_sfx_off.svg");
  click("HUD/MainMenu/Effects");
  EXPECT_FALSE(am->muteEfx);
  EXPECT_EQ(settings->getInt("MuteEfx"), 0);
  EXPECT_EQ(ui->gameState, GameState::MENU) << "the switches' presses do not start play";
}

TEST_F(BounceTest, CoinsAndThePlayedFlagReachTheHouse) {
  // Stored before the house loads, so the house has to read it from the settings.
  settings->setInt("money", 5);
  engine.loadSceneNow("Main1");
  frames(2);
  ASSERT_EQ(house::state().money(), 5);
  // Set low, so that the full bar at the end can be told from one that was full all along.
  house::state().meters.happy = 0.2f;
  engine.LoadScene("Bounce");
  frames(2);
  // start() is not used here, as the scene is entered from the house. Its pointers are looked up
  // by hand, and those not set here stay null.
  gm = engine.FindPath("GameController")->GetComponent<GameManager>();
  ui = gm->gameObject().GetComponent<bounce::UIManager>();
  EXPECT_TRUE(house::state().isplaying);
  tap();
  gm->scoreManager->UpdateScore(4);
  gm->GameOver();
  click("HUD/GameOver/Card/Home");
  frames(1);
  ASSERT_EQ(engine.sceneName(), "Main1");
  EXPECT_FALSE(house::state().isplaying);
  EXPECT_NEAR(FeaturesController::bar(engine.FindPath("HUD/Meters/Happy"))->fillAmount, 1, 1e-3);
  // The 5 coins the house began with and the run's 4.
  EXPECT_EQ(house::state().money(), 9);
  EXPECT_EQ(settings->getInt("money"), 9);
}

TEST_F(BounceTest, AnEmptyColourListIsRefusedWithTheFieldNamed) {
  start();
  // The scene's own file is used with a single list emptied, so that list is the one thing that
  // can be refused.
  std::ifstream in(engine.scenePath("Bounce"));
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  const std::size_t from = text.find("\"obstacleColors\"");
  ASSERT_NE(from, std::string::npos);
  const std::size_t open = text.find('[', from);
  std::size_t close = open;
  // Finds the bracket that closes the list. The depth is 1 after the opening bracket, rises for
  // each list inside and is back at 0 at the match, so a nested list does not end the search
  // early.
  for (int depth = 0; close < text.size(); ++close) {
    depth += text[close] == '[' ? 1 : text[close] == ']' ? -1 : 0;
    if (depth == 0) break;
  }
  text.replace(open, close - open + 1, "[]");
  try {
    engine.loadSceneFromText("Bounce", text, "Bounce.json");
    // Reached when the load does not throw, which is the failure this test looks for.
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("obstacleColors"), std::string::npos) << e.what();
  }
  // The same component at the same address shows that the refused load did not replace the scene.
  EXPECT_EQ(engine.FindPath("GameController")->GetComponent<GameManager>(), gm)
      << "the running scene stays";
}

TEST_F(BounceTest, ThreeRunsLeaveNoMoreBlocksThanOne) {
  start();
  tap();
  std::vector<std::size_t> alive;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run + 1);
    ASSERT_EQ(ui->gameState, GameState::PLAYING);
    // A steady player: whenever the ball rests it stands it over its block's centre and taps.
    // The hops, landings and falls are the game's own.
    int hops = 0;
    // The frame limit keeps a ball that never comes to rest from hanging the test.
    for (int f = 0; f < 20000 && hops < 100; ++f) {
      frames(1);
      ASSERT_EQ(ui->gameState, GameState::PLAYING) << "after " << hops << " hops";
      if (gm->inAir) continue;
      GameObject* under = nullptr;
      // The block below is the one whose centre is less than 0.5 from the ball. Blocks are 2.5
      // apart, so no two can match.
      for (GameObject* o : obstacles())
        if (std::abs(at(o).x - at(ball).x) < 0.5f) under = o;
      ASSERT_NE(under, nullptr);
      // Just x is changed. The height stays, as the ball is sinking with its block and the aim
      // below depends on how far.
      ball->transform.setPosition({at(under).x, at(ball).y, 0});
      GameObject* next = nullptr;
      for (GameObject* o : obstacles())
        if (index(o) == index(under) + 1) next = o;
      ASSERT_NE(next, nullptr);
      // Positive when the hop would come down beyond the next block's centre, negative when it
      // would fall short.
      const double miss = bouncetest::landingX(at(ball).x, at(ball).y, ballBody->velocity.y, at(next).y + bouncetest::kBlockTop) -
                          at(next).x;
      // An overshoot of more than 0.12 waits a frame. The ball sinks meanwhile, which shortens the
      // hop until it fits.
      if (!bouncetest::timeToHop(miss)) continue;
      tap();
      ++hops;
    }
    ASSERT_EQ(hops, 100);
    // The last hop is still in the air when the loop ends, and its landing has to count as well.
    for (int f = 0; f < 20000 && gm->inAir; ++f) frames(1);
    // Each landing gives 1 or 2 points, so a hundred hops give at least 100.
    EXPECT_GE(score->currentScore, 100);
    // No more taps: the ball rides its falling block out of sight and the run ends.
    for (int f = 0; f < 600 && ui->gameState == GameState::PLAYING; ++f) frames(1);
    ASSERT_EQ(ui->gameState, GameState::GAMEOVER);
    // Time for blocks that are still falling to be cleared away before they are counted.
    frames(120);
    alive.push_back(obstacles().size());
    // The last run is not restarted: its count has been taken and no run follows.
    if (run < 2) click("HUD/GameOver/Card/Restart");
  }
  EXPECT_LE(alive[2], alive[0]) << alive[0] << " " << alive[1] << " " << alive[2];
}

namespace {

/// The largest sample of a WAV written by --audio-out.
int peakOf(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int peak = 0;
  // The samples follow a 44-byte header as 16-bit values, low byte first. The bound `i + 1` leaves
  // out an odd byte at the end.
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    // Taken as unsigned, since a negative char would spread its sign over the high byte when the
    // two are joined.
    const auto lo = static_cast<unsigned char>(bytes[i]);
    const auto hi = static_cast<unsigned char>(bytes[i + 1]);
    // The 16-bit cast brings the sign back, and widening to int before abs lets -32768 become
    // 32768.
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(lo | (hi << 8)))));
  }
  return peak;
}

}  // namespace

TEST_F(BounceTest, TheSwitchesSilenceWhatTheyStandFor) {
  // Play starts at frame 10 and the ball hops at 40: clicks, the game music, a landing.
  const fs::path script = dir / "in.txt";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the game reads it.
  std::ofstream(script) << "10 down 270 700\n11 up 270 700\n40 down 270 700\n41 up 270 700\n";
  struct Case {
    const char* prefs;
    bool taps;
    bool heard;
  };
  // With the music muted, the run without taps must be silent and the one with taps must not, so
  // what is heard there is the effects. With the effects muted and no taps, what remains is the
  // music.
  for (const Case& c :
       {Case{"--pref MuteMusic=1 --pref MuteEfx=1", true, false},
        Case{"--pref MuteMusic=1", false, false}, Case{"--pref MuteMusic=1", true, true},
        Case{"--pref MuteEfx=1", false, true}}) {
    SCOPED_TRACE(testing::Message() << c.prefs << (c.taps ? " with taps" : ""));
    const fs::path data = dir / "run";
    // Each case starts without stored switches, so the mutes are just the ones its --pref names.
    fs::remove_all(data);
    const std::string wav = (dir / "a.wav").string();
    const std::string cmd = std::string(MIMICAT_BIN) +
                            " --headless --scene Bounce --frames 120 --data-dir " + data.string() +
                            " " + c.prefs + (c.taps ? " --input " + script.string() : "") +
                            " --audio-out " + wav + " 2>/dev/null";
    // The game runs as a process of its own, and a failed run must not be measured.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const int peak = peakOf(wav);
    if (c.heard) {
      EXPECT_GT(peak, 1000);
    } else {
      // Muted means exactly zero in every sample, not merely quiet.
      EXPECT_EQ(peak, 0);
    }
  }
}
