// What the real binary sounds like in a crowd: no clipped sample where Dusk Dash begins, a few
// copies of one clip at most, and a limiter that holds many loud sounds to its ceiling.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Loudness.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mimicat-sound-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  /// Runs the game headless on `script` with a fresh data folder; its sound is in a.wav, when
  /// it renders its own.
  int run(const std::string& args, const std::string& script, bool record = true) const {
    std::ofstream(dir / "in.txt") << script;
    fs::remove_all(dir / "data");
    const std::string cmd = std::string(MIMICAT_BIN) + " --headless --data-dir " + path("data") + " --input " +
                            path("in.txt") + (record ? " --audio-out " + path("a.wav") : "") + " " + args +
                            " >/dev/null 2>" + path("err.txt");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::shared_ptr<eng::AudioClip> sound() const {
    std::string why;
    auto clip = eng::AudioClip::FromWav(read(path("a.wav")), "a.wav", why);
    EXPECT_TRUE(clip) << why;
    return clip;
  }
  static int clipped(const eng::AudioClip& c) {
    return static_cast<int>(std::count_if(c.data().begin(), c.data().end(),
                                          [](float v) { return std::abs(v) >= 32767.f / 32768.f; }));
  }
  static double truePeakDb(const eng::AudioClip& c) {
    float peak = 0;
    for (int ch = 0; ch < c.channels(); ++ch)
      peak = std::max(peak, eng::truePeakOf(c.data().data(), static_cast<std::size_t>(c.samples()), c.channels(), ch));
    return 20 * std::log10(std::max(peak, 1e-9f));
  }
  static int activeBursts(const Json& dump) {
    int n = 0;
    for (const auto& o : dump["objects"])
      if (o["path"] == "Start/Chunk/Platform/Burst" && o["active"] == true) ++n;
    return n;
  }

  fs::path dir;
};

}  // namespace

TEST_F(SoundTest, DuskDashBeginsWithoutABlast) {
  struct Case {
    const char* args;
    const char* script;  // leaves the menu, runs and jumps
  };
  const Case cases[] = {
      {"--scene DuskDashMenu --frames 300", "2 dump DUMP\n10 key D down\n11 key D up\n150 key D down\n200 key Space down\n201 key Space up\n"},
      {"--scene game2 --frames 200", "2 dump DUMP\n30 key D down\n80 key Space down\n81 key Space up\n"},
  };
  for (const Case& c : cases) {
    std::string script = c.script;
    script.replace(script.find("DUMP"), 4, path("d.json"));
    ASSERT_EQ(run(c.args, script), 0) << c.args << ": " << read(path("err.txt"));
    EXPECT_EQ(activeBursts(Json::parse(read(path("d.json")))), 0) << c.args << ": nothing lies in the dark at the start";
    const auto a = sound();
    ASSERT_TRUE(a);
    EXPECT_GT(a->samples(), 44100 * 3) << c.args;
    EXPECT_EQ(clipped(*a), 0) << c.args;
  }
}

TEST_F(SoundTest, TwentyCopiesOfOneClipInOneFrameSoundAsFour) {
  // On the loopback renderer and on the device a run with --real-audio opens (here, with no sound
  // card, the silent one).
  for (const char* args : {"", "--real-audio"}) {
    std::string script;
    for (int i = 0; i < 20; ++i) script += "10 call Sounds/Bite AudioSource.PlayOneShot\n";
    script += "10 dump " + path("d.json") + "\n";
    ASSERT_EQ(run(std::string("--frames 12 ") + args, script, *args == 0), 0) << args << ": " << read(path("err.txt"));
    int voices = -1;
    const Json dump = Json::parse(read(path("d.json")));
    for (const auto& o : dump["objects"])
      if (o["path"] == "Sounds/Bite") voices = o["components"]["AudioSource"]["voices"];
    EXPECT_EQ(voices, 4) << args;
  }
}

TEST_F(SoundTest, ALimiterHoldsACrowdOfLoudSoundsToItsCeiling) {
  std::string script;
  for (const char* s : {"Bite", "Buy", "Bones", "Scream", "Click", "Meow", "Mrrp", "Hiss", "Keep"})
    for (int i = 0; i < 4; ++i) script += "10 call Sounds/" + std::string(s) + " AudioSource.PlayOneShot\n";
  ASSERT_EQ(run("--frames 120", script), 0) << read(path("err.txt"));
  const auto a = sound();
  ASSERT_TRUE(a);
  EXPECT_EQ(clipped(*a), 0);
  // Held at the ceiling, not far under it: the crowd would be many times full scale.
  const double peak = truePeakDb(*a);
  EXPECT_LE(peak, -1.0 + 0.05) << "true peak in dBTP (16-bit rounding allowed)";
  EXPECT_GT(peak, -2.0);
}
