// The first picture drawn in slices: each pass makes new rasters until its time is spent, the
// rest wait for the next pass, and a pass that found every raster made is complete.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderDevice.h"
#include "platform/render/WarmingDevice.h"

namespace fs = std::filesystem;

namespace {

class WarmingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("warming_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    inner = eng::RenderDevice::createHeadless(64, 64, error);
    ASSERT_TRUE(inner) << error;
    for (int i = 0; i < 4; ++i) {
      paths.push_back((dir / ("s" + std::to_string(i) + ".svg")).string());
      std::ofstream(paths.back()) << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect width='4' "
                                     "height='4' fill='#00ff00'/></svg>";
    }
  }
  void TearDown() override {
    inner.reset();
    fs::remove_all(dir);
  }
  // Every raster made costs 5 ms on this clock (the clock is read before and after each).
  eng::WarmingDevice device(double sliceMs) {
    return eng::WarmingDevice(*inner, sliceMs, [this] {
      reads += 1;
      return reads % 2 == 0 ? reads * 2.5 : (reads - 1) * 2.5;
    });
  }
  // One pass drawing the four sprites and a line of text; how many came back drawable.
  int pass(eng::WarmingDevice& d) {
    d.beginPass();
    int drawable = 0;
    for (const auto& p : paths) drawable += d.svg(p, 8, 8) != nullptr;
    drawable += d.text("Hop", 12, false, eng::i18n::Face::Latin) != nullptr;
    return drawable;
  }

  fs::path dir;
  std::unique_ptr<eng::RenderDevice> inner;
  std::vector<std::string> paths;
  int reads = 0;
};

TEST_F(WarmingTest, PassesMakeTheirSliceAndTheLastIsComplete) {
  auto d = device(12);
  // 0, 5 and 10 ms spent before each of the first three: the third crosses the slice and ends it.
  EXPECT_EQ(pass(d), 3);
  EXPECT_FALSE(d.passComplete());
  // The three made are found again at no cost; two more are made and the pass sees everything.
  EXPECT_EQ(pass(d), 5);
  EXPECT_TRUE(d.passComplete());
  EXPECT_EQ(pass(d), 5);
  EXPECT_TRUE(d.passComplete());
  EXPECT_EQ(reads, 10) << "nothing made twice";
}

TEST_F(WarmingTest, SameSizeOnlyIsMadeAlreadyAndLostTexturesAreMadeAgain) {
  auto d = device(1000);
  EXPECT_EQ(pass(d), 5);
  EXPECT_EQ(reads, 10);
  d.beginPass();
  EXPECT_NE(d.svg(paths[0], 16, 16), nullptr);
  EXPECT_EQ(reads, 12) << "another size is another raster";
  d.texturesLost();
  EXPECT_EQ(pass(d), 5);
  EXPECT_EQ(reads, 22) << "after a loss every raster is made again";
}

}  // namespace
