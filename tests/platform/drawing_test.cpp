// Drawing scenes: cameras into their viewports with bands outside, trails, material colours.
#include <unistd.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"
#include "tests/platform/FrameImage.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

struct Rgba {
  int r, g, b;
};

constexpr int kSide = 64;
constexpr float kDt = 0.1f;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("drawing_test_" + std::to_string(::getpid()) +
                                       "_" + info->name());
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "sprites");
    std::ofstream(dir / "sprites" / "white.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='#fff'/></svg>";
    registerEngineComponents();
    log().clear();
    engine = std::make_unique<Engine>(dir);
    engine->setScreenSize({kSide, kSide});
    std::string error;
    device = RenderDevice::createHeadless(kSide, kSide, error);
    ASSERT_TRUE(device) << error;
  }
  void TearDown() override {
    device.reset();
    engine.reset();
    fs::remove_all(dir);
  }

  void load(const std::string& objects) {
    engine->loadSceneFromText("T", R"({"objects": [)" + objects + "]}", "t.json");
  }

  // Draws the scene and reads the frame back.
  void draw() {
    drawScene(*engine, *device);
    device->endFrame();
    std::string error;
    ASSERT_TRUE(image.load(*device, (dir / "frame.png").string(), error)) << error;
  }

  Rgba pixel(int x, int y) const {
    const auto p = image.at(x, y);
    return {p[0], p[1], p[2]};
  }

  void expectPixel(int x, int y, Rgba want, const std::string& what, int tol = 3) const {
    SCOPED_TRACE(what + " at " + std::to_string(x) + "," + std::to_string(y));
    const Rgba got = pixel(x, y);
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
  }

  fs::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<RenderDevice> device;
  testsupport::FrameImage image;
};

// A black camera over the whole window looking at a trail along y = 0.
const char* kTrailScene = R"(
  {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 4, "backgroundColor": [0, 0, 0]}]},
  {"name": "Paint", "components": [{"type": "Material", "color": [1, 0, 0]}]},
  {"name": "Ball", "position": [-4, 0, 0],
   "components": [{"type": "TrailRenderer", "time": 1, "minVertexDistance": 0.5, "startWidth": 2, "endWidth": 2,
                   "material": "Paint"}]})";

}  // namespace

