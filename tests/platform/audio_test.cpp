// Sound: the WAV reader on good and damaged files, clips, and sources mixed on the loopback
// device (frame-locked, so exact) and timed on the silent one.
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/audio/WavWriter.h"
#include "platform/automation/Dump.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.f / 60.f;
// 44100 / 60 is exactly 735, so sound and game time advance together with no remainder to carry
// from frame to frame.
constexpr int kFrame = 735;  // sample frames in 1/60 s at 44100 Hz

/// Runs a test's step inside the next frame, where scripted calls run, as game code would.
class InFrame : public System {
 public:
  // Keeps a reference to the fixture's function slot, not a copy, so a step assigned later is
  // still seen. The slot must therefore outlive the engine that owns this system.
  explicit InFrame(std::function<void()>& step) : step_(step) {}
  void calls(Engine&) override {
    // The slot is emptied before the step is called, so a step runs once, and it may store another
    // for the following frame without losing it.
    if (step_) std::exchange(step_, nullptr)();
  }

 private:
  std::function<void()>& step_;
};

// Writes the lowest byte first, as WAV requires, whatever the host's own order: 1000 (0x3E8)
// becomes E8 03 00 00. It overwrites in place, so the string must already reach past the field.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

/// A canonical 44-byte-header WAV around `data`, written by hand so the reader is checked
/// against the format rather than against our own writer.
std::string wavBytes(int tag, int channels, int rate, int bits, const std::string& data) {
  std::string b(44, '\0');
  std::memcpy(b.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the data.
  put32(b, 4, static_cast<std::uint32_t>(36 + data.size()));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  put32(b, 16, 16);
  put16(b, 20, static_cast<std::uint16_t>(tag));
  put16(b, 22, static_cast<std::uint16_t>(channels));
  put32(b, 24, static_cast<std::uint32_t>(rate));
  // The byte rate and the block align after it must agree with the other fields: 22050 Hz mono at
  // 16 bits gives 44100 bytes a second in blocks of 2. The damaged-file cases break them one at a
  // time.
  put32(b, 28, static_cast<std::uint32_t>(rate * channels * bits / 8));
  put16(b, 32, static_cast<std::uint16_t>(channels * bits / 8));
  put16(b, 34, static_cast<std::uint16_t>(bits));
  std::memcpy(b.data() + 36, "data", 4);
  put32(b, 40, static_cast<std::uint32_t>(data.size()));
  return b + data;
}

// Packs each value as two bytes, low byte first. Masking after the shift keeps the two's
// complement pattern of negative values: -32768 becomes 00 80.
std::string pcm16(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) {
    s.push_back(static_cast<char>(x & 0xFF));
    s.push_back(static_cast<char>((x >> 8) & 0xFF));
  }
  return s;
}

/// A mono sine clip at 44100 Hz.
std::shared_ptr<AudioClip> tone(float hz, float seconds, float amplitude = 0.5f) {
  // Rounded and not truncated, so a float product that lands just under a whole number does not
  // lose a sample; 0.1 s gives 4410.
  const int n = static_cast<int>(std::lround(seconds * 44100));
  auto clip = AudioClip::Create("tone", n, 1, 44100);
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    s[static_cast<std::size_t>(i)] = amplitude * std::sin(6.2831853f * hz * static_cast<float>(i) / 44100.f);
  // The count is in floats, not sample frames. With one channel the two are the same, so n serves
  // for both.
  clip->SetData(s.data(), n, 0);
  return clip;
}

/// A clip holding one value throughout, so overlapping copies add up plainly.
std::shared_ptr<AudioClip> level(float value, float seconds) {
  const int n = static_cast<int>(std::lround(seconds * 44100));
  auto clip = AudioClip::Create("level", n, 1, 44100);
  std::vector<float> s(static_cast<std::size_t>(n), value);
  clip->SetData(s.data(), n, 0);
  return clip;
}

