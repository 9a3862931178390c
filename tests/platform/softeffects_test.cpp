// The software mixer group: each effect on pure tones, the resampler, the shipped voices on a
// speech-like signal, silence, bounds and the lines an effect made nowhere here gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoftEffects.h"
#include "platform/core/Log.h"

using namespace eng;

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

std::vector<float> sine(double hz, double seconds, float amp = 0.5f) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = amp * static_cast<float>(std::sin(kTwoPi * hz * double(i) / kRate));
  return s;
}

/// The amplitude of the `hz` component (Goertzel over a Hann window), 0.5 for a 0.5 sine there.
double amplitudeAt(const std::vector<float>& x, double hz, std::size_t from = 0, std::size_t to = 0) {
  if (to == 0 || to > x.size()) to = x.size();
  const double w = kTwoPi * hz / kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0, wsum = 0;
  const double n = double(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const double win = 0.5 - 0.5 * std::cos(kTwoPi * double(i - from) / n);
    wsum += win;
    const double s = x[i] * win + c * s1 - s2;
    s2 = s1, s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return wsum > 0 ? 2 * std::sqrt(std::max(0.0, power)) / wsum : 0;
}

/// Where the power within a fifth of `near` is centred, to about 1 Hz.
double centreNear(const std::vector<float>& x, double near, std::size_t from) {
  double sum = 0, moment = 0;
  for (double f = std::floor(near * 0.8); f <= near * 1.2; f += 1) {
    const double a = amplitudeAt(x, f, from);
    sum += a * a, moment += a * a * f;
  }
  return sum > 0 ? moment / sum : 0;
}

double rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0) {
  if (to == 0 || to > x.size()) to = x.size();
  double p = 0;
  for (std::size_t i = from; i < to; ++i) p += double(x[i]) * x[i];
  return to > from ? std::sqrt(p / double(to - from)) : 0;
}

/// A sung-vowel stand-in for speech: a buzz gliding round 140 Hz through two moving formants,
/// in syllables.
std::vector<float> speechLike(double seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  double phase = 0, lp1 = 0, bp[2][2] = {{0, 0}, {0, 0}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1, 1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    phase += (140 + 30 * std::sin(kTwoPi * 0.7 * t)) / kRate;
    const double buzz = (phase - std::floor(phase)) * 2 - 1 + 0.05 * noise(rng);
    lp1 = 0.9 * lp1 + 0.1 * buzz;
    double y = 0;
    const double formants[2] = {600 + 250 * std::sin(kTwoPi * 1.3 * t), 1700 + 500 * std::sin(kTwoPi * 0.9 * t)};
    for (int k = 0; k < 2; ++k) {
      const double r = 0.97, w = kTwoPi * formants[k] / kRate;
      const double v = buzz * 0.1 + 2 * r * std::cos(w) * bp[k][0] - r * r * bp[k][1];
      bp[k][1] = bp[k][0], bp[k][0] = v;
      y += v;
    }
    const double syllable = std::pow(std::max(0.0, std::sin(kTwoPi * 2.5 * t)), 0.5);
    s[i] = static_cast<float>(0.25 * syllable * (y + lp1));
  }
  return s;
}

MixerEffect effect(const std::string& type, std::vector<std::pair<std::string, float>> params) {
  MixerEffect e;
  e.type = type;
  for (auto& [n, v] : params) e.params.push_back({n, 0, false, v});
  return e;
}

std::shared_ptr<AudioMixer> shippedMixer() {
  auto m = AudioMixer::load(std::string(MIMICAT_ASSET_DIR) + "/audio/mixer.json");
  return m;
}

}  // namespace

