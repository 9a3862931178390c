// Cameras: world to window pixels and back, rays, viewports, and leaving the view.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"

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

TEST_F(CameraTest, AKeptViewFollowsTheCameraItsSettingsAndTheScreen) {
  load(R"({"type": "Camera", "orthographicSize": 9.6})");
  Camera* cam = Camera::main();
  expectVec(cam->WorldToScreenPoint({1, 2, 0}), {320, 380, 10});
  cam->transform().localPosition.x = 1;  // moved by a plain write
  expectVec(cam->WorldToScreenPoint({1, 2, 0}), {270, 380, 10});
  cam->orthographicSize = 4.8f;
  expectVec(cam->WorldToScreenPoint({1, 2, 0}), {270, 280, 10});
  cam->rect = {0.5f, 0, 0.5f, 1};
  EXPECT_FLOAT_EQ(cam->pixelRect().x, 270);
  expectVec(cam->WorldToScreenPoint({1, 0, 0}), {405, 480, 10});
  engine.setScreenSize({1080, 1920});
  EXPECT_FLOAT_EQ(cam->pixelRect().w, 540);
  expectVec(cam->WorldToScreenPoint({1, 0, 0}), {810, 960, 10});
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

namespace {

// A camera and a canvas made for 9:16 keep that picture on any window: the camera's viewport
// and the canvas's layout are the same centred rectangle, with bands outside it.
TEST(PictureShapeTest, CameraAndCanvasShareTheCentredPicture) {
  registerEngineComponents();
  struct Case {
    Vec2 screen;
    Rect picture;
  };
  const Case cases[] = {{{540, 960}, {0, 0, 540, 960}},
                        {{1080, 2340}, {0, 210, 1080, 1920}},
                        {{1440, 1920}, {180, 0, 1080, 1920}},
                        {{960, 540}, {328.125f, 0, 303.75f, 540}},
                        {{300, 300}, {65.625f, 0, 168.75f, 300}}};
  for (const Case& c : cases) {
    Engine engine;
    engine.setScreenSize(c.screen);
    engine.loadSceneFromText("T", R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [
          {"type": "Camera", "orthographicSize": 8, "keepShape": [9, 16]}]},
        {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
          {"name": "TopLeft", "components": [{"type": "RectTransform", "anchor": [0, 0], "pivot": [0, 0], "size": [54, 96]}]}]}]})",
                             "t.json");
    const Rect view = Camera::main()->pixelRect();
    Rect corner;
    ASSERT_TRUE(ui::rectOf(engine.FindPath("HUD/TopLeft"), corner));
    const std::string at = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y);
    EXPECT_NEAR(view.x, c.picture.x, 0.01) << at;
    EXPECT_NEAR(view.y, c.picture.y, 0.01) << at;
    EXPECT_NEAR(view.w, c.picture.w, 0.01) << at;
    EXPECT_NEAR(view.h, c.picture.h, 0.01) << at;
    // The UI's top left corner is the picture's, a tenth of its width wide.
    EXPECT_NEAR(corner.x, c.picture.x, 0.01) << at;
    EXPECT_NEAR(corner.y, c.picture.y, 0.01) << at;
    EXPECT_NEAR(corner.w, c.picture.w / 10, 0.01) << at;
    // The world's origin is the picture's centre.
    const Vec3 mid = Camera::main()->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(mid.x, c.picture.center().x, 0.01) << at;
    EXPECT_NEAR(mid.y, c.picture.center().y, 0.01) << at;
  }
}

}  // namespace
