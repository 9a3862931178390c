// The microphone's capture ring, fed by a script and by a WAV file frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/Microphone.h"
#include "platform/audio/OpenALMicrophone.h"
#include "platform/audio/WavMicrophone.h"
#include "platform/audio/WavWriter.h"
#include "platform/core/Log.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr double kDt = 1.0 / 60.0;

class MicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log().clear();
    dir = fs::temp_directory_path() /
          ("mimicat-mic-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    Microphone::setBackend(nullptr);
    fs::remove_all(dir);
  }

  /// A WAV of `seconds` of a counting ramp (sample i holds i / 32768), so a test can tell which
  /// samples arrived; stereo files carry it on the left and its negative on the right plus 2i.
  fs::path rampWav(int rate, int channels, int frames) const {
    WavWriter w(rate, channels);
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i) {
      s.push_back(static_cast<std::int16_t>(i));
      if (channels == 2) s.push_back(static_cast<std::int16_t>(i + 2 * i));
    }
    w.append(s);
    const fs::path p = dir / "ramp.wav";
    std::string error;
    EXPECT_TRUE(w.write(p.string(), error)) << error;
    return p;
  }

  fs::path dir;
};

TEST_F(MicTest, ScriptedRingAdvancesWrapsAndHoldsWhenStarved) {
  auto owned = std::make_unique<ScriptedMicrophone>();
  ScriptedMicrophone* mic = owned.get();
  Microphone::setBackend(std::move(owned));
  const std::string name = Microphone::devices().at(0);
  auto clip = Microphone::Start(name, true, 1, 1000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(mic->frequency, 1000);
  EXPECT_EQ(clip->samples(), 1000);

  mic->pending.assign(600, 0.25f);
  Microphone::pump(kDt);
  EXPECT_EQ(Microphone::GetPosition(name), 600);
  // A starved frame: nothing arrives, the ring and its position stay.
  Microphone::pump(kDt);
  EXPECT_EQ(Microphone::GetPosition(name), 600);
  // Past the end the writing goes on from the start.
  mic->pending.assign(500, 0.5f);
  Microphone::pump(kDt);
  EXPECT_EQ(Microphone::GetPosition(name), 100);
  std::vector<float> got(1000);
  clip->GetData(got.data(), 1000, 0);
  EXPECT_FLOAT_EQ(got[99], 0.5f);
  EXPECT_FLOAT_EQ(got[100], 0.25f);
  EXPECT_FLOAT_EQ(got[999], 0.5f);

  Microphone::End(name);
  EXPECT_FALSE(Microphone::IsRecording(name));
  EXPECT_FALSE(mic->started);
  mic->pending.assign(10, 1.f);
  Microphone::pump(kDt);
  EXPECT_EQ(Microphone::GetPosition(name), 0);
}

TEST_F(MicTest, HeldTheDeviceStopsAndThenGoesOnIntoTheSameRing) {
  struct Mic : ScriptedMicrophone {
    bool refuse = false;
    int begins = 0;
    bool begin(const std::string& d, int f) override {
      ++begins;
      return !refuse && ScriptedMicrophone::begin(d, f);
    }
  };
  auto owned = std::make_unique<Mic>();
  Mic* mic = owned.get();
  Microphone::setBackend(std::move(owned));
  const std::string name = Microphone::devices().at(0);
  auto clip = Microphone::Start(name, true, 1, 1000);
  ASSERT_NE(clip, nullptr);
  mic->pending.assign(600, 0.25f);
  Microphone::pump(kDt);

  Microphone::hold(true);
  EXPECT_FALSE(mic->started) << "nothing is heard while the game is away";
  EXPECT_TRUE(Microphone::IsRecording(name));
  Microphone::hold(false);
  EXPECT_TRUE(mic->started);
  EXPECT_EQ(mic->frequency, 1000);
  EXPECT_EQ(mic->begins, 2);
  mic->pending.assign(100, 0.5f);
  Microphone::pump(kDt);
  EXPECT_EQ(Microphone::GetPosition(name), 700) << "on from where it stood";
  Microphone::hold(false);
  EXPECT_EQ(mic->begins, 2) << "not held: nothing to start again";

  // A device gone while the game was away: the ring stays as it is, and nothing records.
  Microphone::hold(true);
  mic->refuse = true;
  Microphone::hold(false);
  EXPECT_FALSE(Microphone::IsRecording(name));
}

TEST_F(MicTest, WavArrivesFrameByFrameThenSilence) {
  // 0.5 s at 8 kHz heard at 16 kHz: each frame brings 1/60 of 16000 samples, the fraction carried.
  std::string why;
  auto wav = WavMicrophone::open(rampWav(8000, 1, 4000), why);
  ASSERT_NE(wav, nullptr) << why;
  Microphone::setBackend(std::move(wav));
  ASSERT_EQ(Microphone::devices(), std::vector<std::string>{"WAV: ramp.wav"});
  auto clip = Microphone::Start("WAV: ramp.wav", true, 2, 16000);
  ASSERT_NE(clip, nullptr);
  long expected = 0;
  for (int f = 1; f <= 45; ++f) {
    Microphone::pump(kDt);
    expected = std::lround(f * 16000.0 / 60.0) % 32000;
    ASSERT_EQ(Microphone::GetPosition("WAV: ramp.wav"), expected) << f;
  }
  std::vector<float> got(32000);
  clip->GetData(got.data(), 32000, 0);
  // Linear resampling to twice the rate puts halfway values between the file's samples.
  EXPECT_NEAR(got[2000] * 32768, 1000, 1e-3);
  EXPECT_NEAR(got[2001] * 32768, 1000.5, 1e-3);
  // After the file's 8000 resampled samples, silence.
  EXPECT_NEAR(got[7999] * 32768, 3999, 1e-3);
  EXPECT_EQ(got[8000], 0.f);
  EXPECT_EQ(got[11999], 0.f);
}

TEST_F(MicTest, WavIsMixedToMonoAndRunsOnWhileNobodyRecords) {
  std::string why;
  auto wav = WavMicrophone::open(rampWav(1000, 2, 1000), why);
  ASSERT_NE(wav, nullptr) << why;
  Microphone::setBackend(std::move(wav));
  const std::string name = "WAV: ramp.wav";
  // Half a second passes before anyone records; recording then hears the file from there.
  for (int f = 0; f < 30; ++f) Microphone::pump(kDt);
  auto clip = Microphone::Start(name, true, 1, 1000);
  Microphone::pump(kDt);
  std::vector<float> got(1000);
  clip->GetData(got.data(), 1000, 0);
  EXPECT_NEAR(got[0] * 32768, (500 + 1500) / 2.0, 1e-3);  // the mean of left and right
  EXPECT_EQ(Microphone::GetPosition(name), 17);
  // A tenth of a second unheard, then the file goes on from where the room would be.
  Microphone::End(name);
  for (int f = 0; f < 6; ++f) Microphone::pump(kDt);
  clip = Microphone::Start(name, true, 1, 1000);
  EXPECT_EQ(Microphone::GetPosition(name), 0);
  Microphone::pump(kDt);
  clip->GetData(got.data(), 1000, 0);
  EXPECT_NEAR(got[0] * 32768, 2 * (517 + 100), 2);
}

TEST_F(MicTest, LongWavIsReadAsItIsHeardWithTheSamplesOfTheWholeFile) {
  // Longer than the reader's window, stereo, at half the capture rate, with a stretch nobody
  // hears: what arrives is the whole file decoded, mixed and interpolated.
  const int frames = 30000;
  WavWriter w(22050, 2);
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(static_cast<std::int16_t>((i * 37) % 65536 - 32768));
    s.push_back(static_cast<std::int16_t>((i * 91) % 30000));
  }
  w.append(s);
  const fs::path p = dir / "long.wav";
  std::string error, why;
  ASSERT_TRUE(w.write(p.string(), error)) << error;
  auto whole = AudioClip::FromWav(w.bytes(), "long.wav", why);
  ASSERT_TRUE(whole) << why;
  const auto expected = [&](std::size_t i) {
    const auto mono = [&](std::size_t k) {
      k = std::min<std::size_t>(k, frames - 1);
      return (whole->data()[2 * k] + whole->data()[2 * k + 1]) / 2.f;
    };
    const double at = static_cast<double>(i) * 0.5;
    const auto k = static_cast<std::size_t>(at);
    const float f = static_cast<float>(at - static_cast<double>(k));
    return i < 2u * frames ? mono(k) + (mono(k + 1) - mono(k)) * f : 0.f;
  };
  auto wav = WavMicrophone::open(p, why);
  ASSERT_NE(wav, nullptr) << why;
  MicrophoneBackend& mic = *wav;
  ASSERT_TRUE(mic.begin("WAV: long.wav", 44100));
  std::vector<float> got;
  std::size_t at = 0;
  for (int f = 0; f < 120; ++f) {  // two seconds: past the file's 1.36 s, into silence
    if (f == 20) {
      mic.end();
      for (int skip = 0; skip < 10; ++skip) mic.idle(kDt);
      at += 7350;
      mic.begin("WAV: long.wav", 44100);
    }
    got.clear();
    mic.read(got, kDt);
    ASSERT_EQ(got.size(), 735u);
    for (std::size_t i = 0; i < got.size(); ++i, ++at) ASSERT_EQ(got[i], expected(at)) << at;
  }
}

