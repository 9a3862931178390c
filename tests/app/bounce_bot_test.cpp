// A bot plays the bounce game through --control as a person would: it reads each frame's dump,
// judges from where the ball stands where a hop would land, and taps when that is on the next
// block. A player who times the taps so can hop on without end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <optional>
#include <random>
#include <vector>
#include <string>

#include "tests/app/ControlledGame.h"
#include "tests/bounce/HopAim.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace bouncetest;

namespace {

const Json* find(const Json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

const Json* component(const Json& dump, const std::string& path, const std::string& type) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return o["components"].contains(type) ? &o["components"][type] : nullptr;
  return nullptr;
}

struct Block {
  int index;
  double x, y;
};

std::optional<Block> block(const Json& dump, int index) {
  for (const auto& o : dump["objects"])
    if (o["components"].contains("Obstacle") && o["components"]["Obstacle"]["index"] == index && o["activeSelf"])
      return Block{index, o["position"][0], o["position"][1]};
  return std::nullopt;
}

/// The block the ball stands on: the nearest one below it.
std::optional<Block> blockUnder(const Json& dump, double bx) {
  std::optional<Block> best;
  for (const auto& o : dump["objects"]) {
    if (!o["components"].contains("Obstacle")) continue;
    const Block b{o["components"]["Obstacle"]["index"], o["position"][0], o["position"][1]};
    if (!best || std::abs(b.x - bx) < std::abs(best->x - bx)) best = b;
  }
  return best;
}

}  // namespace

TEST(BounceBot, TimesItsTapsAndHopsOnAndOn) {
  const fs::path data = fs::temp_directory_path() / ("mimicat-bounce-bot-" + std::to_string(::getpid()));
  fs::remove_all(data);
  testsupport::ControlledGame game({"--scene", "Bounce", "--data-dir", data.string(), "--seed", "7"});
  Json d = game.step(30);  // the ball settles on the start block
  auto tap = [&] {
    game.send(std::to_string(game.frame() + 1) + " down 270 700");
    game.send(std::to_string(game.frame() + 2) + " up 270 700");
    return game.step(2);
  };
  d = tap();  // the tap that starts play
  ASSERT_EQ((*component(d, "GameController", "UIManager"))["gameState"], "PLAYING");

  constexpr int kGoal = 100;
  int hops = 0;
  int standingOn = 0;
  while (hops < kGoal && game.frame() < 15000) {
    const Json& ui = *component(d, "GameController", "UIManager");
    if (ui["gameState"] != "PLAYING") break;
    const Json& body = *component(d, "Ball", "Rigidbody2D");
    const double bx = body["position"][0], by = body["position"][1], vy = body["velocity"][1];
    const auto next = block(d, standingOn + 1);
    ASSERT_TRUE(next) << "no block " << standingOn + 1 << " at frame " << game.frame();
    const double miss = landingX(bx, by, vy, next->y + kBlockTop) - next->x;
    if (!timeToHop(miss)) {
      d = game.step(1);
      continue;
    }
    if (std::getenv("BOUNCE_BOT_TRACE"))
      std::printf("frame %ld: on %d at (%.3f, %.3f) vy %.3f, next %d at (%.3f, %.3f), miss %.3f\n", game.frame(), standingOn, bx,
                  by, vy, next->index, next->x, next->y, miss);
    d = tap();
    // In the air until it lands (or the run ends).
    for (int i = 0; i < 200; ++i) {
      const Json& gm = *component(d, "GameController", "GameManager");
      if (!gm["inAir"] || (*component(d, "GameController", "UIManager"))["gameState"] != "PLAYING") break;
      d = game.step(1);
    }
    if ((*component(d, "GameController", "UIManager"))["gameState"] != "PLAYING") break;
    const auto under = blockUnder(d, (*component(d, "Ball", "Rigidbody2D"))["position"][0]);
    ASSERT_TRUE(under);
    ASSERT_EQ(under->index, standingOn + 1) << "the ball came down somewhere else";
    standingOn = under->index;
    ++hops;
  }
  const int score = (*component(d, "GameController", "ScoreManager"))["currentScore"];
  std::printf("bounce bot: %d hops in a row, score %d, %ld frames\n", hops, score, game.frame());
  RecordProperty("hops", hops);
  EXPECT_GE(hops, 50);
  // Blocks that fell away are gone: what is alive is what the view can hold.
  int blocks = 0;
  for (const auto& o : d["objects"]) blocks += o["components"].contains("Obstacle") ? 1 : 0;
  EXPECT_LE(blocks, 10);
  EXPECT_GE(score, hops);
  EXPECT_EQ(game.finish(), 0);
  fs::remove_all(data);
}

