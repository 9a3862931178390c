// The sample conversion and the detection rule on their boundary values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "voice/AudioClip2ByteConverter.h"
#include "voice/VoiceDetectionManager.h"

using namespace Brackwell::Plugins::SpeechRepeater;

namespace {

using Bytes = std::vector<std::uint8_t>;

/// The low 16 bits of trunc(s × 32767) worked out in 64-bit integers, for products past the int range.
Bytes wide(float s) {
  // 65537 * 32767 rounds in float to 2147450880, or 0x7FFF8000, which leaves the bytes 00 80.
  const float p = s * 32767.0f;
  // The signed cast cuts toward zero; the unsigned one then wraps negatives by a defined rule, so
  // -16383 becomes 0xC001.
  const auto v = static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(p)) & 0xFFFF);
  return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}

}  // namespace

TEST(FloatToByte, TruncatesWrapsAndZeroesNonFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  // Samples become 16-bit values, low byte first: 0.5 * 32767 = 16383.5 is cut to 16383, 0x3FFF,
  // stored as FF 3F.
  const struct {
    std::vector<float> in;
    Bytes out;
  } cases[] = {
      {{1.0f, -1.0f, 0.5f}, {0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x3F}},
      {{0.00002f}, {0x00, 0x00}},
      {{1.5f}, {0xFE, 0xBF}},    // -16386: wrapped, not clamped
      {{2.0f}, {0xFE, 0xFF}},    // -2
      {{-1.5f}, {0x02, 0x40}},   // 16386
      {{-0.5f}, {0x01, 0xC0}},   // -16383: toward zero
      {{std::nanf(""), inf, -inf}, {0, 0, 0, 0, 0, 0}},
      {{}, {}},
      {{65537.0f}, wide(65537.0f)},  // past the int range: still the low 16 bits
      {{-65537.0f}, wide(-65537.0f)},
  };
  for (const auto& c : cases) EXPECT_EQ(AudioClip2ByteConverter::FloatToByte(c.in), c.out) << c.in.size();
}

TEST(FloatToByte, ReusedBufferGivesTheSameBytesInTheSameStorage) {
  std::vector<float> ring(44100);
  // The 1.2 takes some samples past full scale, so the comparison covers wrapped values too.
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = std::sin(static_cast<float>(i) * 0.01f) * 1.2f;
  Bytes buf;
  AudioClip2ByteConverter::FloatToByte(ring, buf);
  // Taken after the first call, which may allocate. The second has the same size and must
  // overwrite in place.
  const auto* storage = buf.data();
  ring[7] = 0.5f;
  AudioClip2ByteConverter::FloatToByte(ring, buf);
  EXPECT_EQ(buf.data(), storage);
  // The changed sample must show, with nothing left over from the first pass.
  EXPECT_EQ(buf, AudioClip2ByteConverter::FloatToByte(ring));
}

TEST(CheckVoice, PeakIsSignedAndMeanSquareIsStrict) {
  // The negative cases keep the two rules apart: no sample is above zero, so only the mean square
  // can find a voice. A single -0.9 among 44100 samples adds just 0.81 / 44100 to it, about
  // 0.00002.
  const struct {
    const char* what;
    float fill;     // every sample
    float single;   // then one sample at index 100 (NaN: none)
    bool voice;
  } cases[] = {
      {"silence", 0, NAN, false},
      {"one sample of 0.3 is a peak", 0, 0.3f, true},
      {"one sample of -0.9 is no peak", 0, -0.9f, false},
      {"0.2 exactly is 6553/32768, below", 0, 0.2f, false},
      {"0.20002 is 6554/32768, above", 0, 0.20002f, true},
      {"all -0.45: mean square 0.2025", -0.45f, NAN, true},
      {"all -0.44: mean square 0.1936", -0.44f, NAN, false},
  };
  Config config;
  VoiceDetectionManager detector(config);
  for (const auto& c : cases) {
    std::vector<float> ring(44100, c.fill);
    if (!std::isnan(c.single)) ring[100] = c.single;
    EXPECT_EQ(detector.CheckVoice(AudioClip2ByteConverter::FloatToByte(ring)), c.voice) << c.what;
  }
  EXPECT_FALSE(detector.CheckVoice({})) << "an empty block is quiet";
}

TEST(CheckVoice, ReadsTheThresholdAtEveryCheck) {
  Config config;
  VoiceDetectionManager detector(config);
  std::vector<float> ring(1000, 0.f);
  ring[3] = 0.3f;
  const Bytes bytes = AudioClip2ByteConverter::FloatToByte(ring);
  EXPECT_TRUE(detector.CheckVoice(bytes));
  // Changed after the detector was built, so a threshold copied in its constructor would fail
  // here. The 0.3 peak beats the default but not 0.5.
  config.voiceDetectionThreshold = 0.5;
  EXPECT_FALSE(detector.CheckVoice(bytes));
  EXPECT_EQ(detector.threshold(), 0.5);
}