// Each effect does what it says to a tone: where its energy goes, and where it must not be.
TEST(SoftEffects, EffectsOnPureTones) {
  struct Case {
    const char* what;
    MixerEffect e;
    double in;
    std::vector<double> present;  // at least a fifth of the input's amplitude each
    std::vector<double> absent;   // under a fiftieth
    double centre = 0;            // where the power is centred, for a spread of close lines
  };
  const Case cases[] = {
      {"ring, sine carrier", effect("ring_modulator", {{"frequency", 70}, {"highpass_cutoff", 0}, {"waveform", 0}}), 440,
       {370, 510}, {440}},
      {"ring, square carrier", effect("ring_modulator", {{"frequency", 70}, {"highpass_cutoff", 0}, {"waveform", 2}}), 440,
       {370, 510, 230, 650}, {440}},
      {"ring's high pass first", effect("ring_modulator", {{"frequency", 70}, {"highpass_cutoff", 4000}, {"waveform", 0}}),
       200, {}, {130, 270, 200}},
      {"shift up", effect("frequency_shifter", {{"frequency", 180}, {"left_direction", 1}, {"right_direction", 1}}), 500,
       {680}, {320, 500}},
      {"shift down", effect("frequency_shifter", {{"frequency", 180}, {"left_direction", 0}, {"right_direction", 0}}), 500,
       {320}, {680, 500}},
      {"shift off", effect("frequency_shifter", {{"frequency", 180}, {"left_direction", 2}, {"right_direction", 2}}), 500,
       {500}, {680, 320}},
      // The read heads' crossfades spread a tone into lines a few hertz either side of the new pitch.
      {"five semitones up", effect("pitch_shifter", {{"coarse_tune", 5}, {"fine_tune", 0}}), 440, {}, {440}, 587.33},
      {"an octave down, less 50 cents", effect("pitch_shifter", {{"coarse_tune", -12}, {"fine_tune", -50}}), 440, {}, {440}, 213.8},
      {"hard distortion", effect("distortion", {{"edge", 0.8f}, {"gain", 1}, {"lowpass_cutoff", 24000}, {"eqcenter", 1320}, {"eqbandwidth", 4000}}),
       440, {440, 1320}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> x = sine(c.in, 1.0);
    const std::vector<float> y = SoftEffects::effect(c.e, x.data(), x.size(), kRate);
    ASSERT_EQ(y.size(), x.size());
    // Past the effects' start-up, over a whole number of their cycles.
    for (double f : c.present) EXPECT_GT(amplitudeAt(y, f, 4410), 0.5 / 5) << f << " Hz";
    for (double f : c.absent) EXPECT_LT(amplitudeAt(y, f, 4410), 0.5 / 50) << f << " Hz";
    if (c.centre > 0) {
      EXPECT_NEAR(centreNear(y, c.centre, 4410), c.centre, 0.035 * c.centre);
    }
  }
}

TEST(SoftEffects, DistortionHarmonicsGrowWithItsEdge) {
  const std::vector<float> x = sine(440, 0.5);
  double last = -1;
  for (float edge : {0.f, 0.3f, 0.9f}) {
    const auto e = effect("distortion", {{"edge", edge}, {"gain", 1}, {"lowpass_cutoff", 24000}, {"eqcenter", 1000}, {"eqbandwidth", 20000}});
    const std::vector<float> y = SoftEffects::effect(e, x.data(), x.size(), kRate);
    const double third = amplitudeAt(y, 1320, 2205) / amplitudeAt(y, 440, 2205);
    if (edge == 0.f) {
      EXPECT_LT(third, 0.01) << "no edge is clean";
    }
    EXPECT_GT(third, last) << edge;
    last = third;
  }
  EXPECT_GT(last, 0.1);
}

// Delays: the echo's taps land where they are set, feedback rings on, damping dulls the repeats;
// chorus and flanger keep a delayed copy of the tone (with its level) and comb a broadband sound.
TEST(SoftEffects, EchoPutsCopiesAtItsTaps) {
  std::vector<float> click(4410, 0.f);
  click[0] = 1;
  // Taps panned apart (spread 1) are each heard at half in the mono mix; spread 0 at full.
  for (float spread : {1.f, 0.f}) {
    SCOPED_TRACE(spread);
    const float tap = 1 - spread / 2;
    const auto e = effect("echo", {{"delay", 0.02f}, {"lrdelay", 0.03f}, {"damping", 0}, {"feedback", 0.5f}, {"spread", spread}});
    const std::vector<float> y = SoftEffects::effect(e, click.data(), click.size(), kRate);
    auto tapAt = [&](std::size_t at) {
      float m = 0;
      for (std::size_t i = at - 2; i <= at + 2; ++i) m = std::max(m, std::abs(y[i]));
      return m;
    };
    EXPECT_NEAR(tapAt(882), tap, 0.01) << "first tap at 20 ms";
    EXPECT_NEAR(tapAt(882 + 1323), tap, 0.01) << "second 30 ms later";
    EXPECT_NEAR(tapAt(2205 + 882), tap / 2, 0.01) << "the second tap fed back at half its level, out of the first";
    EXPECT_LT(std::abs(y[400]), 1e-6) << "nothing before the first tap";
  }

  const auto damped = effect("echo", {{"delay", 0.02f}, {"lrdelay", 0.f}, {"damping", 0.9f}, {"feedback", 0.f}});
  const std::vector<float> x = sine(8000, 0.2), z = SoftEffects::effect(damped, x.data(), x.size(), kRate);
  EXPECT_LT(amplitudeAt(z, 8000, 2000), 0.05) << "damping takes the highs off the echo";
}

TEST(SoftEffects, ChorusAndFlangerCombANoise) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  std::vector<float> noise(kRate);
  for (float& v : noise) v = u(rng);
  for (const char* type : {"chorus", "flanger"}) {
    SCOPED_TRACE(type);
    const auto e = effect(type, {{"rate", 1}, {"depth", 0.5f}, {"feedback", 0}});
    const std::vector<float> y = SoftEffects::effect(e, noise.data(), noise.size(), kRate);
    ASSERT_EQ(y.size(), noise.size());
    double xy = 0, yy = 0, xx = 0;
    for (std::size_t i = 0; i < y.size(); ++i) xy += double(noise[i]) * y[i], yy += double(y[i]) * y[i], xx += double(noise[i]) * noise[i];
    EXPECT_GT(std::sqrt(yy / xx), 0.5) << "the delayed copy keeps its level";
    EXPECT_LT(std::abs(xy) / std::sqrt(xx * yy), 0.5) << "and is not the input";
    // A tone sweeping through the modulated delay wobbles in pitch: its energy spreads off 440.
    const std::vector<float> t = sine(440, 1.0), w = SoftEffects::effect(e, t.data(), t.size(), kRate);
    EXPECT_GT(rms(w, 4410), 0.15);
  }
}

