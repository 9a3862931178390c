// The sound synthesiser's core: recipes parsed from text, rendered to samples and packed as WAV.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 44100;
/// The longest sound, and the furthest any layer may reach, in seconds.
inline constexpr double kMaxSeconds = 30.0;

/// A recipe that cannot be read; the message starts with "FILE:LINE: ", or "FILE: " when no line is
/// at fault.
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Square, Triangle, Saw, Noise };

/// A value that moves through evenly spaced points over a layer's length.
struct Curve {
  std::vector<double> points;  // empty when the recipe did not set it
  bool exponential = false;

  /// Whether the recipe gave this value.
  bool set() const { return !points.empty(); }
  /// The value at `progress` (0 at the layer's start, 1 at its end).
  double at(double progress) const;
};

/// One note of a layer's phrase.
struct Note {
  double at = 0;      // seconds from the phrase's start
  double length = 0;  // seconds it sounds
  double pitch = 1;   // times the layer's `freq`, or in Hz when the layer has none
};

struct Layer {
  int line = 0;  // where the layer's block starts, for messages
  Wave wave = Wave::Sine;
  Curve freq;
  double start = 0, length = 0;
  double attack = 0.002, decay = 0, sustain = 1, release = 0.01;
  double gain = 1;
  double vibratoRate = 0, vibratoDepth = 0;
  double tremoloRate = 0, tremoloDepth = 0;
  Curve lowpass, highpass, bandpass;
  double q = 1;
  double drive = 0;  // 0: no saturation
  int repeats = 1;
  double every = 0, gainStep = 1, pitchStep = 1;
  std::optional<std::uint64_t> seed;
  // Empty: the layer sounds once over its length. Otherwise its length is the whole phrase's,
  // and each note plays the layer afresh.
  std::vector<Note> notes;
};

struct Recipe {
  double volume = 1;
  std::optional<double> length;  // unset: until the last layer ends
  double loop = 0;               // seconds of crossfade joining the end to the start
  double tempo = 0;              // beats a minute; 0 when the recipe gives none
  std::uint64_t seed = 1;
  std::vector<Layer> layers;
};

/// Reads recipe text; `name` is the file name that error messages start with.
Recipe parseRecipe(std::string_view text, const std::string& name);

/// Renders a recipe to mono samples at kSampleRate, nominally within [-1, 1].
std::vector<double> render(const Recipe& recipe);

struct Pcm {
  std::vector<std::int16_t> samples;
  std::size_t clipped = 0;  // samples that were past full scale and got clamped
};

/// Rounds samples to 16 bits, clamping those past full scale.
Pcm quantise(const std::vector<double>& samples);

/// The bytes of a 16-bit mono PCM WAV file at kSampleRate.
std::string wavBytes(const std::vector<std::int16_t>& samples);

/// Deterministic replacements for <cmath> functions whose last bit may vary between C libraries.
namespace dmath {
double sin(double x);
double cos(double x);
double exp(double x);
double log(double x);
}  // namespace dmath

}  // namespace synth
