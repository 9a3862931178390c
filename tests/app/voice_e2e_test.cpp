// The talking cat end to end: real speech made now by espeak-ng goes in as the microphone, and the
// repeat is read back from the game's audio output and measured.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "tests/e2e/Signal.h"

namespace fs = std::filesystem;
using e2e::loudSpan;
using e2e::medianF0;
using Json = nlohmann::json;

namespace {

struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<float> mono;
};

/// A 16-bit PCM WAV, mixed to mono.
Pcm readWav(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Pcm out;
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
  };
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    std::uint32_t size = u32(at + 4);
    if (id == "fmt ") {
      out.channels = u16(at + 10);
      out.rate = static_cast<int>(u32(at + 12));
    } else if (id == "data") {
      if (size == 0xFFFFFFFFu || at + 8 + size > b.size()) size = static_cast<std::uint32_t>(b.size() - at - 8);
      const std::size_t frames = size / 2 / static_cast<std::size_t>(std::max(1, out.channels));
      for (std::size_t f = 0; f < frames; ++f) {
        float s = 0;
        for (int c = 0; c < out.channels; ++c) {
          std::int16_t v;
          std::memcpy(&v, b.data() + at + 8 + (f * out.channels + c) * 2, 2);
          s += static_cast<float>(v) / 32768.f;
        }
        out.mono.push_back(s / static_cast<float>(out.channels));
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

void writeWav(const fs::path& p, const std::vector<float>& mono, int rate) {
  std::ofstream o(p, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(mono.size() * 2);
  o.write("RIFF", 4);
  put32(36 + bytes);
  o.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(rate));
  put32(static_cast<std::uint32_t>(rate * 2));
  put16(2);
  put16(16);
  o.write("data", 4);
  put32(bytes);
  for (float s : mono) put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(s, -1.f, 1.f) * 32767)));
}

class VoiceE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mimicat-voice-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = "espeak-ng -w " + (dir / "said.wav").string() + " 'hello little kitty, what a lovely day'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "espeak-ng is needed (./test.sh installs it)";
    Pcm said = readWav(dir / "said.wav");
    ASSERT_GT(said.mono.size(), 1000u);
    // Silence first, so the talking room is ready to hear before the voice begins.
    speech = std::vector<float>(static_cast<std::size_t>(said.rate * 1.5), 0.f);
    speechStart = speech.size();
    speech.insert(speech.end(), said.mono.begin(), said.mono.end());
    speech.resize(speech.size() + static_cast<std::size_t>(said.rate * 3), 0.f);
    rate = said.rate;
    writeWav(dir / "mic.wav", speech, rate);
  }
  void TearDown() override { fs::remove_all(dir); }

  /// Runs 600 frames with the speech as the microphone; extra script lines come first.
  Pcm run(const std::string& name, const std::string& script, const std::string& flags = "") {
    std::ofstream(dir / (name + ".txt")) << script;
    const std::string cmd = std::string(MIMICAT_BIN) + " --headless --frames 600 " + flags + " --data-dir " + (dir / name).string() +
                            " --mic " + (dir / "mic.wav").string() + " --audio-out " +
                            (dir / (name + ".wav")).string() + " --input " + (dir / (name + ".txt")).string() +
                            " 2>" + (dir / (name + ".err")).string();
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return readWav(dir / (name + ".wav"));
  }

  fs::path dir;
  std::vector<float> speech;
  std::size_t speechStart = 0;
  int rate = 0;
};

}  // namespace

