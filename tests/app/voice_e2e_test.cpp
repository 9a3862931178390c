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
#include "tests/platform/VideoProbe.h"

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
  /// What the player says to the cat.
  virtual const char* sentence() const { return "hello little kitty, what a lovely day"; }

  void SetUp() override {
    dir = fs::temp_directory_path() / ("mimicat-voice-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = "espeak-ng -w " + (dir / "said.wav").string() + " '" + sentence() + "'";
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
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "locked", fs::perms::owner_all, ec);
    fs::remove_all(dir);
  }

  /// A folder that refuses new files, or an empty path where none does. Root may write anywhere,
  /// so a system folder that refuses them to everyone stands in where permissions do not hold.
  fs::path refusingFolder() const {
    fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (!std::ofstream(locked / "probe")) return locked;
    fs::remove(locked / "probe");
    locked = "/sys/kernel";
    if (!std::ofstream(locked / "mimicat-probe")) return locked;
    return {};
  }

  /// Runs `frames` frames with the speech as the microphone and `script` as the input, with
  /// `flags` on the command line and `env` settings before it.
  Pcm run(const std::string& name, const std::string& script, const std::string& flags = "", int frames = 600,
          const std::string& env = "") {
    std::ofstream(dir / (name + ".txt")) << script;
    const std::string cmd = env + " " + std::string(MIMICAT_BIN) + " --headless --frames " + std::to_string(frames) + " " +
                            flags + " --data-dir " + (dir / name).string() +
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
  const fs::path locked = refusingFolder();
  if (locked.empty()) GTEST_SKIP() << "no folder here refuses new files";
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
}

namespace {

Json readJson(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// An object's entry in a dump.
Json objectIn(const Json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return o;
  return Json();
}

/// V pressed every 20 frames from `from` on: the first press once the video is made keeps it,
/// the rest find nothing new to keep.
std::string videoPresses(int from, int to) {
  std::string s;
  for (int f = from; f <= to; f += 20) s += std::to_string(f) + " key V down\n" + std::to_string(f + 1) + " key V up\n";
  return s;
}

/// Five seconds and more of repeat, and the frames the run takes to be done with it.
class VideoE2E : public VoiceE2E {
 protected:
  const char* sentence() const override {
    return "hello little kitty, what a lovely day it is today, shall we go out and play in the garden, "
           "or would you rather sleep on the sofa all afternoon";
  }
  static constexpr int kFrames = 1150;
};

}  // namespace

TEST_F(VideoE2E, AKeptVideoIsTheRoomAsDrawnAndHeardFromTheRepeatOn) {
  const fs::path kept = dir / "kept";
  // Before any repeat the control is hidden, and V keeps nothing.
  const std::string early = "100 key V down\n101 key V up\n110 dump " + (dir / "early.json").string() + "\n";
  const std::string script = early + videoPresses(900, 1100) + "1140 dump " + (dir / "late.json").string() + "\n";
  const Pcm heard = run("video", script, "--recordings " + kept.string(), kFrames);

  const Json before = readJson(dir / "early.json");
  EXPECT_EQ(objectIn(before, "TalkRoomUI/SaveVideo")["activeSelf"], false);
  EXPECT_EQ(objectIn(before, "RepeatKeeper")["components"]["RepeatVideoSaver"]["video"], "idle");
  const Json after = readJson(dir / "late.json");
  const Json keeper = objectIn(after, "RepeatKeeper")["components"]["RepeatVideoSaver"];
  ASSERT_EQ(keeper["saved"], 1) << keeper.dump();
  EXPECT_EQ(keeper["failed"], 0);
  EXPECT_EQ(keeper["available"], false) << "kept once";
  EXPECT_EQ(objectIn(after, "TalkRoomUI/SaveVideo")["activeSelf"], false);
  EXPECT_EQ(readText(dir / "video.err"), "");
  const auto files = filesIn(kept);
  ASSERT_EQ(files.size(), 1u);
  const fs::path video = files[0];
  EXPECT_EQ(video.extension(), ".webm");
  EXPECT_EQ(video.filename().string().rfind("repeat-", 0), 0u) << video;
  EXPECT_EQ(keeper["lastFile"], video.string());

  const long frames = keeper["frames"];
  const long start = keeper["startFrame"];
  const auto v = testsupport::probeVideo(video.string());
  ASSERT_TRUE(v.readable) << "ffprobe is needed (./test.sh installs ffmpeg)";
  EXPECT_EQ(v.videoCodec, "vp9");
  EXPECT_EQ(v.audioCodec, "opus");
  EXPECT_EQ(v.width, 540);
  EXPECT_EQ(v.height, 960);
  EXPECT_EQ(v.frames, frames);
  EXPECT_NEAR(v.duration, static_cast<double>(frames) / 30, 1.0 / 30);
  // The repeat and half a second more: a clip of five seconds and more stays under 1.5 MB.
  EXPECT_GE(v.duration, 5.0);
  EXPECT_LT(fs::file_size(video), 1'500'000u);

  // The sound is what the run heard from the frame the take began: the repeat in its voice and
  // the room around it, lined up with the output to a few milliseconds.
  const auto sound = testsupport::videoSound(video.string(), heard.rate);
  const auto [a, b] = loudSpan(sound, 0.05f);
  ASSERT_LT(a, b) << "the video has the repeat in it";
  const long offset = (start - 1) * heard.rate / 60;
  double best = -1;
  long bestLag = 0;
  for (long lag = -1500; lag <= 1500; lag += 1) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = a; i <= b; i += 2) {
      const long j = static_cast<long>(i) + offset + lag;
      if (j < 0 || j >= static_cast<long>(heard.mono.size())) continue;
      const float h = heard.mono[static_cast<std::size_t>(j)];
      xy += sound[i] * h;
      xx += sound[i] * sound[i];
      yy += h * h;
    }
    if (const double r = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0; r > best) {
      best = r;
      bestLag = lag;
    }
  }
  EXPECT_GT(best, 0.95) << "lag " << bestLag;
  EXPECT_LT(std::abs(bestLag), heard.rate / 100) << "the sound starts with the first picture";

  // The same run again gives the same file; a picture of it is the screenshot of its game frame
  // (a video frame for every other frame at 60 a second), and not the one five video frames on.
  const long k = frames / 2;
  const fs::path shot = dir / "shot.png", later = dir / "later.png";
  const fs::path again = dir / "again-kept";
  run("again", script + std::to_string(start + 2 * k) + " screenshot " + shot.string() + "\n" +
                   std::to_string(start + 2 * k + 10) + " screenshot " + later.string() + "\n",
      "--recordings " + again.string(), kFrames);
  const auto twice = filesIn(again);
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_TRUE(readText(twice[0]) == readText(video)) << "a headless run makes the same video every time";
  const auto picture = testsupport::videoPicture(video.string(), k);
  const double same = testsupport::psnr(picture, testsupport::videoPicture(shot.string(), 0));
  const double other = testsupport::psnr(picture, testsupport::videoPicture(later.string(), 0));
  EXPECT_GT(same, 30) << "dB";
  EXPECT_GT(same, other + 3) << "dB";
}

