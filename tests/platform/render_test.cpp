// Headless drawing surface: blending, SVG rasterising and its errors, text, screenshots.
#include <unistd.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/RenderDevice.h"
#include "tests/platform/FrameImage.h"

namespace fs = std::filesystem;

namespace {

// Channel values from 0 to 255, kept as int so that differences can be negative.
struct Rgba {
  int r, g, b, a;
};

// Gives every test a 64x64 headless device, a folder of its own and an empty log. Tests draw a
// frame, end it, call snapshot() and then read pixels.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running side by side out of each other's
    // files.
    dir = fs::temp_directory_path() / ("render_test_" + std::to_string(::getpid()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    std::string error;
    device = eng::RenderDevice::createHeadless(64, 64, error);
    ASSERT_TRUE(device) << error;
    // Cleared after the device is made, so tests that count log lines start from zero.
    eng::log().clear();
  }
  void TearDown() override {
    device.reset();
    fs::remove_all(dir);
  }

  // Saves the finished frame and reads it back as RGBA bytes.
  void snapshot() {
    // An ASSERT in here leaves only this helper. Callers wrap the call in ASSERT_NO_FATAL_FAILURE,
    // or they would go on to read an image that was not loaded.
    std::string error;
    ASSERT_TRUE(image.load(*device, (dir / "frame.png").string(), error)) << error;
    ASSERT_EQ(image.width(), 64);
    ASSERT_EQ(image.height(), 64);
  }

  // Reads the image loaded by the last snapshot(), not the device, so a frame drawn since then is
  // not seen.
  Rgba pixel(int x, int y) const {
    const auto p = image.at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }

  // The finished frame of `d`, as the bytes of the PNG it saves.
  std::string pngBytes(eng::RenderDevice& d, const char* name) const {
    std::string error;
    const std::string png = (dir / name).string();
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(d.savePNG(png, error)) << error;
    std::ifstream in(png, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string writeFile(const std::string& name, const std::string& text) const {
    const std::string path = (dir / name).string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir;
  std::unique_ptr<eng::RenderDevice> device;
  testsupport::FrameImage image;
};

// Allows two levels per channel for rounding in the blend. Tests that need exact equality compare
// PNG bytes instead.
void expectNear(Rgba got, Rgba want, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_NEAR(got.r, want.r, 2);
  EXPECT_NEAR(got.g, want.g, 2);
  EXPECT_NEAR(got.b, want.b, 2);
  EXPECT_NEAR(got.a, want.a, 2);
}

// Runs top-left, top-right, bottom-right, bottom-left. The corners handed to drawQuad follow the
// same order, or the picture would come out turned or mirrored.
const eng::Vec2 kFullUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST_F(RenderTest, HalfTransparentRectBlendsOverClearColour) {
  device->beginFrame({0, 0, 1, 1});
  device->fillRect({16, 16, 32, 32}, {1, 0, 0, 0.5f});
  device->endFrame();
  ASSERT_NO_FATAL_FAILURE(snapshot());
  // 0.5 alpha rounds to 128: 255*128/255 red over 255*127/255 blue.
  const Rgba blended{128, 0, 127, 255};
  expectNear(pixel(2, 2), {0, 0, 255, 255}, "outside");
  expectNear(pixel(20, 20), blended, "inside");
  // A quad split into two triangles that both cover the diagonal would blend twice there, giving
  // about 192 red and 63 blue, far outside the tolerance.
  expectNear(pixel(32, 32), blended, "on the quad's diagonal, blended once");
  // The rectangle starts at 16 and is 32 wide, so it covers 16 to 47 and pixel 48 belongs to the
  // background.
  expectNear(pixel(47, 47), blended, "last inside pixel");
  expectNear(pixel(48, 48), {0, 0, 255, 255}, "just past the edge");
}

TEST_F(RenderTest, EveryQuadOfAFrameIsDrawn) {
  device->beginFrame({0, 0, 0, 1});
  device->fillRect({0, 0, 8, 8}, {1, 0, 0, 1});
  device->fillRect({20, 20, 8, 8}, {0, 1, 0, 1});
  device->fillRect({40, 40, 8, 8}, {0, 0, 1, 1});
  device->endFrame();
  ASSERT_NO_FATAL_FAILURE(snapshot());
  expectNear(pixel(4, 4), {255, 0, 0, 255}, "first");
  expectNear(pixel(24, 24), {0, 255, 0, 255}, "second");
  expectNear(pixel(44, 44), {0, 0, 255, 255}, "third");
  EXPECT_TRUE(eng::log().lines().empty());
}

TEST_F(RenderTest, SvgIsRasterisedAtTheAskedSizeAndDrawn) {
  const std::string path = writeFile(
      "blue.svg",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='#0000ff'/></svg>");
  const eng::Texture* tex = device->svg(path, 32, 16);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width, 32);
  EXPECT_EQ(tex->height, 16);
  // Compares the pointers: the second request must hand back the same texture, not an equal one.
  EXPECT_EQ(device->svg(path, 32, 16), tex) << "same size comes from the cache";

  device->beginFrame({1, 1, 1, 1});
  // The square picture was asked for at 32x16 and is drawn at that size. Blue close to both far
  // corners shows that it fills the whole area; kept square, it would leave the sides clear.
  const eng::Vec2 corners[4] = {{0, 0}, {32, 0}, {32, 16}, {0, 16}};
  device->drawQuad(corners, tex, {1, 1, 1, 1}, kFullUv);
  device->endFrame();
  ASSERT_NO_FATAL_FAILURE(snapshot());
  expectNear(pixel(1, 1), {0, 0, 255, 255}, "top-left of the sprite");
  expectNear(pixel(30, 14), {0, 0, 255, 255}, "bottom-right of the sprite");
  expectNear(pixel(40, 8), {255, 255, 255, 255}, "right of the sprite");
  expectNear(pixel(8, 24), {255, 255, 255, 255}, "below the sprite");
}

TEST_F(RenderTest, BadSvgFilesGiveNullAndOneErrorLineEach) {
  const std::string missing = (dir / "missing.svg").string();
  const std::string damaged = writeFile("damaged.svg", "this is not an svg");
  for (const std::string& path : {missing, damaged}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(device->svg(path, 16, 16), nullptr);
    // Another size of the same bad file must fail as well, but without a second line, so the
    // failure is reported per file and not per size.
    EXPECT_EQ(device->svg(path, 24, 8), nullptr);
    const auto& lines = eng::log().lines();
    // The log is not cleared between the two paths, so the count looks for the full line with this
    // path in it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const eng::LogLine& l) {
                              return l.level == eng::LogLevel::Error && l.text == "Error loading file: " + path;
                            }),
              1);
  }
}

TEST_F(RenderTest, UnusedTexturesAreEvictedAndRebuilt) {
  const std::string path = writeFile(
      "dot.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><circle cx='2' cy='2' r='2'/></svg>");
  // Only this size is asked for again in the loop below. The 9x9 one and the text go unused and
  // should be dropped.
  const eng::Texture* kept = device->svg(path, 8, 8);
  ASSERT_NE(device->svg(path, 9, 9), nullptr);
  if (fs::exists(eng::fontPath(false))) {
    ASSERT_NE(device->text("Hi", 12, false), nullptr);
  }
  const std::size_t before = device->cachedTextures();
  // The run has to outlast the time the device keeps an unused texture. Asking for the 8x8 one
  // counts as use, even though nothing is drawn with it.
  for (int f = 0; f < 400; ++f) {
    device->beginFrame({0, 0, 0, 1});
    ASSERT_EQ(device->svg(path, 8, 8), kept) << "a texture in use every frame stays";
    device->endFrame();
  }
  EXPECT_EQ(device->cachedTextures(), 1u) << "was " << before;
  // The file's bytes are cached, so an evicted size comes back even with the file gone.
  fs::remove(path);
  const eng::Texture* again = device->svg(path, 9, 9);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->width, 9);
  EXPECT_EQ(device->cachedTextures(), 2u);
  EXPECT_TRUE(eng::log().lines().empty());
}

