// The software mixer group: a sinc resampler, our own chorus, flanger, echo, ring modulator,
// pitch shifter, frequency shifter and distortion, taking the mixer asset's parameters with the
// meanings and defaults of the device's effect extension, and a soft limit.
#include "platform/audio/SoftEffects.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/efx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

constexpr double kPi = std::numbers::pi;

float param(const MixerEffect& e, const char* name, float fallback) {
  for (const MixerEffect::Param& p : e.params)
    if (p.name == name) return p.value;
  return fallback;
}

// ---- resampling ---------------------------------------------------------------------------

// A Kaiser-windowed sinc, tabulated over its zero crossings.
constexpr int kZeros = 10;
constexpr int kTableSteps = 512;  // entries per zero crossing

double besselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

const std::vector<float>& sincTable() {
  static const std::vector<float> t = [] {
    constexpr double beta = 8.0;
    std::vector<float> v(kZeros * kTableSteps + 2, 0.f);
    for (int i = 0; i <= kZeros * kTableSteps; ++i) {
      const double u = static_cast<double>(i) / kTableSteps;
      const double s = i == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
      const double r = u / kZeros;
      const double w = besselI0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / besselI0(beta);
      v[static_cast<std::size_t>(i)] = static_cast<float>(s * w);
    }
    return v;
  }();
  return t;
}

// ---- small parts --------------------------------------------------------------------------