TEST_F(MicTest, UnusableWavIsRefusedWithTheReason) {
  std::ofstream(dir / "bad.wav", std::ios::binary) << "RIFF....WAVEjunk";
  std::string why;
  EXPECT_EQ(WavMicrophone::open(dir / "bad.wav", why), nullptr);
  EXPECT_NE(why.find("bad.wav"), std::string::npos) << why;
  why.clear();
  EXPECT_EQ(WavMicrophone::open(dir / "missing.wav", why), nullptr);
  EXPECT_NE(why.find("missing.wav"), std::string::npos) << why;
  // A float file is checked through at the start: a bad value anywhere refuses it.
  std::string nan(4 * 10000, '\0');
  const float bad = NAN;
  std::memcpy(nan.data() + 4 * 9000, &bad, 4);
  std::string wav = "RIFF" + std::string(4, '\0') + "WAVEfmt " + std::string("\x10\0\0\0\3\0\1\0\x44\xac\0\0\x10\xb1\x02\0\4\0\x20\0", 20) +
                    "data" + std::string("\x40\x9c\0\0", 4) + nan;
  const auto riff = static_cast<std::uint32_t>(wav.size() - 8);
  std::memcpy(wav.data() + 4, &riff, 4);  // little-endian hosts
  std::ofstream(dir / "nan.wav", std::ios::binary) << wav;
  EXPECT_EQ(WavMicrophone::open(dir / "nan.wav", why), nullptr);
  EXPECT_NE(why.find("sample 9000 is not a finite number"), std::string::npos) << why;
}

TEST_F(MicTest, OpenALDeviceThatWillNotOpenFailsWithOneLine) {
  // Only OpenAL's null backend, which has no capture: what is tested is our side of a failed
  // open, and the machine's sound servers (busy with other tests) stay out of it.
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  Microphone::setBackend(std::make_unique<OpenALMicrophone>());
  MicrophoneBackend* mic = Microphone::backend();
  EXPECT_FALSE(mic->begin("no such capture device", 44100));
  EXPECT_FALSE(mic->begin("no such capture device", 44100));
  EXPECT_EQ(log().lines().size(), 1u);
  std::vector<float> out;
  mic->read(out, kDt);
  EXPECT_TRUE(out.empty());
}

}  // namespace
