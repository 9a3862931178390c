// True peak by a windowed-sinc interpolator, BS.1770 loudness (K-weighting, 400 ms blocks a
// tenth of a second apart, the absolute and the relative gate), and the master limiter.
#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

namespace {

constexpr int kPhases = 4;
constexpr int kSpan = 2 * TruePeak::kDelay;  // taps per phase

/// The interpolator's taps for the points 1/4, 2/4 and 3/4 of the way between two samples:
/// a Kaiser-windowed sinc, each phase scaled to pass a constant unchanged.
const std::array<std::array<float, kSpan>, kPhases - 1>& taps() {
  static const auto table = [] {
    auto i0 = [](double x) {
      double sum = 1, term = 1;
      for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
      }
      return sum;
    };
    constexpr double beta = 5;
    std::array<std::array<float, kSpan>, kPhases - 1> out{};
    for (int p = 1; p < kPhases; ++p) {
      const double frac = static_cast<double>(p) / kPhases;
      std::array<double, kSpan> c{};
      double sum = 0;
      for (int j = 0; j < kSpan; ++j) {
        // Tap j weighs the sample j - (kDelay - 1) places from the left end of the gap.
        const double t = frac - static_cast<double>(j - (TruePeak::kDelay - 1));
        const double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        const double r = t / TruePeak::kDelay;
        c[static_cast<std::size_t>(j)] = sinc * i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / i0(beta);
        sum += c[static_cast<std::size_t>(j)];
      }
      for (int j = 0; j < kSpan; ++j)
        out[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(j)] = static_cast<float>(c[static_cast<std::size_t>(j)] / sum);
    }
    return out;
  }();
  return table;
}

/// A biquad section, direct form I in double precision.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The K-weighting of BS.1770 at any rate: its high shelf and its high-pass, from their analogue
// definitions by the bilinear transform.
Biquad shelf(int rate) {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(std::numbers::pi * f0 / rate);
  const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1 + k / q + k * k;
  Biquad b;
  b.b0 = (vh + vb * k / q + k * k) / a0;
  b.b1 = 2 * (k * k - vh) / a0;
  b.b2 = (vh - vb * k / q + k * k) / a0;
  b.a1 = 2 * (k * k - 1) / a0;
  b.a2 = (1 - k / q + k * k) / a0;
  return b;
}

Biquad highpass(int rate, double f0, double q) {
  const double k = std::tan(std::numbers::pi * f0 / rate);
  const double a0 = 1 + k / q + k * k;
  Biquad b;
  b.b0 = 1 / a0;
  b.b1 = -2 / a0;
  b.b2 = 1 / a0;
  b.a1 = 2 * (k * k - 1) / a0;
  b.a2 = (1 - k / q + k * k) / a0;
  return b;
}

double lufs(double power) { return power > 0 ? -0.691 + 10 * std::log10(power) : -200; }

}  // namespace

float TruePeak::push(float x) {
  pos_ = (pos_ + 1) & (kHistory - 1);
  h_[pos_] = x;
  // The gap ends kDelay samples back; tap j takes the sample kSpan - j back.
  auto at = [this](int back) { return h_[(pos_ - static_cast<unsigned>(back)) & (kHistory - 1)]; };
  float peak = std::max(std::abs(at(kDelay)), std::abs(at(kDelay + 1)));
  for (const auto& phase : taps()) {
    float y = 0;
    for (int j = 0; j < kSpan; ++j) y += phase[static_cast<std::size_t>(j)] * at(kSpan - j);
    peak = std::max(peak, std::abs(y));
  }
  return peak;
}

float TruePeak::overshoot() {
  static const float most = [] {
    float m = 1;
    for (const auto& phase : taps()) {
      float sum = 0;
      for (float t : phase) sum += std::abs(t);
      m = std::max(m, sum);
    }
    return m;
  }();
  return most;
}

float truePeakOf(const float* x, std::size_t frames, int channels, int channel) {
  TruePeak tp;
  float peak = 0;
  for (std::size_t i = 0; i < frames + TruePeak::kDelay; ++i)
    peak = std::max(peak, tp.push(i < frames ? x[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] : 0.f));
  return peak;
}