// What one step of run() saw. The playing flag is read before that step's samples are rendered, so
// the frame in which a clip runs out still counts as playing.
struct Frame {
  bool playing;  // as game code saw it during the frame
  int peak;      // largest sample rendered after it
  double mean;   // mean absolute left sample
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    log().clear();
    // The clip cache is static and outlives an engine, so it is emptied before and after each
    // test; otherwise a clip or a remembered failure could reach the next one.
    AudioClip::ClearCache();
    dir = fs::temp_directory_path() /
          ("mimicat-audio-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sounds");
    engine = std::make_unique<Engine>(dir);
    // The device is not handed to the engine or the source. Sources find the one that is open,
    // which is what lets tests swap it later.
    device = AudioDevice::openLoopback();
    ASSERT_EQ(device->kind(), AudioDevice::Kind::Loopback);
    engine->addSystem<InFrame>(inFrame);
    // With playOnAwake off the speaker is silent until a test calls Play, so frame counts start
    // from a known point.
    engine->loadSceneFromText("S", R"({"objects": [
      {"name": "Speaker", "components": [{"type": "AudioSource", "playOnAwake": false}]},
      {"name": "Ears", "components": [{"type": "AudioListener"}]}]})",
                              "s.json");
    source = engine->FindPath("Speaker")->GetComponent<AudioSource>();
  }
  void TearDown() override {
    // The engine goes first, so its sources are gone before the device whose voices they use, and
    // the InFrame system is gone before the function slot it refers to.
    engine.reset();
    device.reset();
    AudioClip::ClearCache();
    fs::remove_all(dir);
  }

  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / "sounds" / name, std::ios::binary) << bytes;
  }
  std::string soundPath(const std::string& name) const { return (dir / "sounds" / name).string(); }

  /// Runs `n` frames of 1/60 s, rendering each frame's samples after it, as the game does.
  std::vector<Frame> run(int n, std::vector<std::int16_t>* left = nullptr) {
    std::vector<Frame> out;
    std::vector<std::int16_t> buf;
    for (int f = 0; f < n; ++f) {
      engine->frame(kDt);
      // The null check serves the test that destroys its source and then runs another frame.
      Frame fr{source && source->isPlaying(), 0, 0};
      device->renderFrames(kFrame, buf);
      // The buffer holds left and right samples in turn, 2 * 735 = 1470 values per frame. The peak
      // looks at both sides; the mean and the optional copy take every second value, the left.
      EXPECT_EQ(buf.size(), 2u * kFrame);
      for (std::size_t i = 0; i < buf.size(); ++i) fr.peak = std::max(fr.peak, std::abs(int(buf[i])));
      for (std::size_t i = 0; i < buf.size(); i += 2) {
        fr.mean += std::abs(int(buf[i])) / double(kFrame);
        // Appended without clearing, so the samples of all n frames form one continuous signal.
        if (left) left->push_back(buf[i]);
      }
      out.push_back(fr);
    }
    return out;
  }

  fs::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<AudioDevice> device;
  // Owned by the engine's scene. A test that loads its own scene must fetch this again before
  // calling run(), which reads it on every frame.
  AudioSource* source = nullptr;
  std::function<void()> inFrame;  // runs inside the next frame, as game code would
};

// --- WAV files and clips -------------------------------------------------------------------