/// A delay line read at fractional positions (4-point cubic).
class DelayLine {
 public:
  explicit DelayLine(std::size_t longest) {
    std::size_t n = 8;
    while (n < longest + 8) n *= 2;
    buf_.assign(n, 0.f);
    mask_ = n - 1;
  }
  void push(float v) {
    pos_ = (pos_ + 1) & mask_;
    buf_[pos_] = v;
  }
  /// The sample pushed `d` pushes ago (d >= 1 reads before the latest).
  float at(std::size_t d) const { return buf_[(pos_ - d) & mask_]; }
  float read(double d) const {
    d = std::max(d, 1.0);
    const auto i = static_cast<std::size_t>(d);
    const float f = static_cast<float>(d - static_cast<double>(i));
    const float y0 = at(i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
  }

 private:
  std::vector<float> buf_;
  std::size_t mask_ = 0, pos_ = 0;
};

/// One biquad section with the usual cookbook designs.
struct Biquad {
  enum class Kind { LowPass, HighPass, BandPass };
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  static Biquad design(Kind kind, double freq, double q, int rate) {
    Biquad b;
    const double nyq = 0.49 * rate;
    if (!(freq > 0) || freq >= nyq) {
      // Out of the band: a high pass at 0 or a low pass past Nyquist lets all through, a band
      // pass gets as close as it can.
      if (kind != Kind::BandPass) return b;
      freq = std::clamp(freq, 1.0, nyq);
    }
    const double w = 2 * kPi * freq / rate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
      case Kind::LowPass: b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2; break;
      case Kind::HighPass: b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2; break;
      case Kind::BandPass: b0 = alpha, b1 = 0, b2 = -alpha; break;
    }
    const double a0 = 1 + alpha;
    b.b0 = static_cast<float>(b0 / a0), b.b1 = static_cast<float>(b1 / a0), b.b2 = static_cast<float>(b2 / a0);
    b.a1 = static_cast<float>(-2 * cw / a0), b.a2 = static_cast<float>((1 - alpha) / a0);
    return b;
  }
  float operator()(float x) {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

/// A quadrature oscillator by rotation, kept on the unit circle.
class Rotor {
 public:
  Rotor(double freq, int rate, double phase = 0)
      : c_(std::cos(phase)), s_(std::sin(phase)), dc_(std::cos(2 * kPi * freq / rate)), ds_(std::sin(2 * kPi * freq / rate)) {}
  double cos() const { return c_; }
  double sin() const { return s_; }
  void step() {
    const double c = c_ * dc_ - s_ * ds_;
    s_ = s_ * dc_ + c_ * ds_;
    c_ = c;
    if (++n_ % 1024 == 0) {
      const double r = 1 / std::sqrt(c_ * c_ + s_ * s_);
      c_ *= r, s_ *= r;
    }
  }

 private:
  double c_, s_, dc_, ds_;
  unsigned n_ = 0;
};

/// A triangle wave in [-1, 1], rising from -1 at phase 0.
double triangle(double phase) {
  const double p = phase - std::floor(phase);
  return 4 * std::abs(p - std::floor(p + 0.5)) - 1;
}

using Samples = std::vector<float>;

// ---- the effects --------------------------------------------------------------------------
// Each takes the input (`n` samples then `tail` zeros) and returns its wet sound alone. Where the
// device's effect is stereo, its left and right are mixed to mono.

/// Chorus and flanger: two voices on modulated delays (`phase` degrees apart) with feedback.
Samples modulatedDelay(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate, bool flanger) {
  const int waveform = static_cast<int>(param(e, "waveform", flanger ? AL_FLANGER_DEFAULT_WAVEFORM : AL_CHORUS_DEFAULT_WAVEFORM));
  const float phase = param(e, "phase", flanger ? AL_FLANGER_DEFAULT_PHASE : AL_CHORUS_DEFAULT_PHASE);
  const float rateHz = param(e, "rate", flanger ? AL_FLANGER_DEFAULT_RATE : AL_CHORUS_DEFAULT_RATE);
  const float depth = param(e, "depth", flanger ? AL_FLANGER_DEFAULT_DEPTH : AL_CHORUS_DEFAULT_DEPTH);
  // A loop gain of 1 would ring for ever; just under it rings out within the tail.
  const float feedback = std::clamp(param(e, "feedback", flanger ? AL_FLANGER_DEFAULT_FEEDBACK : AL_CHORUS_DEFAULT_FEEDBACK), -0.95f, 0.95f);
  const float delay = param(e, "delay", flanger ? AL_FLANGER_DEFAULT_DELAY : AL_CHORUS_DEFAULT_DELAY);
  const double centre = static_cast<double>(delay) * rate;
  Samples out(total, 0.f);
  // Both voices in one pass: their feedback loops are independent, so they overlap.
  const auto longest = static_cast<std::size_t>(2 * centre) + 4;
  DelayLine lines[2] = {DelayLine(longest), DelayLine(longest)};
  const double offsets[2] = {0.0, phase / 360.0};
  Rotor sines[2] = {Rotor(rateHz, rate, 0), Rotor(rateHz, rate, 2 * kPi * offsets[1])};
  float y[2] = {0, 0};
  const double lfoStep = static_cast<double>(rateHz) / rate;
  for (std::size_t i = 0; i < total; ++i) {
    const float in = i < n ? x[i] : 0.f;
    const double t = static_cast<double>(i) * lfoStep;
    float sum = 0;
    for (int v = 0; v < 2; ++v) {
      lines[v].push(in + feedback * y[v]);
      const double wave = waveform == 1 ? triangle(t + offsets[v]) : sines[v].sin();
      sines[v].step();
      y[v] = lines[v].read(centre * (1 + depth * wave) + 1);
      sum += y[v];
    }
    out[i] = 0.5f * sum;
  }
  return out;
}

/// Two taps, `delay` and then `lrdelay` later, the second fed back through a damping low pass.
Samples echo(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  const auto d1 = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(static_cast<double>(param(e, "delay", AL_ECHO_DEFAULT_DELAY)) * rate)));
  const auto d2 = d1 + static_cast<std::size_t>(std::lround(static_cast<double>(param(e, "lrdelay", AL_ECHO_DEFAULT_LRDELAY)) * rate));
  const float damping = param(e, "damping", AL_ECHO_DEFAULT_DAMPING);
  const float feedback = param(e, "feedback", AL_ECHO_DEFAULT_FEEDBACK);
  // Spread pans the taps apart: at 0 both sound in both channels, at +-1 each in one, so the
  // mono mix of the two channels hears them at full or at half.
  const float weight = 1 - 0.5f * std::abs(param(e, "spread", AL_ECHO_DEFAULT_SPREAD));
  DelayLine line(d2 + 1);
  Samples out(total, 0.f);
  float lp = 0;
  for (std::size_t i = 0; i < total; ++i) {
    const float in = i < n ? x[i] : 0.f;
    const float tap1 = line.at(d1 - 1), tap2 = line.at(d2 - 1);
    lp = (1 - damping) * (in + feedback * tap2) + damping * lp;
    line.push(lp);
    out[i] = weight * (tap1 + tap2);
  }
  return out;
}