namespace {

constexpr int kEnough = 40;  // points after which a run is stopped and counted as it stands

/// One run of a player as a person plays: it sees the ball come down on a block, judges from
/// that picture (where the ball sits on its block, how high the next block stands, and how a
/// block sinks, which it has learned) how long to let it sink, and taps then, but never sooner
/// than 200 ms after the landing (its reaction), and give or take up to 83 ms (its timing). It
/// knows nothing the screen does not show. Returns the run's score.
int playAsAPerson(unsigned seed, const fs::path& data, double blockDrag) {
  testsupport::ControlledGame game({"--scene", "Bounce", "--data-dir", data.string(), "--seed", std::to_string(seed)});
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> error(-5, 5);  // frames of 1/60 s: ±83 ms
  constexpr int kReaction = 12;                     // 200 ms
  Json d = game.step(30);
  auto tap = [&] {
    game.send(std::to_string(game.frame() + 1) + " down 270 700");
    game.send(std::to_string(game.frame() + 2) + " up 270 700");
    return game.step(2);
  };
  d = tap();  // starts play
  int standingOn = 0;
  long tapAt = game.frame() + 20;  // the start block stands still: a first hop in its own time
  while (game.frame() < 20000) {
    const Json& ui = *component(d, "GameController", "UIManager");
    if (ui["gameState"] != "PLAYING") break;
    // Far enough to tell: a run that gets here would go on a good while yet.
    if ((*component(d, "GameController", "ScoreManager"))["currentScore"] >= kEnough) break;
    const bool inAir = (*component(d, "GameController", "GameManager"))["inAir"];
    if (!inAir && tapAt < 0) {
      // Landed: judged from this picture.
      const Json& ball = *component(d, "Ball", "Rigidbody2D");
      const double bx = ball["position"][0];
      const auto under = blockUnder(d, bx);
      const auto next = under ? block(d, under->index + 1) : std::nullopt;
      if (!under || !next) break;
      standingOn = under->index;
      int wait = 0;
      while (wait < 90 && reachFromRest(bx, next->y - (under->y - sunkAfter(wait, blockDrag))) - next->x > 0.12) ++wait;
      tapAt = game.frame() + std::max(kReaction, wait) + error(rng);
    }
    if (tapAt >= 0 && game.frame() + 1 >= tapAt) {
      if (std::getenv("BOUNCE_BOT_TRACE")) {
        const Json& b = *component(d, "Ball", "Rigidbody2D");
        std::printf("seed %u frame %ld on %d tap: ball (%.3f, %.3f) vy %.3f\n", seed, game.frame(), standingOn,
                    b["position"][0].get<double>(), b["position"][1].get<double>(), b["velocity"][1].get<double>());
      }
      d = tap();
      tapAt = -1;
      // It sees the ball leave before it looks for the next landing.
      for (int i = 0; i < 30 && !(*component(d, "GameController", "GameManager"))["inAir"]; ++i) d = game.step(1);
      continue;
    }
    d = game.step(1);
  }
  if (std::getenv("BOUNCE_BOT_TRACE")) {
    const Json& b = *component(d, "Ball", "Rigidbody2D");
    std::printf("seed %u frame %ld over: ball (%.3f, %.3f)\n", seed, game.frame(), b["position"][0].get<double>(),
                b["position"][1].get<double>());
    for (const auto& o : d["objects"])
      if (o["components"].contains("Obstacle"))
        std::printf("  block %d at (%.3f, %.3f)\n", o["components"]["Obstacle"]["index"].get<int>(),
                    o["position"][0].get<double>(), o["position"][1].get<double>());
  }
  return (*component(d, "GameController", "ScoreManager"))["currentScore"];
}

}  // namespace