TEST_F(AudioTest, ReadsEverySupportedKindOfWav) {
  // Both values are exact in binary, so the floats read back can be compared for equality.
  float f[2] = {0.25f, -1.f};
  std::string floats(8, '\0');
  std::memcpy(floats.data(), f, 8);
  struct Case {
    const char* name;
    std::string bytes;
    int channels, frequency, samples;
    std::vector<float> expect;
  };
  // 16-bit samples are divided by 32768, so 16384 reads as 0.5. 8-bit samples are unsigned with
  // 0x80 as zero: 0xC0 is (192 - 128) / 128 = 0.5, 0x00 is -1 and 0xFF is 127/128. That string
  // needs its explicit length, because the zero byte inside would otherwise end it.
  const std::vector<Case> cases = {
      {"pcm16.wav", wavBytes(1, 1, 22050, 16, pcm16({16384, -32768, 0})), 1, 22050, 3, {0.5f, -1.f, 0.f}},
      {"pcm8.wav",
       wavBytes(1, 2, 8000, 8, std::string("\x80\xC0\x00\xFF", 4)),
       2,
       8000,
       2,
       {0.f, 0.5f, -1.f, 127.f / 128.f}},
      {"float.wav", wavBytes(3, 1, 48000, 32, floats), 1, 48000, 2, {0.25f, -1.f}},
  };
  for (const Case& c : cases) {
    writeFile(c.name, c.bytes);
    auto clip = AudioClip::Load(c.name);
    ASSERT_TRUE(clip) << c.name;
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    EXPECT_EQ(clip->frequency(), c.frequency) << c.name;
    EXPECT_EQ(clip->samples(), c.samples) << c.name;
    std::vector<float> got(c.expect.size());
    ASSERT_TRUE(clip->GetData(got.data(), static_cast<int>(got.size()), 0));
    EXPECT_EQ(got, c.expect) << c.name;
    // Compares the pointers, so the second load must return the very same clip and not merely an
    // equal one.
    EXPECT_EQ(AudioClip::Load(c.name), clip) << "cached";
  }
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(AudioTest, DamagedWavIsRefusedWithOneLine) {
  // 44 header bytes and 8 data bytes, 52 in all; each case damages its own copy.
  const std::string good = wavBytes(1, 1, 44100, 16, pcm16({1, 2, 3, 4}));
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* reason;  // what the line says after the file's name
  };
  // Most cases break a single field. A data size of 9 is one byte more than is there. With a fmt
  // size of 8 the next chunk would begin at byte 28, so the block align 2 and the 16 bits would be
  // read as its size, 0x00100002 or 1048578 bytes, which is why that case expects "runs past the
  // end".
  const std::vector<Case> cases = {
      {"truncated-header", [](std::string& b) { b.resize(30); }, "RIFF size"},
      {"empty", [](std::string& b) { b.clear(); }, "shorter than a RIFF header"},
      {"not-riff", [](std::string& b) { b[3] = 'X'; }, "not a RIFF WAVE file"},
      {"riff-size-past-end", [](std::string& b) { put32(b, 4, 1000); }, "RIFF size 1000"},
      {"data-size-past-end", [](std::string& b) { put32(b, 40, 9); }, "chunk 'data' of 9 bytes runs past the end"},
      {"fmt-size-past-end", [](std::string& b) { put32(b, 16, 0xFFFFFFF0u); }, "chunk 'fmt ' of 4294967280 bytes"},
      {"fmt-too-short", [](std::string& b) { put32(b, 16, 8); }, "runs past the end"},
      {"adpcm-format", [](std::string& b) { put16(b, 20, 2); }, "format 2 (needs PCM, float or IMA ADPCM)"},
      {"24-bit", [](std::string& b) { put16(b, 34, 24); }, "PCM with 24 bits (needs 8 or 16)"},
      {"three-channels", [](std::string& b) { put16(b, 22, 3); }, "3 channels (needs 1 or 2)"},
      {"wrong-byte-rate", [](std::string& b) { put32(b, 28, 12345); }, "byte rate 12345"},
      {"wrong-block-align", [](std::string& b) { put16(b, 32, 4); }, "block align 4"},
      {"no-data-chunk", [](std::string& b) { std::memcpy(b.data() + 36, "junk", 4); }, "no data chunk"},
      {"half-a-frame",
       [](std::string& b) {
         // Drops one byte and then corrects both sizes, to 43 and 7, so that the odd length is the
         // only thing left wrong. Without the corrections a size check would answer first.
         b.pop_back();
         put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         put32(b, 40, 7);
       },
       "not a whole number of frames"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    const std::string name = std::string(c.name) + ".wav";
    writeFile(name, bytes);
    log().clear();
    EXPECT_EQ(AudioClip::Load(name), nullptr) << c.name;
    // The second attempt has to fail as well but add no line; the count of one below covers both
    // loads.
    EXPECT_EQ(AudioClip::Load(name), nullptr) << c.name;
    ASSERT_EQ(log().lines().size(), 1u) << c.name;
    EXPECT_EQ(log().lines()[0].level, LogLevel::Error);
    const std::string line = log().lines()[0].text;
    const std::string start = "Error loading file: " + soundPath(name) + ": ";
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    // The search begins after the path, so a file name cannot supply the wanted reason.
    EXPECT_NE(line.find(c.reason, start.size()), std::string::npos) << line;
  }
}

TEST_F(AudioTest, WrittenWavReadsBack) {
  WavWriter w(22050, 2);
  const std::vector<std::int16_t> s = {0, 32767, -32768, 100, -100, 7};
  w.append(s);
  // Six samples in two channels are three frames.
  EXPECT_EQ(w.frames(), 3u);
  std::string error;
  ASSERT_TRUE(w.write(soundPath("out.wav"), error)) << error;
  auto clip = AudioClip::Load("out.wav");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  std::vector<float> got(6);
  ASSERT_TRUE(clip->GetData(got.data(), 6, 0));
  // Multiplying by 32768 reverses the reader's scale. Every 16-bit value divided by a power of two
  // is exact in a float, so even 32767 and -32768 come back unchanged.
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(std::lround(got[i] * 32768), s[i]) << i;
  EXPECT_FALSE(w.write((dir / "no-such-dir" / "x.wav").string(), error));
}

TEST_F(AudioTest, StreamedWavIsTheSameFileAsTheWholeOne) {
  const std::vector<std::int16_t> a = {0, 32767, -32768, 100}, b = {-100, 7};
  WavWriter whole(22050, 2);
  whole.append(a);
  whole.append(b);
  std::string error;
  {
    WavFileWriter w(soundPath("streamed.wav"), 22050, 2);
    w.append(a);
    w.append(b);
    EXPECT_EQ(w.frames(), 3u);
    ASSERT_TRUE(w.finish(error)) << error;
  }
  const auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Compares every byte, so the header written by the streaming writer must match too, including
  // the sizes that are known only at the end.
  EXPECT_EQ(read(soundPath("streamed.wav")), whole.bytes());
  {
    // The end of this scope destroys the writer without finish(). The four samples must still read
    // back as two stereo frames.
    WavFileWriter cut(soundPath("cut.wav"), 22050, 2);  // never finished: the sizes go in anyway
    cut.append(a);
  }
  std::string why;
  // Parses the bytes directly, without going through a load by file name.
  auto clip = AudioClip::FromWav(read(soundPath("cut.wav")), "cut.wav", why);
  ASSERT_TRUE(clip) << why;
  EXPECT_EQ(clip->samples(), 2);
  // The constructor cannot report that the file failed to open. Appending must be harmless then,
  // and finish() is where the failure comes out, with the path in its message.
  WavFileWriter nowhere((dir / "no-such-dir" / "x.wav").string());
  nowhere.append(a);
  EXPECT_FALSE(nowhere.finish(error));
  EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
}

TEST_F(AudioTest, ClipDataIsBoundsChecked) {
  // Create returns null for no samples, for three channels and for a rate of zero.
  EXPECT_EQ(AudioClip::Create("bad", 0, 1, 44100), nullptr);
  EXPECT_EQ(AudioClip::Create("bad", 10, 3, 44100), nullptr);
  EXPECT_EQ(AudioClip::Create("bad", 10, 1, 0), nullptr);
  auto clip = AudioClip::Create("voice", 4, 2, 16000);
  ASSERT_TRUE(clip);
  // The length depends on frames and not on channels: 4 / 16000 s although the clip holds 8
  // floats.
  EXPECT_FLOAT_EQ(clip->length(), 4.f / 16000.f);
  const float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(clip->SetData(in, 8, 0));
  // The count is in floats but the offset in frames: two floats at frame 3 replace floats 6 and 7,
  // which is why the data read back ends in 1, 2.
  EXPECT_TRUE(clip->SetData(in, 2, 3));  // the last frame
  float out[8] = {};
  EXPECT_TRUE(clip->GetData(out, 8, 0));
  EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2}));
  log().clear();
  // Starting at frame 1 skips 2 floats, so 8 more would end at 10 in a clip of 8. Each of the four
  // refused calls logs one line.
  EXPECT_FALSE(clip->SetData(in, 8, 1));
  EXPECT_FALSE(clip->SetData(in, 2, -1));
  EXPECT_FALSE(clip->GetData(out, 9, 0));
  EXPECT_FALSE(clip->GetData(out, -1, 0));
  EXPECT_EQ(log().lines().size(), 4u);
}

