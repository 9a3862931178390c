// A three-second utterance rendered through each of the cat's voices (pitch and mixer group in
// software), beside a plain copy of its samples and the resampling alone, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/SoftEffects.h"

namespace {

constexpr int kRate = 44100;
constexpr float kPitch = 1.6f;

/// Three seconds of a buzz through two moving formants, in syllables: speech enough for the effects.
const std::vector<float>& utterance() {
  static const std::vector<float> s = [] {
    std::vector<float> v(3 * kRate);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    double phase = 0, lp = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double t = double(i) / kRate;
      phase += (140 + 30 * std::sin(6.2832 * 0.7 * t)) / kRate;
      const double buzz = 2 * (phase - std::floor(phase)) - 1 + noise(rng);
      lp += 0.2 * (buzz - lp);
      v[i] = static_cast<float>(0.4 * lp * std::max(0.0, std::sin(6.2832 * 2.5 * t)));
    }
    return v;
  }();
  return s;
}

const eng::AudioMixer& mixer() {
  static const std::shared_ptr<eng::AudioMixer> m = eng::AudioMixer::load(std::string(MIMICAT_ASSET_DIR) + "/audio/mixer.json");
  return *m;
}

void Copy(benchmark::State& state) {
  const std::vector<float>& x = utterance();
  for (auto _ : state) {
    std::vector<float> y(x);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(Copy)->Unit(benchmark::kMillisecond);

void ResampleOnly(benchmark::State& state) {
  const std::vector<float>& x = utterance();
  for (auto _ : state) benchmark::DoNotOptimize(eng::SoftEffects::resample(x.data(), x.size(), kPitch));
}
BENCHMARK(ResampleOnly)->Unit(benchmark::kMillisecond);

void Voice(benchmark::State& state, const char* group) {
  const std::vector<float>& x = utterance();
  eng::SoftEffects fx;
  for (auto _ : state) benchmark::DoNotOptimize(fx.render(x.data(), x.size(), kRate, kPitch, &mixer(), group));
}
BENCHMARK_CAPTURE(Voice, DEFAULT, "DEFAULT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Voice, ROBOT, "ROBOT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Voice, TEENAGER, "TEENAGER")->Unit(benchmark::kMillisecond);

}  // namespace

// The master limiter over a second of stereo that it must hold down, beside copying the same second.
namespace {

const std::vector<float>& loudSecond() {
  static const std::vector<float> s = [] {
    std::vector<float> v(2 * kRate);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-1, 1);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.6f * std::sin(float(i) * 0.03f) + ((i / 2) % 4410 < 800 ? 3 * u(rng) : 0.f);
    return v;
  }();
  return s;
}

void CopyStereoSecond(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<float> y(loudSecond());
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(CopyStereoSecond)->Unit(benchmark::kMillisecond);

void MasterLimiterStereoSecond(benchmark::State& state) {
  eng::MasterLimiter limiter(kRate);
  for (auto _ : state) {
    std::vector<float> y(loudSecond());
    limiter.process(y.data(), y.size() / 2);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(MasterLimiterStereoSecond)->Unit(benchmark::kMillisecond);

}  // namespace
