// The cat of the shipped jumper scenes on the shipped platform tiles: running along a row of
// tiles it never snags on a seam between two, and jumping against a stack of them it rises as
// high as in the open.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "jumper/JumperComponents.h"
#include "jumper/Player.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/standard/Standard.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;

namespace {

constexpr float kStep = 0.02f;  // one frame of this length is one physics step

class FootingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pet::testing::freshLaunch();
    jumper::registerJumperComponents();
    installStandardSystems(engine);
  }
  /// The running game with its own level and darkness taken away, and a floor of tiles along y 0
  /// from x -4 to 80, with stacks on it: the cat stands on the floor at `x`.
  void load(float x, const std::vector<std::pair<int, int>>& stacks = {}) {
    engine.loadSceneNow("Game_Horizontal");
    for (const char* gone : {"Start", "Level", "Darkness"}) engine.Destroy(engine.FindPath(gone));
    engine.frame(kStep);
    for (int tx = -4; tx <= 80; ++tx) tile(tx, 0);
    for (const auto& [tx, height] : stacks)
      for (int ty = 1; ty <= height; ++ty) tile(tx, ty);
    cat = engine.FindPath("Player");
    body = cat->GetComponent<Rigidbody2D>();
    cat->transform.setPosition({x, 1.2f, 0});
    frames(20);
  }
  void tile(int x, int y) {
    engine.Instantiate(engine.LoadTemplate("HorizontalPlatform"), Vec3(static_cast<float>(x), static_cast<float>(y), -5),
                       Quat(1, 0, 0, 0));
  }
  void key(const std::string& k, bool down) {
    queueInput(engine, {down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, k});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kStep);
  }
  Vec2 at() const { return body->position(); }

  Engine engine{MIMICAT_ASSET_DIR};
  GameObject* cat = nullptr;
  Rigidbody2D* body = nullptr;
};

TEST_F(FootingTest, RunningAlongARowOfTilesNeverStopsAtASeam) {
  // Starting points a twentieth of a tile apart meet the seams at every offset a run can.
  for (int i = 0; i < 20; ++i) {
    const float x0 = 0.05f * static_cast<float>(i);
    load(x0);
    key("D", true);
    frames(2);
    int stopped = 0;
    for (int f = 0; f < 200 && at().x < 70; ++f) {
      frames(1);
      if (body->velocity.x < 11.9f) ++stopped;
    }
    EXPECT_EQ(stopped, 0) << "from x " << x0 << ", stopped at " << at().x;
    EXPECT_GT(at().x, 40) << "from x " << x0;
    key("D", false);
  }
}

TEST_F(FootingTest, ARunningJumpIntoAStacksFaceSlidesBackDownToTheFloor) {
  // Run-ups of every length up to the stack meet its face at every height of the jump.
  for (int runUp = 0; runUp < 30; ++runUp)
    for (int i = 0; i < 5; ++i) {
      const float x0 = 0.2f * static_cast<float>(i);
      load(x0, {{10, 8}});
      key("D", true);
      frames(runUp);
      key("Space", true);
      frames(1);
      key("Space", false);
      frames(70);  // still pushing on the face
      EXPECT_LT(at().y, 1.0f) << "caught on the face at " << at().y << ", from x " << x0 << " after " << runUp;
      key("D", false);
      frames(1);
    }
}

}  // namespace