// --- Playing on the loopback device ----------------------------------------------------------

TEST_F(AudioTest, PitchTwoPlaysHalfAsLongAtTwiceTheFrequency) {
  source->setClip(tone(440, 1));
  source->pitch = 2;
  source->Play();
  std::vector<std::int16_t> left;
  const auto frames = run(60, &left);
  for (int f = 0; f < 60; ++f) {
    // One second at double pitch lasts 30 frames. The peaks of frames 29 and 30 are left unchecked
    // because the sound fades out around that edge, while the playing flag is held to the exact
    // frame.
    if (f < 29) {
      EXPECT_GT(frames[f].peak, 3000) << f;
    } else if (f > 30) {
      EXPECT_EQ(frames[f].peak, 0) << f;
    }
    EXPECT_EQ(frames[f].playing, f < 30) << f;
  }
  // Zero crossings over the first 29 frames, all of them sounding.
  const int n = 29 * kFrame;
  int crossings = 0;
  // A sine changes sign twice per cycle, so half the crossings divided by the 29 / 60 s they span
  // gives the frequency. The 3% tolerance is about 26 Hz.
  for (int i = 1; i < n; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  const double hz = crossings / 2.0 / (n / 44100.0);
  EXPECT_NEAR(hz, 880, 880 * 0.03);
}

TEST_F(AudioTest, LoopKeepsPlayingUntilStopped) {
  source->setClip(tone(440, 0.1f));
  source->loop = true;
  source->Play();
  // The clip lasts 6 frames, so 30 frames take it through five passes.
  const auto looped = run(30);
  EXPECT_TRUE(looped.back().playing);
  EXPECT_GT(looped.back().peak, 3000);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  const auto after = run(3);
  // The first frame after the stop is not checked, since the limiter's look-ahead can still carry
  // a little sound into it.
  EXPECT_EQ(after[1].peak, 0);
  EXPECT_EQ(after[2].peak, 0);
}

TEST_F(AudioTest, PauseHoldsThePlace) {
  source->setClip(tone(440, 0.5f));
  source->Play();
  run(10);
  source->Pause();
  const auto paused = run(30);
  EXPECT_FALSE(paused.back().playing);
  EXPECT_EQ(paused.back().peak, 0);
  source->UnPause();
  const auto rest = run(30);
  // 10 frames were played before the pause; 20 remain.
  EXPECT_TRUE(rest[18].playing);
  EXPECT_FALSE(rest[21].playing);
}

TEST_F(AudioTest, OneShotPlaysOverWithoutInterrupting) {
  auto clip = level(0.25f, 0.5f);  // 30 frames
  source->setClip(clip);
  source->Play();
  const auto alone = run(10);
  // Without arguments this plays the source's own clip again. The first copy covers frames 0 to 29
  // and the shot 10 to 39, so both[5] is frame 15 with two copies sounding and both[25] is frame
  // 35 with the shot alone.
  source->PlayOneShot();
  const auto both = run(30);
  const double single = alone[5].mean;
  // Guards the ratios below, which silence would also satisfy, as twice zero is zero.
  ASSERT_GT(single, 1000);
  EXPECT_NEAR(both[5].mean, 2 * single, single * 0.05);  // both sound
  EXPECT_NEAR(both[25].mean, single, single * 0.05);     // the first has ended, the shot has not
  // The source counts as playing while a one-shot sounds, even after its main clip has ended.
  EXPECT_TRUE(both[25].playing);
  const auto end = run(3);
  EXPECT_FALSE(end[2].playing);
  EXPECT_EQ(end[2].peak, 0);
}

TEST_F(AudioTest, VolumeMuteAndListenerScaleThePeak) {
  auto* listener = engine->FindPath("Ears")->GetComponent<AudioListener>();
  source->setClip(tone(440, 1));
  // Restarts the clip with the given settings and takes the peak of the fifth frame, by which time
  // nothing from the previous setting is left in the output. Results are then compared as
  // fractions of the full peak.
  auto peakWith = [&](float volume, bool mute, float master) {
    source->volume = volume;
    source->mute = mute;
    listener->volume = master;
    source->Play();
    const auto f = run(5);
    return double(f[4].peak);
  };
  const double full = peakWith(1, false, 1);
  ASSERT_GT(full, 3000);
  EXPECT_NEAR(peakWith(0.5f, false, 1) / full, 0.5, 0.025);
  EXPECT_NEAR(peakWith(1, false, 0.5f) / full, 0.5, 0.025);
  EXPECT_EQ(peakWith(1, true, 1), 0);
  // A change while playing is heard from the next frame on (the master limiter's look-ahead
  // carries its first 2 ms a frame further).
  source->mute = false;
  source->Play();
  run(2);
  source->volume = 0.5f;
  EXPECT_NEAR(run(3)[2].peak / full, 0.5, 0.025);
}

// --- Timing without sound, clips that cannot play, and lifetimes --------------------------------

TEST_F(AudioTest, SilentDeviceKeepsTheSameTimeInRealSeconds) {
  auto clip = tone(440, 1);
  source->setClip(clip);
  source->pitch = 2;
  // Play is run inside the frame in both passes, so that the two recordings start at the same
  // point and can be compared index by index.
  inFrame = [this] { source->Play(); };
  const auto loud = run(40);
  // The silent device is opened before the assignment destroys the loopback one, so for a moment
  // both exist.
  device = AudioDevice::openNull();
  engine->clock().timeScale = 0;  // game time stands still; real time goes on
  inFrame = [this] { source->Play(); };
  const auto quiet = run(40);
  EXPECT_TRUE(loud[29].playing);
  // One second at pitch 2 is 30 frames, indexes 0 to 29. The silent device must show the same end
  // although nothing is heard and the game clock is stopped.
  EXPECT_FALSE(loud[30].playing);
  for (int f = 0; f < 40; ++f) {
    EXPECT_EQ(quiet[f].playing, loud[f].playing) << f;
    EXPECT_EQ(quiet[f].peak, 0);
  }
  source->loop = true;
  source->Play();
  // 40 frames is longer than the 30 the clip lasts, so still playing means the loop is kept
  // without sound too.
  EXPECT_TRUE(run(40).back().playing);
}

TEST_F(AudioTest, MissingClipIsReportedOnceAndStaysSilent) {
  // Two sources name the same missing file, and A is also asked for a one-shot, yet only one line
  // may be logged.
  engine->loadSceneFromText("S", R"({"objects": [
    {"name": "A", "components": [{"type": "AudioSource", "clip": "meow.wav", "volume": 0.5, "loop": true}]},
    {"name": "B", "components": [{"type": "AudioSource", "clip": "meow.wav"}]}]})",
                            "s.json");
  source = engine->FindPath("A")->GetComponent<AudioSource>();
  source->PlayOneShot();
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(log().lines().size(), 1u);
  EXPECT_EQ(log().lines()[0].text, "Error loading file: " + soundPath("meow.wav") + ": cannot read the file");
  EXPECT_EQ(run(2).back().peak, 0);
}