// The block's linear drag, as the scene has it: a person has learned how a block sinks.
constexpr double kBlockDrag = 6;

// Taught the rule, a person with a person's reaction and timing keeps going: over ten seeds
// the median run scores at least 15 (runs are stopped at 40).
TEST(BounceBot, APersonsTimingScoresAMedianOfFifteenOrMore) {
  const fs::path data = fs::temp_directory_path() / ("mimicat-bounce-person-" + std::to_string(::getpid()));
  std::vector<int> scores;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    fs::remove_all(data);
    scores.push_back(playAsAPerson(seed, data, kBlockDrag));
  }
  fs::remove_all(data);
  std::string line;
  for (int s : scores) line += std::to_string(s) + " ";
  std::sort(scores.begin(), scores.end());
  const double median = (scores[4] + scores[5]) / 2.0;
  std::printf("bounce as a person: %s(median %.1f)\n", line.c_str(), median);
  RecordProperty("median", std::to_string(median));
  EXPECT_GE(median, 15) << line;
}

// The first run teaches the rule: a hint at the first landing, gone once the player has hopped
// on in time, and stored, so the next visit plays without it. The gauge on the landed block
// drains as it sinks.
TEST(BounceBot, TheFirstRunTeachesTheRuleOnce) {
  const fs::path data = fs::temp_directory_path() / ("mimicat-bounce-hint-" + std::to_string(::getpid()));
  fs::remove_all(data);
  auto visit = [&](bool firstTime) {
    SCOPED_TRACE(firstTime ? "first visit" : "second visit");
    testsupport::ControlledGame game({"--scene", "Bounce", "--data-dir", data.string(), "--seed", "3"});
    Json d = game.step(30);
    auto tap = [&] {
      game.send(std::to_string(game.frame() + 1) + " down 270 700");
      game.send(std::to_string(game.frame() + 2) + " up 270 700");
      return game.step(2);
    };
    auto landed = [&] {
      for (int i = 0; i < 120 && (*component(d, "GameController", "GameManager"))["inAir"]; ++i) d = game.step(1);
      return !(*component(d, "GameController", "GameManager"))["inAir"];
    };
    auto hintShown = [&] { return find(d, "HUD/Gameplay/Hint")->at("active").get<bool>(); };
    d = tap();  // play
    d = game.step(10);
    EXPECT_FALSE(hintShown()) << "nothing to learn on the start block";
    d = tap();
    ASSERT_TRUE(landed());
    d = game.step(1);
    EXPECT_EQ(hintShown(), firstTime);
    const Json* gauge = find(d, "Gauge");
    ASSERT_TRUE(gauge && (*gauge)["active"].get<bool>()) << "the landed block shows its time";
    const double left = (*component(d, "Coach", "HopCoach"))["timeLeft"];
    d = game.step(8);
    EXPECT_LT((*component(d, "Coach", "HopCoach"))["timeLeft"].get<double>(), left) << "and it drains";
    d = tap();
    ASSERT_TRUE(landed()) << "hopped on in time";
    d = game.step(1);
    ASSERT_EQ((*component(d, "GameController", "UIManager"))["gameState"], "PLAYING");
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(d["settings"].value("hopLearned", 0), 1);
  };
  visit(true);
  visit(false);
  fs::remove_all(data);
}