TEST_F(VoiceE2E, TheCatRepeatsWhatWasSaidHigherAndAfterwards) {
  std::string script;
  for (int f = 5; f <= 600; f += 5) script += std::to_string(f) + " dump " + (dir / ("d" + std::to_string(f) + ".json")).string() + "\n";
  const Pcm out = run("default", script);
  ASSERT_EQ(out.rate, 44100);
  const auto [inA, inB] = loudSpan(speech, 0.05f);
  const double inStart = static_cast<double>(inA) / rate, inEnd = static_cast<double>(inB) / rate;
  const auto [outA, outB] = loudSpan(out.mono, 0.05f);
  ASSERT_LT(outA, outB) << "nothing was repeated";
  const double outStart = static_cast<double>(outA) / out.rate, outEnd = static_cast<double>(outB) / out.rate;
  const double pitch = 1.6;
  // The repeat begins once a whole second after the voice is quiet, and lasts the speech / pitch.
  EXPECT_GT(outStart, inEnd + 0.9);
  EXPECT_LT(outStart, inEnd + 1.4);
  EXPECT_NEAR(outEnd - outStart, (inEnd - inStart) / pitch, 0.25 * (inEnd - inStart) / pitch);
  const double f0In = medianF0(speech, inA, inB, rate);
  const double f0Out = medianF0(out.mono, outA, outB, out.rate);
  ASSERT_GT(f0In, 0);
  EXPECT_NEAR(f0Out / f0In, pitch, 0.12 * pitch) << "in " << f0In << " Hz, out " << f0Out << " Hz";

  // The cat's reactions follow the events in order: ears up, mouth talking, then still again.
  int listen = 0, talk = 0, quiet = 0;
  for (int f = 5; f <= 600; f += 5) {
    std::ifstream in(dir / ("d" + std::to_string(f) + ".json"));
    const Json d = Json::parse(in);
    std::string body, mouth;
    for (const auto& o : d["objects"]) {
      if (o["path"] == "Cat") body = o["components"]["Animator"]["state"];
      if (o["path"] == "Cat/Mouth") mouth = o["components"]["Animator"]["state"];
    }
    if (!listen && body == "listen") listen = f;
    if (listen && !talk && mouth == "chew") {
      talk = f;
      EXPECT_EQ(body, "idle") << "recording ended as talking began";
    }
    if (talk && !quiet && mouth == "closed") quiet = f;
  }
  EXPECT_GT(listen, 0);
  EXPECT_GT(talk, listen);
  EXPECT_GT(quiet, talk);
  EXPECT_NEAR(listen / 60.0, inStart, 0.2) << "OnStartRecord as the voice begins";
  // The clip starts with what the ring held before the voice (up to a second, played faster), so
  // the mouth moves a little before the repeat is heard.
  EXPECT_LE(talk / 60.0, outStart + 0.1) << "OnStartTalking as the repeat begins";
  EXPECT_GE(talk / 60.0, outStart - 1.0 / pitch - 0.1) << "OnStartTalking as the repeat begins";
  EXPECT_GT(quiet / 60.0, outEnd) << "OnEndTalking after the repeat";
}

TEST_F(VoiceE2E, RobotAndTeenagerVoicesSoundDifferent) {
  const Pcm clean = run("default", "");
  const Pcm robot = run("robot", "2 call SpeechRepeater AdvancedSpeechRepeater.SetVoiceType 1\n");
  const Pcm teen = run("teen", "2 call SpeechRepeater AdvancedSpeechRepeater.SetVoiceType 2\n");
  // Plain names, not a structured binding: the lambda below captures them.
  const auto span = loudSpan(clean.mono, 0.05f);
  const std::size_t a = span.first, b = span.second;
  ASSERT_LT(a, b);
  // The runs are frame-locked, so the three repeats line up sample for sample: a voice chain that
  // changes the sound leaves little of the plain repeat's waveform.
  auto correlation = [&](const Pcm& p) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = a; i <= b && i < p.mono.size(); ++i) {
      xy += clean.mono[i] * p.mono[i];
      xx += clean.mono[i] * clean.mono[i];
      yy += p.mono[i] * p.mono[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
  };
  const double robotCorr = correlation(robot), teenCorr = correlation(teen);
  EXPECT_GT(loudSpan(robot.mono, 0.02f).second, a) << "the robot voice is heard";
  EXPECT_GT(loudSpan(teen.mono, 0.02f).second, a) << "the teenager voice is heard";
  EXPECT_LT(std::abs(robotCorr), 0.5) << "robot " << robotCorr;
  EXPECT_LT(std::abs(teenCorr), 0.5) << "teenager " << teenCorr;
}