/// High pass, then times a sine, saw or square carrier.
Samples ringModulator(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  const double freq = param(e, "frequency", AL_RING_MODULATOR_DEFAULT_FREQUENCY);
  const int waveform = static_cast<int>(param(e, "waveform", AL_RING_MODULATOR_DEFAULT_WAVEFORM));
  Biquad hp = Biquad::design(Biquad::Kind::HighPass, param(e, "highpass_cutoff", AL_RING_MODULATOR_DEFAULT_HIGHPASS_CUTOFF), 0.7071, rate);
  Rotor sine(freq, rate);
  Samples out(total, 0.f);
  for (std::size_t i = 0; i < n && i < total; ++i) {
    const double p = static_cast<double>(i) * freq / rate;
    const double f = p - std::floor(p);
    double carrier;
    if (waveform == 1) carrier = 2 * f - 1;
    else if (waveform == 2) carrier = f < 0.5 ? 1 : -1;
    else carrier = sine.sin();
    sine.step();
    out[i] = static_cast<float>(hp(x[i]) * carrier);
  }
  return out;
}

/// Two read heads on a delay line sweeping at the pitch ratio, crossfaded so each is silent
/// where it jumps back.
Samples pitchShifter(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  const double cents = 100.0 * param(e, "coarse_tune", AL_PITCH_SHIFTER_DEFAULT_COARSE_TUNE) +
                       param(e, "fine_tune", AL_PITCH_SHIFTER_DEFAULT_FINE_TUNE);
  const double ratio = std::pow(2.0, cents / 1200.0);
  const double window = 0.04 * rate;  // long enough for a voice's lowest periods
  DelayLine line(static_cast<std::size_t>(window) + 8);
  const double step = (1 - ratio) / window;
  double p = 0;
  // sin^2(pi p) = (1 - cos(2 pi p)) / 2, with p moving by `step` a sample.
  Rotor turn(step * rate, rate);
  Samples out(total, 0.f);
  for (std::size_t i = 0; i < total; ++i) {
    line.push(i < n ? x[i] : 0.f);
    const double q = p + 0.5 - std::floor(p + 0.5);
    const double g1 = 0.5 * (1 - turn.cos());
    turn.step();
    out[i] = static_cast<float>(g1 * line.read(2 + p * window) + (1 - g1) * line.read(2 + q * window));
    p += step;
    p -= std::floor(p);
  }
  return out;
}

/// Single sideband: a 90-degree pair from two allpass chains, times a quadrature carrier.
Samples frequencyShifter(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  const double freq = param(e, "frequency", AL_FREQUENCY_SHIFTER_DEFAULT_FREQUENCY);
  const int dirs[2] = {static_cast<int>(param(e, "left_direction", AL_FREQUENCY_SHIFTER_DEFAULT_LEFT_DIRECTION)),
                       static_cast<int>(param(e, "right_direction", AL_FREQUENCY_SHIFTER_DEFAULT_RIGHT_DIRECTION))};
  // Second-order allpass sections in z^-2 whose two chains stay 90 degrees apart over the
  // audible band.
  static constexpr std::array<double, 4> kA = {0.6923878, 0.9360654322959, 0.9882295226860, 0.9987488452737};
  static constexpr std::array<double, 4> kB = {0.4021921162426, 0.8561710882420, 0.9722909545651, 0.9952884791278};
  struct Chain {
    std::array<double, 4> c{};
    std::array<std::array<double, 4>, 4> s{};  // x1 x2 y1 y2 per section
    double run(double v) {
      for (std::size_t k = 0; k < 4; ++k) {
        auto& st = s[k];
        const double y = c[k] * (v + st[3]) - st[1];
        st[1] = st[0], st[0] = v, st[3] = st[2], st[2] = y;
        v = y;
      }
      return v;
    }
  } a, b;
  for (std::size_t k = 0; k < 4; ++k) a.c[k] = kA[k] * kA[k], b.c[k] = kB[k] * kB[k];
  Rotor carrier(freq, rate);
  double aDelayed = 0;
  Samples out(total, 0.f);
  for (std::size_t i = 0; i < total; ++i) {
    const double in = i < n ? x[i] : 0.f;
    const double re = aDelayed;
    aDelayed = a.run(in);
    const double im = b.run(in);
    double y = 0;
    for (int dir : dirs) {
      if (dir == AL_FREQUENCY_SHIFTER_DIRECTION_UP) y += re * carrier.cos() + im * carrier.sin();
      else if (dir == AL_FREQUENCY_SHIFTER_DIRECTION_DOWN) y += re * carrier.cos() - im * carrier.sin();
      else y += re;
    }
    out[i] = static_cast<float>(0.5 * y);
    carrier.step();
  }
  return out;
}

