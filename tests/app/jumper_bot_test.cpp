// A bot plays each jumper through --control as a person with quick eyes would: from each dump it
// takes the platforms, the cat's position and speed and the edge of the dark, tries the moves
// it could make from there on a small model of the cat's physics (JumperModel.h), and keeps the
// one that lands furthest on; then it plays the first moment of that move and looks again. It
// plays from the menu until the dark catches it, then restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "jumper/DataPersistence.h"
#include "platform/core/Engine.h"
#include "tests/app/ControlledGame.h"
#include "tests/app/JumperModel.h"

namespace fs = std::filesystem;
using namespace jumpermodel;

namespace {

struct RunResult {
  int score = 0;
  long frames = 0, dumps = 0;
  Json last;
};

/// Plays the game scene from its first frame until the run is over (or the score is reached).
RunResult play(testsupport::ControlledGame& game, Json d, const Variant& v, long frameCap,
               int scoreGoal = std::numeric_limits<int>::max()) {
  int held = 0;  // the direction key held down
  const bool trace = std::getenv("JUMPER_BOT_TRACE") != nullptr;
  const long start = game.frame();
  long dumps = 0;
  View view = look(d, v);
  while (!view.gameOver && game.frame() - start < frameCap && view.score < scoreGoal) {
    if (!view.alive || !component(d, "Player", v.ns + ".Player")) {
      d = parseFor(game.stepText(5), v);
      view = look(d, v);
      continue;
    }
    const auto [move, outcome] = choose(view, v);
    const long next = game.frame() + 1;
    const int dir = Model::directionNow(move);
    if (dir != held) {
      if (held) game.send(std::to_string(next) + " key " + keyFor(held) + " up");
      if (dir) game.send(std::to_string(next) + " key " + keyFor(dir) + " down");
      held = dir;
    }
    int frames;
    if (Model::pressesNow(move)) {
      game.send(std::to_string(next) + " key Space down");
      game.send(std::to_string(next + 1) + " key Space up");
      frames = 2;
    } else {
      // Look again just before the next thing the move does, or once it has landed (a physics
      // step is 1.2 frames).
      int wait = static_cast<int>(Model::nextChange(move) * 1.2) - 1;
      if (!view.grounded) wait = std::min(wait, static_cast<int>(std::max(outcome.steps, 1) * 1.2) - 1);
      frames = std::clamp(wait, 1, view.grounded ? v.groundLook : v.airLook);
    }
    if (trace) {
      std::printf("frame %ld: at (%.2f, %.2f) v (%.2f, %.2f) %s%s dark %.2f; move %d/%d@%d%s/%d@%d%s -> %s %.0f margin %.2f in %d\n",
                  game.frame(), view.x, view.y, view.vx, view.vy, view.grounded ? "ground" : "air",
                  view.airJump ? "+air" : "", view.darkEdge, move.dir[0], move.dir[1], move.at[0], move.press1 ? "J" : "",
                  move.dir[2], move.at[1], move.press2 ? "J" : "", outcome.ok ? "lands" : "FAILS", outcome.progress,
                  outcome.margin, outcome.steps);
      for (int y = static_cast<int>(view.y) + 3; y >= static_cast<int>(view.y) - 4; --y) {
        std::printf("   ");
        for (int x = static_cast<int>(view.x) - 4; x <= static_cast<int>(view.x) + 6; ++x)
          std::printf("%c", ".#t"[view.tiles.at(x, y)]);
        std::printf("\n");
      }
    }
    const std::string text = game.stepText(frames);
    ++dumps;
    d = parseFor(text, v);
    view = look(d, v);
  }
  if (held) game.send(std::to_string(game.frame() + 1) + " key " + keyFor(held) + " up");
  return {view.score, game.frame() - start, dumps, d};
}

class JumperBot : public ::testing::Test {
 protected:
  void SetUp() override {
    data = fs::temp_directory_path() / ("mimicat-jumper-bot-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
  }
  void TearDown() override {
    fs::remove_all(data);
    fs::remove(data.string() + ".err");
  }

  /// From the menu, a press, and the game scene's first frame.
  Json leaveMenu(testsupport::ControlledGame& game, const Variant& v) {
    Json d = game.step(30);
    EXPECT_EQ(d["scene"], v.menu);
    game.send(std::to_string(game.frame() + 1) + " down 270 480");
    game.send(std::to_string(game.frame() + 2) + " up 270 480");
    for (int i = 0; i < 40 && d["scene"] == v.menu; ++i) d = game.step(5);
    EXPECT_EQ(d["scene"], v.game) << "the game starts 1.5 s after the press";
    return d;
  }

  /// The game's error lines (and fatal ones) on its standard error.
  std::string errors() const {
    std::ifstream in(data.string() + ".err");
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("error: ", 0) == 0 || line.rfind("mimicat: ", 0) == 0) out += line + "\n";
    return out;
  }