namespace {

std::vector<fs::path> filesIn(const fs::path& d) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(d, ec)) out.push_back(e.path());
  return out;
}

// Pressing S once the repeat is over keeps it (the save button shows then).
constexpr const char* kSaveAfterTheRepeat = "560 key S down\n561 key S up\n";

}  // namespace

TEST_F(VoiceE2E, ASavedRepeatHoldsTheSamplesThatWereHeard) {
  for (const auto& [voice, type] : {std::pair{"robot", 1}, {"teen", 2}}) {
    SCOPED_TRACE(voice);
    const fs::path kept = dir / (std::string(voice) + "-kept");
    const Pcm out = run(voice, "2 call SpeechRepeater AdvancedSpeechRepeater.SetVoiceType " + std::to_string(type) + "\n" +
                                   kSaveAfterTheRepeat, "--recordings " + kept.string());
    const auto files = filesIn(kept);
    ASSERT_EQ(files.size(), 1u) << "one recording in " << kept;
    EXPECT_EQ(files[0].extension(), ".wav");
    EXPECT_EQ(files[0].filename().string().rfind("repeat-", 0), 0u) << files[0];
    const Pcm saved = readWav(files[0]);
    ASSERT_EQ(saved.rate, out.rate);
    ASSERT_EQ(saved.channels, 1);
    // Line the saved repeat up with the output by their onsets, then find the exact lag.
    const auto [s0, s1] = loudSpan(saved.mono, 0.05f);
    const auto [o0, o1] = loudSpan(out.mono, 0.05f);
    ASSERT_LT(s0, s1);
    ASSERT_LT(o0, o1);
    double best = -1;
    std::ptrdiff_t bestLag = 0;
    for (std::ptrdiff_t lag = -300; lag <= 300; ++lag) {
      const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(o0) - static_cast<std::ptrdiff_t>(s0) + lag;
      double xy = 0, xx = 0, yy = 0;
      for (std::size_t i = s0; i <= s1; ++i) {
        const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + shift;
        if (j < 0 || j >= static_cast<std::ptrdiff_t>(out.mono.size())) continue;
        xy += saved.mono[i] * out.mono[static_cast<std::size_t>(j)];
        xx += saved.mono[i] * saved.mono[i];
        yy += out.mono[static_cast<std::size_t>(j)] * out.mono[static_cast<std::size_t>(j)];
      }
      const double r = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
      if (r > best) {
        best = r;
        bestLag = lag;
      }
    }
    // The device only mixes the kept samples into two channels at a fixed gain, so the heard
    // repeat is the saved one sample for sample, up to rounding.
    EXPECT_GT(best, 0.995) << "lag " << bestLag;
  }
}

TEST_F(VoiceE2E, SavingIntoAFolderThatCannotBeWrittenFailsCleanly) {
  // A folder without write permission; root may write anywhere, so it is given a system folder
  // that refuses new files to everyone.
  fs::path locked = dir / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (std::ofstream(locked / "probe")) {
    fs::remove(locked / "probe");
    locked = "/sys/kernel";
    if (std::ofstream(locked / "mimicat-probe")) GTEST_SKIP() << "no folder here refuses new files";
  }
  const auto before = filesIn(locked);
  run("locked", std::string(kSaveAfterTheRepeat) + "570 dump " + (dir / "locked.json").string() + "\n",
      "--recordings " + locked.string());
  EXPECT_EQ(filesIn(locked), before) << "no file, not even a temporary one";
  std::ifstream errs(dir / "locked.err");
  const std::string err((std::istreambuf_iterator<char>(errs)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("the repeat is not kept: " + locked.string()), std::string::npos) << err;
  std::ifstream in(dir / "locked.json");
  const Json d = Json::parse(in);
  for (const auto& o : d["objects"])
    if (o["path"] == "RepeatKeeper") {
      EXPECT_EQ(o["components"]["RepeatSaver"]["saved"], 0);
      EXPECT_EQ(o["components"]["RepeatSaver"]["failed"], 1);
      EXPECT_EQ(o["components"]["RepeatSaver"]["available"], true) << "the repeat can still be kept later";
    }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}