TEST_F(AudioTest, SceneValuesOutOfRangeAreRefused) {
  // Zero and negative pitch are refused, as is a volume above the allowed range. The scene load
  // throws, so a bad value does not reach a playing source.
  for (const char* fields : {R"("volume": 1.5)", R"("pitch": 0)", R"("pitch": -1)"}) {
    const std::string text =
        std::string(R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", )") + fields + "}]}]}";
    EXPECT_THROW(engine->loadSceneFromText("Bad", text, "bad.json"), SceneError) << fields;
  }
  EXPECT_THROW(engine->loadSceneFromText(
                   "Bad", R"({"objects": [{"name": "A", "components": [{"type": "AudioListener", "volume": -0.1}]}]})",
                   "bad.json"),
               SceneError);
}

TEST_F(AudioTest, PlayOnAwakeStartsWithTheSceneAndIsDumped) {
  // Both bytes of every sample are 0x20, so each is 0x2020 = 8224, about a quarter of full scale
  // and well above the peak tested below. 4410 samples at half pitch last 0.2 s, or 12 frames.
  writeFile("purr.wav", wavBytes(1, 1, 44100, 16, std::string(2 * 4410, '\x20')));  // 0.1 s
  engine->loadSceneFromText("S", R"({"objects": [
    {"name": "Cat", "components": [{"type": "AudioSource", "clip": "purr.wav", "pitch": 0.5}]}]})",
                            "s.json");
  source = engine->FindPath("Cat")->GetComponent<AudioSource>();
  const auto f = run(11);
  EXPECT_GT(f[0].peak, 1000);
  EXPECT_TRUE(f[10].playing);  // 0.2 s at half speed
  const Json d = dumpState(*engine, [](const GameObject*) { return Vec2{}; });
  const Json& state = d["objects"][0]["components"]["AudioSource"];
  EXPECT_EQ(state["clip"], "purr.wav");
  EXPECT_EQ(state["isPlaying"], true);
  // This is the twelfth frame. The dump is taken after its samples are rendered, so the clip has
  // just ended there, whereas the flag kept by run() is read before rendering.
  run(1);
  EXPECT_EQ(dumpState(*engine,
                      [](const GameObject*) { return Vec2{}; })["objects"][0]["components"]["AudioSource"]["isPlaying"],
            false);
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(AudioTest, DestroyingGivesBackVoicesAndBuffers) {
  auto clip = tone(440, 1);
  source->setClip(clip);
  source->Play();
  source->PlayOneShot(clip, 0.5f);
  // One voice for Play and one for the one-shot, each counted on its own.
  EXPECT_EQ(device->voiceCount(), 2);
  run(2);
  // The test still holds its pointer, so the clip object exists but can no longer be played; the
  // later Play must leave the source stopped.
  clip->Destroy();  // the voices playing it stop; the source lives on, silent
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(run(2)[1].peak, 0);
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  engine->Destroy(&source->gameObject());
  // run() reads this pointer, so it is cleared before the next frame. The voice count is checked
  // only after that frame.
  source = nullptr;
  run(1);
  EXPECT_EQ(device->voiceCount(), 0);
}

TEST_F(AudioTest, SourcesMoveToANewDevice) {
  source->setClip(tone(440, 1));
  source->Play();
  run(2);
  // Until the next device opens there is none at all, and isPlaying must answer without reaching
  // for the old one.
  device.reset();  // the source's voices go with it
  EXPECT_FALSE(source->isPlaying());
  // The rate matches the 735 samples that run() asks for per frame.
  device = AudioDevice::openLoopback(44100);
  // Playback does not resume by itself on the new device; it needs a new Play, which takes a
  // single voice there.
  source->Play();
  const auto f = run(2);
  EXPECT_TRUE(f[1].playing);
  EXPECT_GT(f[1].peak, 3000);
  EXPECT_EQ(device->voiceCount(), 1);
}

}  // namespace
