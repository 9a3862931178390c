// Cameras: world to window pixels and back, rays, viewports, and leaving the view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// The visibility pass asks each camera's Sight, which skips the projection where it can: it must
// answer as the projection does, most of all at the viewport's edges and under views it cannot
// reduce to world bounds.
TEST_F(CameraTest, ASightAnswersAsTheProjectionDoesAtEveryEdge) {
  struct View {
    const char* camera;
    Vec3 position, turn;  // turn: Euler degrees
  };
  const View views[] = {
      {R"({"type": "Camera", "orthographicSize": 5})", {0, 0, -10}, {0, 0, 0}},
      {R"({"type": "Camera", "orthographicSize": 7.5})", {2003.7f, -911.3f, -10}, {0, 0, 0}},
      {R"({"type": "Camera", "orthographicSize": 5, "rect": [0.1, 0.2, 0.5, 0.6], "keepShape": [1, 1]})",
       {1.3f, 2.1f, -10}, {0, 0, 0}},
      {R"({"type": "Camera", "orthographicSize": 5})", {0, 0, -10}, {0, 0, 30}},   // turned in the picture
      {R"({"type": "Camera", "orthographicSize": 5})", {0, 0, -10}, {0, 180, 0}},  // looking back
      {R"({"type": "Camera", "orthographicSize": 5})", {0, 0, -10}, {20, 0, 0}},   // tilted
      {R"({"type": "Camera", "orthographicSize": 5, "orthographic": false})", {0, 0, -10}, {0, 0, 0}},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.camera);
    load(view.camera);
    Camera* cam = Camera::main();
    cam->transform().setPosition(view.position);
    cam->transform().setLocalEulerAngles(view.turn);
    const Camera::Sight sight(*cam);
    const Rect r = cam->pixelRect();
    const float depth = -view.position.z;  // the boxes' plane, z = 0, as the camera sees it unturned
    int seen = 0, unseen = 0, flips = 0;
    auto check = [&](const Vec3* points, int count) {
      const bool exact = sight.seesExactly(points, count);
      ASSERT_EQ(sight.sees(points, count), exact)
          << points[0].x << ", " << points[0].y << ", " << points[0].z << " of " << count;
      (exact ? seen : unseen) += 1;
    };
    // Across each edge: the box's inner side from well outside, through touching, to well inside.
    const Vec2 mid{r.x + r.w / 2, r.y + r.h / 2};
    const Vec2 edges[4] = {{r.x, mid.y}, {r.x + r.w, mid.y}, {mid.x, r.y}, {mid.x, r.y + r.h}};
    for (const Vec2 edge : edges) {
      const Vec3 at = cam->ScreenToWorldPoint({edge.x, edge.y, depth});
      const Vec3 inward = glm::normalize(cam->ScreenToWorldPoint({mid.x, mid.y, depth}) - at);
      for (const float degrees : {0.f, 30.f}) {
        const Quat spin = glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1));
        Vec3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (Vec3& p : square) p = spin * (p - Vec3(0.5f, 0.5f, 0));
        // How far the square reaches inwards from its centre: its innermost corner is placed.
        float reach = -1e30f;
        for (const Vec3& p : square) reach = std::max(reach, glm::dot(p, inward));
        auto place = [&](Vec3 centre) {
          Vec3 pts[4];
          for (int i = 0; i < 4; ++i) pts[i] = centre + square[i];
          check(pts, 4);
        };
        for (int k = -300; k <= 300; ++k) place(at + inward * (static_cast<float>(k) * 1e-3f - reach));
        for (const float far : {-50.f, -2.f, 2.f, 50.f}) place(at + inward * (far - reach));
        // Float by float around touching, along the axis the edge crosses.
        const bool acrossX = std::abs(inward.x) > std::abs(inward.y);
        Vec3 c = at + inward * (-reach);
        float& moved = acrossX ? c.x : c.y;
        for (int k = 0; k < 256; ++k) moved = std::nextafter(moved, -1e30f);
        bool last = false;
        for (int k = 0; k < 512; ++k) {
          Vec3 pts[4];
          for (int i = 0; i < 4; ++i) pts[i] = c + square[i];
          const bool now = sight.seesExactly(pts, 4);
          flips += k > 0 && now != last;
          last = now;
          place(c);
          moved = std::nextafter(moved, 1e30f);
        }
      }
    }
    // In front, across the camera's plane and behind it; and a box standing across the plane.
    const Vec3 centre = cam->ScreenToWorldPoint({mid.x, mid.y, depth});
    for (const float z : {0.f, -9.999f, std::nextafter(-10.f, 0.f), -10.f, std::nextafter(-10.f, -20.f), -30.f}) {
      Vec3 pts[4] = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
      for (Vec3& p : pts) p += Vec3(centre.x, centre.y, 0);
      check(pts, 4);
    }
    Vec3 box[8];
    for (int i = 0; i < 8; ++i) box[i] = centre + Vec3(i & 1 ? 1 : 0, i & 2 ? 1 : 0, i & 4 ? -30 : -12);
    check(box, 8);
    // Not finite: decided by the projection.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec3 odd : {Vec3(inf, 0, 0), Vec3(-inf, 0, 0), Vec3(nan, 0, 0), Vec3(0, inf, 0), Vec3(0, 0, -inf)}) {
      Vec3 pts[2] = {centre, odd};
      check(pts, 2);
    }
    EXPECT_GT(seen, 0);
    EXPECT_GT(unseen, 0);
    EXPECT_GT(flips, 0) << "the float sweep never crossed an edge";
  }
}