TEST_F(VoiceE2E, AVideoThatCannotBeKeptSaysSoOnceAndLeavesNoFile) {
  const fs::path locked = refusingFolder();
  // A full disk: a small memory file system, where one may be mounted.
  const fs::path full = dir / "full";
  fs::create_directories(full);
  const bool mounted = std::system(("mount -t tmpfs -o size=128k tmpfs " + full.string() + " 2>/dev/null").c_str()) == 0;
  struct Case {
    const char* name;
    fs::path folder;
    std::string env;
    const char* why;
  };
  std::vector<Case> cases = {{"no encoder", dir / "codec-kept", "MIMICAT_VIDEO_ENCODER=no-such-encoder", "no-such-encoder"}};
  if (!locked.empty()) cases.push_back({"refused", locked, "", ""});
  else std::fprintf(stderr, "note: no folder here refuses new files; that case is not tried\n");
  if (mounted) cases.push_back({"full", full, "", "No space left on device"});
  else std::fprintf(stderr, "note: no memory file system could be mounted; the full disk is not tried\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = filesIn(c.folder);
    const std::string name = std::string("v-") + (c.name[0] == 'r' ? "refused" : c.name[0] == 'n' ? "codec" : "full");
    run(name, "480 key V down\n481 key V up\n500 dump " + (dir / (name + ".json")).string() + "\n",
        "--recordings " + c.folder.string(), 520, c.env);
    EXPECT_EQ(filesIn(c.folder), before) << "no file, not even a temporary one";
    const std::string err = readText(dir / (name + ".err"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("RepeatVideoSaver: the video is not kept: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    const Json d = readJson(dir / (name + ".json"));
    EXPECT_EQ(d["frame"], 500) << "the game goes on";
    const Json keeper = objectIn(d, "RepeatKeeper")["components"]["RepeatVideoSaver"];
    EXPECT_EQ(keeper["saved"], 0);
    EXPECT_EQ(keeper["failed"], 1);
    EXPECT_EQ(objectIn(d, "TalkRoomUI/SavedNote")["activeSelf"], true);
    EXPECT_EQ(objectIn(d, "TalkRoomUI/SavedNote/Label")["components"]["Text"]["text"], "Could not save");
  }
  if (mounted) std::system(("umount " + full.string()).c_str());
}

TEST_F(VoiceE2E, AVideoCutShortByLeavingTheHouseIsDropped) {
  // The house loads again halfway through the repeat: the take goes with its room.
  run("cut", "320 call ToFreshHouse LoadScene.LoadLevel\n319 dump " + (dir / "during.json").string() + "\n480 key V down\n481 key V up\n500 dump " +
                 (dir / "cut.json").string() + "\n",
      "--recordings " + (dir / "cut-kept").string(), 520);
  EXPECT_EQ(objectIn(readJson(dir / "during.json"), "RepeatKeeper")["components"]["RepeatVideoSaver"]["video"], "recording");
  const Json d = readJson(dir / "cut.json");
  EXPECT_EQ(d["frame"], 500);
  const Json keeper = objectIn(d, "RepeatKeeper")["components"]["RepeatVideoSaver"];
  EXPECT_EQ(keeper["video"], "idle");
  EXPECT_EQ(keeper["available"], false);
  EXPECT_EQ(objectIn(d, "TalkRoomUI/SaveVideo")["activeSelf"], false);
  EXPECT_TRUE(filesIn(dir / "cut-kept").empty());
  EXPECT_EQ(readText(dir / "cut.err"), "");
}
