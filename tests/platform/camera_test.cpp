// Cameras: world to window pixels and back, rays, viewports, and leaving the view.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "platform/render/SpriteRenderer.h"

using namespace eng;

namespace {

int g_invisible = 0, g_visible = 0;

class Watcher : public Component {
 public:
  static void describe(Describe<Watcher>&) {}
  void OnBecameVisible() override { ++g_visible; }
  void OnBecameInvisible() override { ++g_invisible; }
};

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    registry().add<Watcher>("Watcher");
    engine.setScreenSize({540, 960});
  }
  void load(const std::string& cam) {
    engine.loadSceneFromText("T", R"({"objects": [{"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
        "components": [)" + cam + R"(]},
        {"name": "Box", "components": [{"type": "SpriteRenderer", "size": [1, 1]}, {"type": "Watcher"}]}]})",
                              "t.json");
  }
  Engine engine;
};

void expectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST_F(CameraTest, OrthographicMapsWorldToPixelsAndBack) {
  load(R"({"type": "Camera", "orthographicSize": 9.6})");
  const Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // 960 pixels show 19.2 units: 50 pixels a unit, y up in the world and down on screen.
  expectVec(cam->WorldToScreenPoint({0, 0, 0}), {270, 480, 10});
  expectVec(cam->WorldToScreenPoint({1, 2, 0}), {320, 380, 10});
  expectVec(cam->ScreenToWorldPoint({320, 380, 10}), {1, 2, 0});
  const Ray r = cam->ScreenPointToRay({320, 380});
  expectVec(r.direction, {0, 0, 1});
  EXPECT_NEAR(r.origin.x, 1, 1e-3);
}

TEST_F(CameraTest, PerspectiveAndViewportRect) {
  load(R"({"type": "Camera", "orthographic": false, "fieldOfView": 90, "rect": [0.5, 0, 0.5, 1]})");
  const Camera* cam = Camera::main();
  // The right half of the window; its centre looks straight ahead.
  const Rect px = cam->pixelRect();
  EXPECT_FLOAT_EQ(px.x, 270);
  EXPECT_FLOAT_EQ(px.w, 270);
  expectVec(cam->WorldToScreenPoint({0, 0, 0}), {405, 480, 10});
  // With a 90 degree view, a point at depth 10 and height 10 is on the top edge.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 10, 0}).y, 0, 1e-2);
  expectVec(cam->ScreenToWorldPoint({405, 0, 10}), {0, 10, 0}, 1e-2f);
  const Ray r = cam->ScreenPointToRay({405, 480});
  expectVec(r.direction, {0, 0, 1});
}

TEST_F(CameraTest, LeavingTheViewIsReportedOnce) {
  load(R"({"type": "Camera", "orthographicSize": 5})");
  g_visible = g_invisible = 0;
  GameObject* box = engine.FindPath("Box");
  VisibilitySystem visibility;
  visibility.lateUpdate(engine);
  EXPECT_EQ(g_visible, 1);
  box->transform.localPosition = {20, 0, 0};
  visibility.lateUpdate(engine);
  visibility.lateUpdate(engine);
  EXPECT_EQ(g_invisible, 1);
  box->transform.localPosition = {0, 0, 0};
  visibility.lateUpdate(engine);
  EXPECT_EQ(g_visible, 2);
}

TEST_F(CameraTest, AnObjectIsSeenWhileAnyCameraSeesAnyOfItsRenderers) {
  // Two cameras side by side, 100 units apart; each shows x within 1.4 of its own.
  engine.loadSceneFromText("T", R"({"objects": [
      {"name": "Left", "position": [0, 0, -10], "components": [{"type": "Camera", "rect": [0, 0, 0.5, 1]}]},
      {"name": "Right", "position": [100, 0, -10], "components": [{"type": "Camera", "rect": [0.5, 0, 0.5, 1]}]},
      {"name": "Ball", "components": [{"type": "SpriteRenderer"}, {"type": "TrailRenderer", "time": 1},
                                      {"type": "Watcher"}]}]})",
                           "t.json");
  g_visible = g_invisible = 0;
  GameObject* ball = engine.FindPath("Ball");
  VisibilitySystem visibility;
  auto step = [&] {
    engine.frame(0.1f);
    visibility.lateUpdate(engine);
  };
  step();
  EXPECT_EQ(g_visible, 1);
  // Into the other camera's view: still seen.
  ball->transform.localPosition = {100, 0, 0};
  step();
  // Out of both views while its trail is still in one: still seen, once per object.
  for (int i = 0; i < 3; ++i) {
    ball->transform.localPosition.x += 1;
    step();
  }
  EXPECT_EQ(g_invisible, 0);
  EXPECT_EQ(g_visible, 1);
  // The trail ages out behind it.
  for (int i = 0; i < 15; ++i) step();
  EXPECT_EQ(g_invisible, 1);
  EXPECT_EQ(g_visible, 1);
}