  static std::string seed() { return std::getenv("JUMPER_BOT_SEED") ? std::getenv("JUMPER_BOT_SEED") : "3"; }

  fs::path data;
};

/// A whole run streams chunk after chunk, the most objects any scene makes; far below the limits
/// that stop a runaway template.
void expectFarBelowTheObjectLimits(const Json& d) {
  EXPECT_LT(d["objectCounts"]["peakLive"].get<std::size_t>(), eng::Engine::kMaxObjects / 10);
  EXPECT_LT(d["objectCounts"]["peakMadeInAFrame"].get<std::size_t>(), eng::Engine::kMaxMadeInAFrame / 10);
}

/// A sanitized build runs the game and the bot's search many times slower: a whole run there
/// takes far longer than a test may, and the jumper's code is covered there by its own tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

TEST_F(JumperBot, RunsFromTheMenuUntilTheDarkCatchesItAndIsPaidThenRestarts) {
  if (kSanitized) GTEST_SKIP() << "a whole bot run is for the optimised build";
  const Variant& v = kRunning;
  testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()}, data.string() + ".err");
  Json d = leaveMenu(game, v);
  const int before = money(d);
  const RunResult run = play(game, d, v, 20000);
  d = game.step(2);
  std::printf("running bot: score %d in %ld frames of play (%ld dumps)\n", run.score, run.frames, run.dumps);
  RecordProperty("score", run.score);
  ASSERT_TRUE((*component(d, "Run", v.ns + ".GameOver"))["gameOver"]) << "the dark ended the run";
  EXPECT_GE(run.score, 1000);
  EXPECT_EQ(money(d), before + run.score / 5) << "the run's coins are paid at the death";
  EXPECT_EQ((*component(d, "HUD/GameOver/Card/CoinsPlate/Value", "Text"))["text"], "+" + std::to_string(run.score / 5));
  EXPECT_EQ(errors(), "");
  expectFarBelowTheObjectLimits(d);

  game.send(std::to_string(game.frame() + 1) + " click HUD/GameOver/Card/Restart");
  d = game.step(4);
  EXPECT_EQ(d["scene"], v.restartScene);
  game.send(std::to_string(game.frame() + 1) + " key D down");
  d = game.step(60);
  const View again = look(d, v);
  EXPECT_FALSE(again.gameOver);
  EXPECT_TRUE(again.alive);
  EXPECT_GT(again.x, -6 + 5) << "a new run: the cat runs again";
  EXPECT_EQ(money(d), before + run.score / 5);
  EXPECT_EQ(game.finish(), 0);
}

TEST_F(JumperBot, ClimbsFromTheMenuUntilTheDarkCatchesItThenAPressClimbsAgain) {
  if (kSanitized) GTEST_SKIP() << "a whole bot run is for the optimised build";
  const Variant& v = kClimbing;
  testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()}, data.string() + ".err");
  Json d = leaveMenu(game, v);
  const int before = money(d);
  const RunResult run = play(game, d, v, 20000);
  d = game.step(2);
  std::printf("climbing bot: score %d in %ld frames of play (%ld dumps)\n", run.score, run.frames, run.dumps);
  RecordProperty("score", run.score);
  ASSERT_TRUE((*component(d, "Run", v.ns + ".GameOver"))["gameOver"]) << "the dark ended the run";
  EXPECT_GE(run.score, 300);
  EXPECT_EQ(money(d), before) << "the climb pays no coins";
  EXPECT_EQ(errors(), "");
  expectFarBelowTheObjectLimits(d);

  d = game.step(30);
  EXPECT_EQ(d["scene"], v.game);
  game.send(std::to_string(game.frame() + 1) + " down 270 140");
  game.send(std::to_string(game.frame() + 2) + " up 270 140");
  d = game.step(4);
  const View again = look(d, v);
  EXPECT_EQ(d["scene"], v.restartScene);
  EXPECT_FALSE(again.gameOver) << "a press after the game over climbs again";
  EXPECT_TRUE(again.alive);
  EXPECT_EQ(again.score, 0);
  EXPECT_EQ(game.finish(), 0);
}