// Turned rasters are made once and kept: each frame of a sprite that moves, turns and changes
// size must still be what a device drawing that frame afresh draws.
TEST_F(RenderTest, AKeptTurnedRasterDrawsWhatAFreshOneDraws) {
  // The gradient runs corner to corner and the dot sits off centre, so a picture turned the wrong
  // way or mirrored does not look the same.
  const std::string path = writeFile(
      "fade.svg",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 20'><defs><linearGradient id='g' x2='1' y2='1'>"
      "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f' stop-opacity='0.3'/></linearGradient>"
      "</defs><rect width='10' height='20' fill='url(#g)'/><circle cx='3' cy='4' r='2' fill='#0f0'/></svg>");
  struct Pose {
    const char* what;
    eng::Vec2 centre, across, down;  // half the sprite's width along its top, half its height down
  };
  // The order matters, since `device` carries its kept rasters from pose to pose. The two slanted
  // poses share an angle at widths 20 and 20.625, so a raster picked by whole pixels alone would
  // be the wrong one.
  const Pose poses[] = {
      {"a quarter turn back", {30, 30}, {0, -10}, {20, 0}},
      {"moved", {33.4f, 28.2f}, {0, -10}, {20, 0}},
      {"a little larger", {30, 30}, {0, -10.2f}, {20.15f, 0}},
      {"any angle", {30, 30}, {6, 8}, {-16, 12}},
      // As many whole pixels wide, at the same angle, but turned about another centre.
      {"any angle, a little wider", {30, 30}, {6.1875f, 8.25f}, {-16, 12}},
      {"a half turn", {30, 30}, {-10, 0}, {0, -20}},
      {"mostly off the picture", {-2, 60}, {0, 10}, {-20, 0}},
  };
  auto drawPose = [&](eng::RenderDevice& d, const Pose& p) {
    const eng::Vec2 c = p.centre, x = p.across, y = p.down;
    // For the first pose the top-left corner is (30 - 0 - 20, 30 + 10 - 0) = (10, 40) and the
    // top-right is (10, 20): the top edge runs up the left side, a quarter turn back.
    const eng::Vec2 corners[4] = {c - x - y, c + x - y, c + x + y, c - x + y};
    d.beginFrame({0.2f, 0.6f, 0.3f, 1});
    d.drawQuad(corners, d.svg(path, 20, 40), {1, 1, 1, 0.9f}, kFullUv);
    d.endFrame();
  };
  for (const Pose& p : poses) {
    SCOPED_TRACE(p.what);
    drawPose(*device, p);
    std::string error;
    // A new device for each pose has no raster from an earlier one to fall back on, which makes
    // its picture the reference.
    auto fresh = eng::RenderDevice::createHeadless(64, 64, error);
    ASSERT_TRUE(fresh) << error;
    drawPose(*fresh, p);
    // Whole files are compared, so a difference of one level in one pixel fails.
    EXPECT_EQ(pngBytes(*device, "kept.png"), pngBytes(*fresh, "fresh.png"));
  }
}

