// The meter against signals whose figures are known, and the limiter on quiet and loud sound.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/audio/Loudness.h"

using namespace eng;

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

/// Stereo frames of a sine of `amplitude` at `hz`, starting at `phase` radians.
std::vector<float> sine(double hz, double amplitude, double seconds, double phase = 0) {
  std::vector<float> x(2 * static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < x.size() / 2; ++i)
    x[2 * i] = x[2 * i + 1] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * double(i) / kRate + phase));
  return x;
}

double truePeakDb(const std::vector<float>& x) {
  const float p = std::max(truePeakOf(x.data(), x.size() / 2, 2, 0), truePeakOf(x.data(), x.size() / 2, 2, 1));
  return 20 * std::log10(p);
}

}  // namespace

TEST(Loudness, KnownSignals) {
  // A 997 Hz tone at -20 dBFS in both channels reads -20 LUFS.
  const auto tone = sine(997, 0.1, 5);
  EXPECT_NEAR(measure(tone.data(), tone.size() / 2, 2, kRate).integrated, -20, 0.1);
  // A quarter of the rate, sampled half-way between its crests: the samples say -3 dB, the
  // wave between them reaches full scale.
  const auto between = sine(kRate / 4.0, 1.0, 1, kTwoPi / 8);
  const LoudnessFigures f = measure(between.data(), between.size() / 2, 2, kRate);
  EXPECT_NEAR(f.samplePeakDb, -3.01, 0.05);
  EXPECT_NEAR(f.truePeakDb, 0, 0.2);
  // A phone's speaker leaves little of a 60 Hz hum.
  const auto hum = sine(60, 0.5, 3);
  EXPECT_LT(measure(hum.data(), hum.size() / 2, 2, kRate, 300).integrated,
            measure(hum.data(), hum.size() / 2, 2, kRate).integrated - 20);
  const std::vector<float> silence(2 * kRate, 0.f);
  EXPECT_EQ(measure(silence.data(), kRate, 2, kRate).integrated, -70);
}

TEST(MasterLimiter, QuietSoundPassesOnlyDelayedAndLoudSoundStaysUnderTheCeiling) {
  MasterLimiter quiet(kRate);
  auto x = sine(440, 0.5, 1);
  const auto original = x;
  quiet.process(x.data(), x.size() / 2);
  const auto d = static_cast<std::size_t>(2 * MasterLimiter::latency());
  for (std::size_t i = d; i < x.size(); ++i) ASSERT_EQ(x[i], original[i - d]) << i;
  EXPECT_EQ(quiet.gain(), 1.f);

  // Twelve times full scale: a crowd of noise bursts over a tone whose peaks fall between samples.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  auto loud = sine(kRate / 4.0, 1.0, 2, kTwoPi / 8);
  for (std::size_t i = 0; i < loud.size(); ++i)
    if ((i / 2) % 11025 < 3000) loud[i] += 11 * u(rng);
  MasterLimiter limiter(kRate);
  limiter.process(loud.data(), loud.size() / 2);
  EXPECT_LE(truePeakDb(loud), -1.0);
  EXPECT_GT(truePeakDb(loud), -1.5) << "held at the ceiling, not far under it";
}