/// Low pass, a waveshaper as hard as `edge`, a band-pass EQ, then the effect's `gain`.
Samples distortion(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  const float edge = std::min(param(e, "edge", AL_DISTORTION_DEFAULT_EDGE), 0.99f);
  const float gain = param(e, "gain", AL_DISTORTION_DEFAULT_GAIN);
  Biquad lp = Biquad::design(Biquad::Kind::LowPass, param(e, "lowpass_cutoff", AL_DISTORTION_DEFAULT_LOWPASS_CUTOFF), 0.7071, rate);
  const double centre = param(e, "eqcenter", AL_DISTORTION_DEFAULT_EQCENTER);
  const double width = std::max(1.f, param(e, "eqbandwidth", AL_DISTORTION_DEFAULT_EQBANDWIDTH));
  Biquad bp = Biquad::design(Biquad::Kind::BandPass, centre, centre / width, rate);
  const float k = 2 * edge / (1 - edge);
  Samples out(total, 0.f);
  for (std::size_t i = 0; i < total; ++i) {
    const float u = std::clamp(lp(i < n ? x[i] : 0.f), -1.f, 1.f);
    out[i] = gain * bp((1 + k) * u / (1 + k * std::abs(u)));
  }
  return out;
}

using Maker = Samples (*)(const MixerEffect&, const float*, std::size_t, std::size_t, int);

Samples chorus(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  return modulatedDelay(e, x, n, total, rate, false);
}
Samples flanger(const MixerEffect& e, const float* x, std::size_t n, std::size_t total, int rate) {
  return modulatedDelay(e, x, n, total, rate, true);
}

Maker maker(const std::string& type) {
  static const std::pair<const char*, Maker> kinds[] = {
      {"chorus", chorus},
      {"flanger", flanger},
      {"echo", echo},
      {"ring_modulator", ringModulator},
      {"pitch_shifter", pitchShifter},
      {"frequency_shifter", frequencyShifter},
      {"distortion", distortion},
  };
  for (const auto& [name, m] : kinds)
    if (type == name) return m;
  return nullptr;
}

/// Linear below the knee, then bending smoothly towards 1.
float softLimit(float v) {
  constexpr float knee = 0.8f, room = 1 - knee;
  const float a = std::abs(v);
  if (a <= knee) return v;
  return std::copysign(knee + room * std::tanh((a - knee) / room), v);
}

}  // namespace

bool SoftEffects::known(const std::string& type) { return maker(type) != nullptr; }

std::vector<float> SoftEffects::resample(const float* x, std::size_t n, float pitch) {
  if (n == 0 || !(pitch > 0)) return {};
  const double step = pitch;
  const auto m = static_cast<std::size_t>(std::ceil(static_cast<double>(n) / step - 1e-9));
  std::vector<float> out(m, 0.f);
  if (pitch == 1.f) {
    std::copy(x, x + n, out.begin());
    return out;
  }
  // Reading faster than the input's rate, the cut-off moves down to just under the new Nyquist
  // rate, so the filter's transition band folds nothing back.
  const double fc = step > 1 ? 0.97 / step : 1.0;
  const double reach = kZeros / fc;
  // A bank of kernels, one per 1/kPhases of a sample (a timing error under -70 dB at 4 kHz), so
  // each output is one plain dot product.
  constexpr int kPhases = 1024;
  const auto taps = static_cast<std::size_t>(2 * std::ceil(reach) + 1);
  const auto half = static_cast<std::ptrdiff_t>(std::ceil(reach));
  const std::vector<float>& table = sincTable();
  std::vector<float> bank(static_cast<std::size_t>(kPhases) * taps, 0.f);
  for (int ph = 0; ph < kPhases; ++ph) {
    const double frac = static_cast<double>(ph) / kPhases;
    float* k = bank.data() + static_cast<std::size_t>(ph) * taps;
    for (std::size_t j = 0; j < taps; ++j) {
      // Tap j reads input floor(t) - half + j, at a distance of frac + half - j from t.
      const double u = std::abs(frac + static_cast<double>(half) - static_cast<double>(j)) * fc * kTableSteps;
      const auto idx = static_cast<std::size_t>(u);
      if (idx >= static_cast<std::size_t>(kZeros * kTableSteps)) continue;
      const float f = static_cast<float>(u - static_cast<double>(idx));
      k[j] = static_cast<float>(fc) * (table[idx] + f * (table[idx + 1] - table[idx]));
    }
  }
  // The input with room either side, so no tap needs a bounds check.
  std::vector<float> padded(n + 2 * taps, 0.f);
  std::copy(x, x + n, padded.begin() + static_cast<std::ptrdiff_t>(taps));
  for (std::size_t i = 0; i < m; ++i) {
    const double t = static_cast<double>(i) * step;
    const double whole = std::floor(t);
    auto ph = static_cast<int>(std::lround((t - whole) * kPhases));
    auto base = static_cast<std::ptrdiff_t>(whole);
    if (ph == kPhases) ph = 0, ++base;
    const float* k = bank.data() + static_cast<std::size_t>(ph) * taps;
    const float* in = padded.data() + (base - half + static_cast<std::ptrdiff_t>(taps));
    float acc = 0;
    for (std::size_t j = 0; j < taps; ++j) acc += in[j] * k[j];
    out[i] = acc;
  }
  return out;
}