TEST_F(JumperBot, AStandardFormatterBestIsShownAndANewBestIsWhatTheFormatterWouldWrite) {
  const Variant& v = kRunning;
  const fs::path fixtures(MIMICAT_JUMPER_FIXTURES);
  fs::create_directories(data);
  // Written by the standard formatter from a library of another name.
  fs::copy_file(fixtures / "standard-oldscores-horizontal-30.dat", data / "leveldata.dat");
  auto label = [&](const Json& d) { return (*component(d, "HUD/Best/Label", "Text"))["text"].get<std::string>(); };
  int best = 0;
  {
    testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()}, data.string() + ".err");
    Json d = game.step(2);
    EXPECT_EQ(label(d), "Highscore: 30");
    d = leaveMenu(game, v);
    d = play(game, d, v, 3000, 45).last;
    // Then back into the dark.
    game.send(std::to_string(game.frame() + 1) + " key D up");
    game.send(std::to_string(game.frame() + 1) + " key A down");
    for (int i = 0; i < 100 && !look(d, v).gameOver; ++i) d = game.step(10);
    ASSERT_TRUE(look(d, v).gameOver);
    best = look(d, v).score;
    ASSERT_GT(best, 30);
    EXPECT_EQ(game.finish(), 0);
    EXPECT_EQ(errors(), "");
  }
  // The standard formatter's record for our library differs from the fixture only in the score.
  std::ifstream in(fixtures / "standard-mimicat-horizontal-70000.dat", std::ios::binary);
  std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(expected.size(), 157u);
  for (int i = 0; i < 4; ++i) expected[152 + static_cast<std::size_t>(i)] = static_cast<char>((best >> (8 * i)) & 0xff);
  std::ifstream written(data / "leveldata.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), expected);

  testsupport::ControlledGame again({"--scene", v.menu, "--data-dir", data.string()}, data.string() + ".err");
  EXPECT_EQ(label(again.step(2)), "Highscore: " + std::to_string(best)) << "a fresh launch reads the new best";
  EXPECT_EQ(again.finish(), 0);
  EXPECT_EQ(errors(), "");
}

TEST_F(JumperBot, AWorseRunKeepsTheBestAndADashAndAClimbEachKeepTheirOwn) {
  fs::create_directories(data);
  std::ofstream(data / "leveldata.dat", std::ios::binary) << jumper::scoreRecordBytes(jumper::kHorizontalScores, 402);
  auto bytes = [&](const std::string& name) {
    std::ifstream in(data / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto label = [&](const Json& d, const std::string& path) {
    return (*component(d, path, "Text"))["text"].get<std::string>();
  };
  // A short run from the menu: far enough on for the dark to set off, then waiting for it (the
  // dash backs into it).
  auto shortRun = [&](const Variant& v, int goal) {
    testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string(), "--seed", seed()},
                                     data.string() + ".err");
    Json d = leaveMenu(game, v);
    d = play(game, d, v, 3000, goal).last;
    if (v.axis == 0) game.send(std::to_string(game.frame() + 1) + " key A down");
    for (int i = 0; i < 300 && !look(d, v).gameOver; ++i) d = game.step(10);
    EXPECT_TRUE(look(d, v).gameOver);
    EXPECT_EQ(game.finish(), 0);
    EXPECT_EQ(errors(), "");
    return std::make_pair(look(d, v).score, label(d, "HUD/GameOver/Card/BestPlate/Value"));
  };
  auto menuLabel = [&](const Variant& v) {
    testsupport::ControlledGame game({"--scene", v.menu, "--data-dir", data.string()}, data.string() + ".err");
    const std::string text = label(game.step(2), "HUD/Best/Label");
    EXPECT_EQ(game.finish(), 0);
    return text;
  };

  const auto [dash, dashBest] = shortRun(kRunning, 6);  // the dark sets off past x 10
  ASSERT_GT(dash, 0);
  ASSERT_LT(dash, 402);
  EXPECT_EQ(dashBest, "402") << "the game over shows the best on file";
  EXPECT_EQ(bytes("leveldata.dat"), jumper::scoreRecordBytes(jumper::kHorizontalScores, 402));
  EXPECT_EQ(menuLabel(kRunning), "Highscore: 402");

  const auto [climb, climbBest] = shortRun(kClimbing, 4);  // and the climb's past a height of 5
  ASSERT_GT(climb, 0);
  EXPECT_EQ(climbBest, std::to_string(climb));
  EXPECT_EQ(bytes("leveldata-vertical.dat"), jumper::scoreRecordBytes(jumper::kVerticalScores, climb));
  EXPECT_EQ(bytes("leveldata.dat"), jumper::scoreRecordBytes(jumper::kHorizontalScores, 402)) << "the climb keeps the dash's best";
  EXPECT_EQ(menuLabel(kRunning), "Highscore: 402");
  EXPECT_EQ(menuLabel(kClimbing), "Highscore: " + std::to_string(climb));
}