TEST_F(DrawingTest, CamerasDrawInDepthOrderIntoTheirViewportsWithBandsOutside) {
  // Inset, created first but deeper, sits on Wide, which covers the left three quarters;
  // the right quarter is nobody's and shows the main camera's band colour.
  load(R"(
    {"name": "Inset", "position": [100, 0, -10], "components": [{"type": "Camera", "depth": 1,
      "rect": [0.25, 0.25, 0.5, 0.5], "backgroundColor": [0, 1, 0]}]},
    {"name": "Wide", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera",
      "orthographicSize": 1, "rect": [0, 0, 0.75, 1], "backgroundColor": [1, 0, 1], "letterboxColor": [0, 0, 1]}]},
    {"name": "Tint", "components": [{"type": "Material", "color": [1, 1, 0]}]},
    {"name": "Floor", "components": [{"type": "SpriteRenderer", "sprite": "white.svg", "size": [4, 4],
      "material": "Tint"}]},
    {"name": "Tilted", "rotation": [0, 0, 10], "components": [{"type": "SpriteRenderer", "sprite": "white.svg",
      "size": [4, 4], "material": "Tint"}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  const Rgba yellow{255, 255, 0}, green{0, 255, 0}, blue{0, 0, 255};
  expectPixel(4, 32, yellow, "the wide camera's sprite, tinted by its material");
  expectPixel(32, 4, yellow, "the wide camera above the inset");
  expectPixel(32, 32, green, "the inset over the wide camera");
  expectPixel(47, 56, yellow, "the wide camera's last column");
  // The sprites reach past the wide camera's viewport, upright and tilted (drawn as triangles):
  // the clip keeps them out of the band.
  expectPixel(48, 56, blue, "the band's first column");
  expectPixel(60, 2, blue, "band");
  expectPixel(60, 62, blue, "band");

  // The same frame after the sprite's material changes colour.
  engine->FindPath("Tint")->GetComponent<Material>()->color = {0, 1, 1, 1};
  ASSERT_NO_FATAL_FAILURE(draw());
  expectPixel(4, 32, {0, 255, 255}, "the new tint");
}

TEST_F(DrawingTest, TrailRecordsByDistanceAgesOutAndClears) {
  load(kTrailScene);
  GameObject* ball = engine->FindPath("Ball");
  auto* trail = ball->GetComponent<TrailRenderer>();
  engine->frame(kDt);
  EXPECT_EQ(trail->positionCount(), 1) << "the first point is where it starts";
  // 0.2 a frame: a point once it is more than 0.5 from the last one, every third frame.
  for (int i = 0; i < 6; ++i) {
    ball->transform.localPosition.x += 0.2f;
    engine->frame(kDt);
  }
  EXPECT_EQ(trail->positionCount(), 3);
  EXPECT_NEAR(trail->points().back().position.x, -2.8f, 1e-4);
  // Standing still, the points age out after a second; only where it stands stays.
  for (int i = 0; i < 11; ++i) engine->frame(kDt);
  EXPECT_EQ(trail->positionCount(), 1);
  EXPECT_NEAR(trail->points().front().position.x, -2.8f, 1e-4);

  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
  engine->frame(kDt);
  ball->transform.localPosition.x += 1;
  engine->frame(kDt);
  EXPECT_EQ(trail->positionCount(), 2);

  // A jump further than the teleport distance in one frame starts afresh where it lands.
  ball->transform.localPosition.x += 20;
  engine->frame(kDt);
  ASSERT_EQ(trail->positionCount(), 1);
  EXPECT_NEAR(trail->points().front().position.x, ball->transform.position().x, 1e-4);

  // Not emitting: no new points; disabled: nothing kept.
  trail->emitting = false;
  ball->transform.localPosition.x += 1;
  engine->frame(kDt);
  EXPECT_EQ(trail->positionCount(), 1);
  trail->setEnabled(false);
  EXPECT_EQ(trail->positionCount(), 0);
  ball->transform.localPosition.x += 1;
  engine->frame(kDt);
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(DrawingTest, TrailIsARibbonInItsMaterialColourFadingWithAge) {
  load(kTrailScene);
  GameObject* ball = engine->FindPath("Ball");
  // Across the view from x = -4 to x = 4 over 0.8 s: 64 pixels show 8 units, 8 pixels a unit.
  engine->frame(kDt);
  for (int i = 0; i < 8; ++i) {
    ball->transform.localPosition.x += 1;
    engine->frame(kDt);
  }
  ASSERT_NO_FATAL_FAILURE(draw());
  // Red at the head, fading towards the tail; the ribbon is 2 units (16 pixels) wide.
  const Rgba head = pixel(60, 32), middle = pixel(32, 32), tail = pixel(6, 32);
  EXPECT_GT(head.r, 200);
  EXPECT_EQ(head.g, 0);
  EXPECT_GT(head.r, middle.r + 40);
  EXPECT_GT(middle.r, tail.r + 40);
  expectPixel(32, 32 - 6, middle, "inside the width");
  expectPixel(32, 32 - 10, {0, 0, 0}, "outside the width");

  // Game code recolours the trail through its material.
  engine->FindPath("Paint")->GetComponent<Material>()->color = {0, 1, 0, 1};
  ASSERT_NO_FATAL_FAILURE(draw());
  EXPECT_GT(pixel(60, 32).g, 200);
  EXPECT_EQ(pixel(60, 32).r, 0);

  // Disabled, it is not drawn.
  ball->GetComponent<TrailRenderer>()->setEnabled(false);
  ASSERT_NO_FATAL_FAILURE(draw());
  expectPixel(60, 32, {0, 0, 0}, "disabled");
}

TEST_F(DrawingTest, MaterialTextureOffsetScrollsTheSpriteAndWraps) {
  std::ofstream(dir / "sprites" / "quarters.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 2'><rect width='1' height='1' fill='#f00'/>"
         "<rect x='1' width='1' height='1' fill='#00f'/><rect y='1' width='1' height='1' fill='#0f0'/>"
         "<rect x='1' y='1' width='1' height='1' fill='#fff'/></svg>";
  load(R"(
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 4}]},
    {"name": "Scroll", "components": [{"type": "Material", "mainTextureOffset": [0.25, 0.25]}]},
    {"name": "Back", "components": [{"type": "SpriteRenderer", "sprite": "quarters.svg", "size": [8, 8],
      "material": "Scroll"}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  // The picture moves a quarter left and a quarter down; what leaves one edge comes back at the
  // other, so its bottom row shows along the top and its left column down the right.
  struct Case {
    int x, y;
    Rgba want;
    const char* what;
  } cases[] = {
      {6, 6, {0, 255, 0}, "bottom left quarter, wrapped to the top"},
      {32, 6, {255, 255, 255}, "bottom right quarter, wrapped to the top"},
      {6, 32, {255, 0, 0}, "top left quarter"},
      {32, 32, {0, 0, 255}, "top right quarter"},
      {58, 58, {0, 255, 0}, "bottom left quarter, wrapped to the right"},
  };
  for (const Case& c : cases) expectPixel(c.x, c.y, c.want, c.what);
}

TEST_F(DrawingTest, AHeldSpriteIsDrawnOverTheUiAndOthersUnderIt) {
  // A 64x64 window with a 540x960 canvas: the red panel covers the middle of the window.
  load(R"(
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographicSize": 4, "backgroundColor": [0, 0, 0]}]},
    {"name": "Held", "position": [-2, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "white.svg",
      "size": [2, 2], "overUi": true}]},
    {"name": "Behind", "position": [2, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "white.svg",
      "size": [2, 2], "sortingOrder": 50}]},
    {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"type": "RectTransform", "anchor": [0.5, 0.5], "pivot": [0.5, 0.5],
        "size": [540, 300]}, {"type": "Image", "sprite": "", "color": [1, 0, 0, 1]}]}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  expectPixel(16, 32, {255, 255, 255}, "the held sprite over the panel");
  expectPixel(48, 32, {255, 0, 0}, "the panel over a sprite of any sorting order");
}