TEST_F(RenderTest, StretchedCopiesInAViewWithBandsDrawWhatSdlAloneDraws) {
  const std::string path = writeFile(
      "stripes.svg",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='#c33' "
      "fill-opacity='0.8'/><rect x='2' width='3' height='10' fill='#3c3'/><circle cx='7' cy='6' r='2' fill='#33c'/></svg>");
  std::string error;
  // The last argument sets this device apart from the fixture's; its pictures are what the other
  // one has to match.
  auto sdl = eng::RenderDevice::createHeadless(64, 64, error, false);
  ASSERT_TRUE(sdl) << error;
  // Covers rows 12 to 51, leaving a band of 12 rows above and another below.
  const eng::Rect view{0, 12, 64, 40};
  // Each frame slides the copies a little, so the device draws only what changed where it can.
  struct Frame {
    const char* what;
    float slide;
  };
  // Both devices live through the whole sequence, so each frame is drawn over what the previous
  // one left. The repeated 0 gives a frame in which nothing moved, and the last entry moves back.
  const Frame frames[] = {{"first", 0}, {"the same", 0}, {"slid", 1.5f}, {"slid on", 3.25f}, {"slid back", 0.5f}};
  auto draw = [&](eng::RenderDevice& d, float slide) {
    auto quad = [&](float x, float y, float w, float h, eng::Color tint) {
      const eng::Vec2 q[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      d.drawQuad(q, d.svg(path, 20, 20), tint, kFullUv);
    };
    d.beginFrame({0.1f, 0.05f, 0.2f, 1});
    d.clearRect(view, {0.3f, 0.4f, 0.6f, 1});
    // The first copy spans rows 4 to 33 and the second 40 to 58; the clip must cut them at 12 and
    // 52.
    d.setClip(view);
    quad(-9 + slide, 4, 50, 30, {1, 1, 1, 1});              // past the picture's left edge and the band above
    quad(30 + slide, 40, 27, 19, {1, 1, 1, 0.7f});           // on the picture, into the band below
    quad(-90 + slide, 20, 41, 23, {1, 1, 1, 1});             // wholly off the picture
    quad(20, 20 + slide, 13, 11, {1, 0.8f, 0.8f, 1});        // inside the view
    d.clearClip();
    // Drawn after clearClip because row 58 lies outside the view. The bar is 64 wide at slide 0
    // and 51 at 3.25, so pixels it covered before must return to the background colour.
    d.fillRect({0, 58, 64 - 4 * slide, 4}, {0.9f, 0.9f, 0.2f, 1});  // in the band, over everything
    d.endFrame();
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    draw(*device, f.slide);
    draw(*sdl, f.slide);
    EXPECT_EQ(pngBytes(*device, "own.png"), pngBytes(*sdl, "sdl.png"));
  }
}

TEST_F(RenderTest, TextIsRenderedWithTheDefaultFont) {
  if (!fs::exists(eng::fontPath(false))) GTEST_SKIP() << "no font at " << eng::fontPath(false);
  const eng::Texture* hi = device->text("Hi", 20, false);
  ASSERT_NE(hi, nullptr);
  EXPECT_GT(hi->width, 0);
  EXPECT_GT(hi->height, 0);
  EXPECT_EQ(device->text("", 20, false), nullptr);
}

TEST_F(RenderTest, MissingFontGivesNullAndOneErrorLine) {
  const char* old = std::getenv("MIMICAT_FONT_DIR");
  // Copied at once, because changing the environment may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  // The device already exists here, yet the new folder must take effect, so the font has to be
  // looked up when text is asked for.
  setenv("MIMICAT_FONT_DIR", (dir / "nofonts").c_str(), 1);
  EXPECT_EQ(device->text("Hi", 20, false), nullptr);
  EXPECT_EQ(device->text("Hi", 30, false), nullptr);
  // Restored before the final check. The checks above are EXPECTs, which do not return early, so
  // this is reached even when they fail.
  if (old)
    setenv("MIMICAT_FONT_DIR", saved.c_str(), 1);
  else
    unsetenv("MIMICAT_FONT_DIR");
  EXPECT_EQ(eng::log().lines().size(), 1u);
}

TEST_F(RenderTest, SavingToAnUnwritablePathFails) {
  device->beginFrame({0, 0, 0, 1});
  device->endFrame();
  std::string error;
  // The parent folders do not exist, and savePNG must report that rather than create them.
  EXPECT_FALSE(device->savePNG((dir / "no" / "such" / "dir.png").string(), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