std::vector<float> SoftEffects::effect(const MixerEffect& e, const float* x, std::size_t n, int rate, std::size_t tail) {
  const Maker m = maker(e.type);
  if (!m || rate <= 0) return {};
  return m(e, x, n, n + tail, rate);
}

std::vector<float> SoftEffects::render(const float* mono, std::size_t n, int rate, float pitch, const AudioMixer* mixer,
                                       const std::string& group, bool bypass) {
  if (!std::isfinite(pitch) || !(pitch > 0)) pitch = 1;
  if (n == 0 || rate <= 0) return {};
  if (static_cast<double>(n) / pitch > static_cast<double>(kMaxSeconds) * rate) {
    log().error("SoftEffects: " + std::to_string(n) + " samples at pitch " + std::to_string(pitch) +
                " would last over " + std::to_string(static_cast<int>(kMaxSeconds)) + " s; not rendered");
    return {};
  }
  // A sample that is no number would spread through the filters and ring in the feedback loops
  // for ever; one out of range would only be clipped later. Both are taken as what a device
  // would play.
  std::vector<float> clean(mono, mono + n);
  for (float& v : clean) v = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
  std::vector<float> x = resample(clean.data(), n, pitch);
  const std::size_t len = x.size();

  std::vector<const MixerEffect*> chain;
  float volume = 1, dry = 1;
  if (mixer && !group.empty()) {
    if (const MixerGroup* g = mixer->group(group)) {
      volume = mixer->volume(group);
      if (!bypass) {
        for (const MixerEffect* e : mixer->chain(group)) {
          if (known(e->type)) {
            chain.push_back(e);
          } else if (reported_.insert("/" + e->type).second) {
            log().error("SoftEffects: group '" + group + "': no '" + e->type + "' effect is made here; it is left out");
          }
        }
        // As on the device: the group's dry level applies only beside effects that play.
        if (!chain.empty()) dry = g->dry;
      }
    } else if (reported_.insert(group).second) {
      log().error("SoftEffects: no mixer group '" + group + "'; the sound plays without effects");
    }
  }

  const std::size_t tail = chain.empty() ? 0 : static_cast<std::size_t>(kMaxTail * static_cast<float>(rate));
  std::vector<float> out(len + tail, 0.f);
  for (std::size_t i = 0; i < len; ++i) out[i] = dry * x[i];
  for (const MixerEffect* e : chain) {
    const std::vector<float> wet = effect(*e, x.data(), len, rate, tail);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += e->level * wet[i];
  }

  // The ring-out ends where it falls silent, or fades out at the bound.
  std::size_t end = out.size();
  while (end > len && std::abs(out[end - 1]) < 1e-4f) --end;
  out.resize(end);
  if (end == len + tail && tail > 0) {
    const std::size_t fade = std::min<std::size_t>(tail, static_cast<std::size_t>(rate / 100));
    for (std::size_t i = 0; i < fade; ++i)
      out[end - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  for (float& v : out) v = softLimit(volume * v);
  return out;
}

std::shared_ptr<AudioClip> SoftEffects::renderClip(const AudioClip& clip, float pitch, const AudioMixer* mixer,
                                                   const std::string& group, bool bypass, const std::string& name) {
  const int frames = clip.samples(), channels = clip.channels();
  if (frames <= 0 || clip.destroyed() || channels <= 0) return nullptr;
  const std::vector<float>& data = clip.data();
  std::vector<float> mono(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < mono.size(); ++i) {
    float s = 0;
    for (int c = 0; c < channels; ++c) s += data[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    mono[i] = s / static_cast<float>(channels);
  }
  const std::vector<float> out = render(mono.data(), mono.size(), clip.frequency(), pitch, mixer, group, bypass);
  if (out.empty()) return nullptr;
  std::shared_ptr<AudioClip> made = AudioClip::Create(name, static_cast<int>(out.size()), 1, clip.frequency());
  if (!made || !made->SetData(out.data(), static_cast<int>(out.size()), 0)) return nullptr;
  return made;
}

}  // namespace eng