// A control the engine does not know: it draws itself through the painter it is handed.
class Swatch : public Graphic {
 public:
  Color color;
  static void describe(Describe<Swatch>& d) { d.field("color", &Swatch::color); }
  void draw(Painter& p, const Place& at) const override {
    p.draw(at.rect, nullptr, {color.r, color.g, color.b, color.a * at.alpha});
  }
};

TEST_F(DrawingTest, ANewKindOfControlDrawsItselfInItsCanvasesOrder) {
  registry().add<Swatch>("Swatch");
  // The canvas made first sorts above the other, whose group fades its swatch to half.
  load(R"(
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographicSize": 4, "backgroundColor": [0, 0, 0]}]},
    {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 1}], "children": [
      {"name": "Left", "components": [{"type": "RectTransform", "anchor": [0, 0.5], "pivot": [0, 0.5],
        "size": [270, 960]}, {"type": "Swatch", "color": [0, 1, 0, 1]}]}]},
    {"name": "Under", "components": [{"type": "Canvas"}, {"type": "CanvasGroup", "alpha": 0.5}], "children": [
      {"name": "All", "components": [{"type": "RectTransform", "size": [540, 960]},
        {"type": "Swatch", "color": [1, 0, 0, 1]}]}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  expectPixel(16, 32, {0, 255, 0}, "the higher canvas over the lower");
  expectPixel(48, 32, {128, 0, 0}, "the lower canvas, faded by its group");
}

TEST_F(DrawingTest, AnUnchangedFrameIsNotDrawnAgain) {
  load(R"(
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographicSize": 4, "backgroundColor": [0, 0, 0]}]},
    {"name": "Box", "components": [{"type": "SpriteRenderer", "sprite": "white.svg", "size": [2, 2]}]},
    {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "components": [{"type": "RectTransform", "anchor": [0, 0], "pivot": [0, 0],
        "size": [540, 100]}, {"type": "Image", "sprite": "", "color": [0, 0, 1, 1], "fillMethod": 1,
        "fillAmount": 0.5}]}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  const auto drawn = device->drawnFrames();
  ASSERT_NO_FATAL_FAILURE(draw());
  EXPECT_EQ(device->drawnFrames(), drawn) << "the same picture again";
  expectPixel(32, 32, {255, 255, 255}, "the last picture is still there");
  // A bar that drains by less than a pixel looks the same; a whole pixel is a new picture.
  auto* bar = engine->FindPath("HUD/Bar")->GetComponent<Image>();
  bar->fillAmount = 0.5f - 0.2f / 540;
  ASSERT_NO_FATAL_FAILURE(draw());
  EXPECT_EQ(device->drawnFrames(), drawn);
  bar->fillAmount = 0.25f;
  ASSERT_NO_FATAL_FAILURE(draw());
  EXPECT_EQ(device->drawnFrames(), drawn + 1);
  engine->FindPath("Box")->transform.setPosition({1, 0, 0});
  ASSERT_NO_FATAL_FAILURE(draw());
  EXPECT_EQ(device->drawnFrames(), drawn + 2);
  expectPixel(40, 32, {255, 255, 255}, "the moved box");
  expectPixel(26, 32, {0, 0, 0}, "where it was");
}

TEST_F(DrawingTest, TurnedSpritesAreSampledSmoothly) {
  // A white square inside a clear margin, turned 30 degrees: its edges blend into the black
  // background instead of stepping from white to black.
  std::ofstream(dir / "sprites" / "inset.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect x='1' y='1' width='8' height='8' "
         "fill='#fff'/></svg>";
  load(R"(
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographicSize": 4, "backgroundColor": [0, 0, 0]}]},
    {"name": "Turned", "rotation": [0, 0, 30], "components": [{"type": "SpriteRenderer", "sprite": "inset.svg",
      "size": [5, 5]}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  int blended = 0, white = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int v = pixel(x, y).r;
      blended += v > 40 && v < 215;
      white += v >= 215;
    }
  EXPECT_GT(white, 600) << "the square is drawn";
  EXPECT_GT(blended, 60) << "its edges are smooth";
}

TEST_F(DrawingTest, ALightAddsItsGlowOnWhatIsBelowAndIsOutWhenOff) {
  // A flat white "glow" makes the sums exact: each channel gains colour x intensity.
  load(R"(
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 4, "backgroundColor": [0.25, 0.25, 0.25]}]},
    {"name": "Card", "position": [1, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "white.svg",
      "size": [2, 2], "color": [0, 0, 1]}]},
    {"name": "Lamp", "position": [-1, 0, 0], "components": [{"type": "Light", "sprite": "white.svg",
      "color": [1, 0, 0], "intensity": 0.5, "range": 1.5}]})");
  ASSERT_NO_FATAL_FAILURE(draw());
  // 8 pixels a unit: the glow spans x 12..36, the card 32..48.
  expectPixel(20, 32, {64 + 128, 64, 64}, "the glow on the background", 4);
  expectPixel(34, 32, {128, 0, 255}, "the glow on the card: brighter, never darker", 4);
  expectPixel(44, 32, {0, 0, 255}, "the card beyond the glow");
  expectPixel(6, 32, {64, 64, 64}, "the background beyond the glow");

  auto* light = engine->FindPath("Lamp")->GetComponent<Light>();
  light->intensity = 3;  // full strength, and a wider reach (1.5 times)
  ASSERT_NO_FATAL_FAILURE(draw());
  expectPixel(20, 32, {255, 64, 64}, "full strength", 4);
  expectPixel(8, 32, {255, 64, 64}, "the wider glow", 4);

  light->setEnabled(false);
  ASSERT_NO_FATAL_FAILURE(draw());
  expectPixel(20, 32, {64, 64, 64}, "switched off");
}
