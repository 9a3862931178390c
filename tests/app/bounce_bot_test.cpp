// A bot plays the bounce game through --control as a person would: it reads each frame's dump,
// judges from where the ball stands where a hop would land, and taps when that is on the next
// block. A player who times the taps so can hop on without end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/app/ControlledGame.h"
#include "tests/bounce/HopAim.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace bouncetest;

namespace {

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