TEST(SoftEffects, ResamplingShortensByThePitchAndKeepsTheBandClean) {
  struct Case {
    float pitch;
    double in, out;
  };
  for (const Case c : {Case{1.6f, 440, 704}, Case{0.5f, 1000, 500}, Case{1.f, 300, 300}}) {
    SCOPED_TRACE(c.pitch);
    const std::vector<float> x = sine(c.in, 1.0);
    const std::vector<float> y = SoftEffects::resample(x.data(), x.size(), c.pitch);
    EXPECT_EQ(y.size(), static_cast<std::size_t>(std::ceil(double(x.size()) / c.pitch)));
    EXPECT_NEAR(amplitudeAt(y, c.out, 100, y.size() - 100), 0.5, 0.01);
  }
  // Read 1.6 times faster, 17 kHz would land at 27.2 kHz, over the top: it goes, not folded to 16.9 kHz.
  const std::vector<float> high = sine(17000, 0.5);
  const std::vector<float> y = SoftEffects::resample(high.data(), high.size(), 1.6f);
  EXPECT_LT(rms(y, 100, y.size() - 100), 0.01);
}

// The shipped voices, as the talking cat plays them.
class ShippedVoices : public ::testing::Test {
 protected:
  void SetUp() override { log().clear(); }
  std::shared_ptr<AudioMixer> mixer = shippedMixer();
  SoftEffects fx;
};

TEST_F(ShippedVoices, ThreeVoicesDifferClearlyAndStayInBounds) {
  const std::vector<float> x = speechLike(2.0);
  std::vector<std::vector<float>> outs;
  for (const char* g : {"DEFAULT", "ROBOT", "TEENAGER"}) {
    SCOPED_TRACE(g);
    std::vector<float> y = fx.render(x.data(), x.size(), kRate, 1.6f, mixer.get(), g);
    const std::size_t shortened = static_cast<std::size_t>(std::ceil(double(x.size()) / 1.6));
    EXPECT_GE(y.size(), shortened);
    EXPECT_LE(y.size(), shortened + static_cast<std::size_t>(SoftEffects::kMaxTail * kRate));
    float peak = 0;
    for (float v : y) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(rms(y, 0, shortened), 0.3 * rms(x)) << "the voice is heard at about its level";
    EXPECT_LT(std::abs(y.back()), 1e-3) << "the tail ends quietly";
    y.resize(shortened);
    outs.push_back(std::move(y));
  }
  EXPECT_TRUE(log().lines().empty()) << log().lines().front().text;
  auto correlation = [](const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) ab += double(a[i]) * b[i], aa += double(a[i]) * a[i], bb += double(b[i]) * b[i];
    return ab / std::sqrt(aa * bb);
  };
  EXPECT_LT(std::abs(correlation(outs[0], outs[1])), 0.5) << "robot";
  EXPECT_LT(std::abs(correlation(outs[0], outs[2])), 0.5) << "teenager";
  EXPECT_LT(std::abs(correlation(outs[1], outs[2])), 0.5) << "robot and teenager";
}