LoudnessFigures measure(const float* x, std::size_t frames, int channels, int rate, double highpassHz) {
  LoudnessFigures f;
  if (channels <= 0 || rate <= 0) return f;
  const auto nc = static_cast<std::size_t>(channels);
  f.seconds = static_cast<double>(frames) / rate;
  // Channel by channel: the phone's speaker, then the K-weighting, squared and summed per 100 ms.
  const std::size_t step = static_cast<std::size_t>(rate) / 10;
  std::vector<double> quarter((frames + step - 1) / std::max<std::size_t>(step, 1), 0.0);
  double peak = 0, truePeak = 0, sum = 0;
  for (std::size_t c = 0; c < nc; ++c) {
    Biquad hp1 = highpass(rate, highpassHz > 0 ? highpassHz : 1, 0.5411961), hp2 = highpass(rate, highpassHz > 0 ? highpassHz : 1, 1.3065630);
    Biquad k1 = shelf(rate), k2 = highpass(rate, 38.13547087602444, 0.5003270373238773);
    std::vector<float> heard(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      const float v = x[i * nc + c];
      sum += v;
      peak = std::max(peak, static_cast<double>(std::abs(v)));
      if (std::abs(v) >= 32767.f / 32768.f) ++f.clipped;
      double s = v;
      if (highpassHz > 0) s = hp2.run(hp1.run(s));
      heard[i] = static_cast<float>(s);
      const double k = k2.run(k1.run(s));
      quarter[i / step] += k * k;
    }
    truePeak = std::max(truePeak, static_cast<double>(truePeakOf(heard.data(), frames, 1, 0)));
  }
  f.dc = frames ? sum / static_cast<double>(frames * nc) : 0;
  f.samplePeakDb = peak > 0 ? 20 * std::log10(peak) : -200;
  f.truePeakDb = truePeak > 0 ? 20 * std::log10(truePeak) : -200;
  // 400 ms blocks, each starting 100 ms after the last.
  std::vector<double> blocks;
  for (std::size_t b = 0; b + 4 <= quarter.size(); ++b)
    blocks.push_back((quarter[b] + quarter[b + 1] + quarter[b + 2] + quarter[b + 3]) / static_cast<double>(4 * step));
  // A sound shorter than a block (a tap, a step) is one block of its own length.
  if (blocks.empty() && frames > 0) {
    double all = 0;
    for (double q : quarter) all += q;
    blocks.push_back(all / static_cast<double>(frames));
  }
  auto gated = [&blocks](double gate) {
    double p = 0;
    std::size_t n = 0;
    for (double b : blocks)
      if (lufs(b) > gate) {
        p += b;
        ++n;
      }
    return n ? p / static_cast<double>(n) : 0.0;
  };
  const double absolute = gated(-70);
  if (absolute <= 0) return f;
  const double relative = gated(lufs(absolute) - 10);
  f.integrated = relative > 0 ? lufs(relative) : -70;
  return f;
}

MasterLimiter::MasterLimiter(int rate, float ceilingDb)
    // A hair under the ceiling: the gain changes a little across the few samples a peak between
    // samples is made of.
    : threshold_(std::pow(10.f, (ceilingDb - 0.1f) / 20.f)),
      release_(1 - std::exp(-1.0 / (0.1 * std::max(1, rate)))),
      quiet_(threshold_ / TruePeak::overshoot()),
      delay_(static_cast<std::size_t>(2 * latency()), 0.f) {
  needed_.fill(1);
  held_.fill(1);
}

void MasterLimiter::process(float* s, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    float& l = s[2 * i];
    float& r = s[2 * i + 1];
    const std::uint64_t now = ++step_;
    // Most sound is far under the ceiling: a peak needs a loud sample among the taps' span.
    if (std::max(std::abs(l), std::abs(r)) >= quiet_) loudUntil_ = now + 2 * TruePeak::kDelay + 1;
    float peak = 0;
    if (now <= loudUntil_) {
      peak = std::max(left_.push(l), right_.push(r));
    } else {
      left_.feed(l);
      right_.feed(r);
    }
    const float need = peak > threshold_ ? threshold_ / peak : 1.f;
    needed_[now % kHold] = need;
    auto low = [this](unsigned k) -> std::uint64_t& { return lows_[(lowsFront_ + k) % kHold]; };
    while (lowsCount_ > 0 && needed_[low(lowsCount_ - 1) % kHold] >= need) --lowsCount_;
    low(lowsCount_++) = now;
    if (low(0) + kHold <= now) {
      lowsFront_ = (lowsFront_ + 1) % kHold;
      --lowsCount_;
    }
    // Held at the lowest gain any peak in the hold asks for, then let back up slowly; the average
    // over the window reaches that gain by the time the peak comes out of the delay.
    const float lowest = needed_[low(0) % kHold];
    released_ = std::min(lowest, static_cast<float>(released_ + (1 - released_) * release_));
    heldPos_ = (heldPos_ + 1) % kWindow;
    heldSum_ += released_ - held_[heldPos_];
    held_[heldPos_] = released_;
    gain_ = static_cast<float>(std::min(1.0, heldSum_ / kWindow));
    float* d = &delay_[2 * delayPos_];
    const float outL = d[0] * gain_, outR = d[1] * gain_;
    d[0] = l;
    d[1] = r;
    delayPos_ = (delayPos_ + 1) % static_cast<std::size_t>(latency());
    l = outL;
    r = outR;
  }
}

}  // namespace eng