TEST_F(ShippedVoices, SilenceStaysSilentAndLoudOrBrokenInputStaysInBounds) {
  const std::vector<float> quiet(kRate, 0.f);
  std::vector<float> loud = sine(300, 1.0, 1.f);
  for (float& v : loud) v = v > 0 ? 1.f : -1.f;
  // Values a broken capture may bring: none may poison the rest.
  loud[100] = NAN, loud[200] = INFINITY, loud[300] = 70000.f, loud[400] = -1e9f;
  for (const char* g : {"DEFAULT", "ROBOT", "TEENAGER"}) {
    SCOPED_TRACE(g);
    const std::vector<float> s = fx.render(quiet.data(), quiet.size(), kRate, 1.6f, mixer.get(), g);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(std::ceil(kRate / 1.6)));
    for (float v : s) ASSERT_EQ(v, 0.f);
    for (float v : fx.render(loud.data(), loud.size(), kRate, 1.6f, mixer.get(), g)) ASSERT_LE(std::abs(v), 1.f) << v;
  }
}

TEST(SoftEffectsMixing, DryLevelsAndVolumeAndWhatIsLeftOut) {
  log().clear();
  auto m = AudioMixer::parse(R"({"groups": [
    {"name": "Top", "volume": 0.5},
    {"name": "Clean", "parent": "Top", "dry": 0.2},
    {"name": "Odd", "parent": "Top", "dry": 0.2, "effects": [{"type": "reverb"}, {"type": "compressor"}]},
    {"name": "Odder", "dry": 0.2, "effects": [{"type": "reverb"}, {"type": "ring_modulator", "level": 0.5, "frequency": 100, "highpass_cutoff": 0, "waveform": 0}]}]})",
                             "m.json");
  ASSERT_TRUE(log().lines().empty());
  SoftEffects fx;
  const std::vector<float> x = sine(1000, 0.5);
  // A group with no effects plays its sound in full, times the parents' volumes.
  EXPECT_NEAR(amplitudeAt(fx.render(x.data(), x.size(), kRate, 1, m.get(), "Clean"), 1000), 0.25, 0.005);
  // Effects made nowhere here: one line each kind, named with the group; the group plays clean.
  const std::vector<float> odd = fx.render(x.data(), x.size(), kRate, 1, m.get(), "Odd");
  ASSERT_EQ(log().lines().size(), 2u);
  EXPECT_NE(log().lines()[0].text.find("'Odd'"), std::string::npos) << log().lines()[0].text;
  EXPECT_NE(log().lines()[0].text.find("'reverb'"), std::string::npos) << log().lines()[0].text;
  EXPECT_NE(log().lines()[1].text.find("'compressor'"), std::string::npos) << log().lines()[1].text;
  EXPECT_NEAR(amplitudeAt(odd, 1000), 0.25, 0.005);
  EXPECT_EQ(odd.size(), x.size()) << "no tail without effects";
  // The same kind again says nothing more; the effect that is made still plays, beside the dry.
  const std::vector<float> odder = fx.render(x.data(), x.size(), kRate, 1, m.get(), "Odder");
  EXPECT_EQ(log().lines().size(), 2u);
  EXPECT_NEAR(amplitudeAt(odder, 1000, 0, x.size()), 0.1, 0.005);
  EXPECT_NEAR(amplitudeAt(odder, 1100, 0, x.size()), 0.125, 0.005);
  // Bypassed, the effects and the dry level go.
  EXPECT_NEAR(amplitudeAt(fx.render(x.data(), x.size(), kRate, 1, m.get(), "Odder", true), 1000), 0.5, 0.005);
  // A group the mixer lacks: one line, the pitch alone.
  log().clear();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(fx.render(x.data(), x.size(), kRate, 2, m.get(), "Nope").size(), x.size() / 2);
  ASSERT_EQ(log().lines().size(), 1u);
  EXPECT_NE(log().lines()[0].text.find("'Nope'"), std::string::npos);
  // Too long to make: refused with a line.
  log().clear();
  EXPECT_TRUE(fx.render(x.data(), x.size(), kRate, 1e-5f, m.get(), "Clean").empty());
  EXPECT_EQ(log().lines().size(), 1u);
}

TEST(SoftEffectsMixing, ClipsRenderIntoANewMonoClip) {
  auto stereo = AudioClip::Create("in", 1000, 2, 8000);
  std::vector<float> lr(2000);
  for (std::size_t i = 0; i < lr.size(); ++i) lr[i] = i % 2 ? 0.5f : 0.1f;
  stereo->SetData(lr.data(), 2000, 0);
  SoftEffects fx;
  auto out = fx.renderClip(*stereo, 2, nullptr, "", false, "out");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->name(), "out");
  EXPECT_EQ(out->channels(), 1);
  EXPECT_EQ(out->frequency(), 8000);
  EXPECT_EQ(out->samples(), 500);
  EXPECT_NEAR(out->data()[250], 0.3f, 1e-3f) << "the channels averaged";
  EXPECT_EQ(stereo->data(), lr) << "the clip given is untouched";
}
