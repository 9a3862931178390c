// Recipe parsing, the oscillators, envelopes and filters that render a recipe, and WAV packing.
#include "tools/synth/Synth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace synth {

namespace {

// Turns recipe text into samples and samples into the bytes of a WAV file. parseRecipe sends keys
// before the first `layer` to setTopKey and later ones to setLayerKey, and finishes a layer when
// the next one starts or the text ends. render then mixes the repeats and notes of the layers into
// one buffer of doubles through renderInstance and renderVoice; quantise rounds that to 16 bits
// and wavBytes adds the header. Range checks sit in the parser, and the rendering code relies on
// them. Sines, exponentials and logarithms go through dmath, so that a recipe gives the same
// samples on different machines.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxFreq = 20000;
constexpr int kMaxCurvePoints = 16;
constexpr int kMaxRepeats = 256;
constexpr std::size_t kMaxNotes = 4096;
constexpr double kLn2 = 0.69314718055994530942;

// ---- numbers -------------------------------------------------------------------------------

std::size_t samplesOf(double seconds) {
  // Rounds to the nearest sample. The argument must not be negative, because casting a negative
  // double to size_t is undefined; the parser lets no negative time through.
  return static_cast<std::size_t>(std::floor(seconds * kSampleRate + 0.5));
}

// Taylor series: the first term left out is far below a 16-bit step, and + - * / alone are
// rounded alike by every IEEE machine.
double sinReduced(double r) {
  // Expects r within a quarter turn of zero, which dmath::sin arranges. At the far end, pi/2, the
  // first term left out is r^19/19!, about 4e-14.
  const double r2 = r * r;
  constexpr double c3 = -1.0 / 6, c5 = 1.0 / 120, c7 = -1.0 / 5040, c9 = 1.0 / 362880,
                   c11 = -1.0 / 39916800, c13 = 1.0 / 6227020800, c15 = -1.0 / 1307674368000,
                   c17 = 1.0 / 355687428096000;
  return r *
         (1 + r2 * (c3 +
                    r2 * (c5 + r2 * (c7 + r2 * (c9 + r2 * (c11 +
                                                           r2 * (c13 + r2 * (c15 + r2 * c17))))))));
}

double softClip(double x) {
  if (x <= -3) return -1;
  if (x >= 3) return 1;
  // The curve meets the flat parts without a step: at x = 3 it gives 3 * 36 / 108 = 1. Near zero
  // it is almost x itself, and x = 1 gives 28 / 36, about 0.78.
  return x * (27 + x * x) / (27 + 9 * x * x);
}

// Removes the step of a naive saw or square near its jump, which would otherwise fold back
// as inharmonic whine at high pitches.
double polyBlep(double t, double dt) {
  // t is the phase in [0, 1) and dt the phase step of one sample. The correction is -1 right after
  // the jump and fades to 0 one sample later; before the jump it climbs from 0 towards 1. dt must
  // stay below 0.5 or the two windows overlap, and renderVoice caps it at 0.45. With dt = 0
  // neither branch is taken, so nothing divides by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// The same for the corners of a triangle, where the slope rather than the value jumps.
double polyBlamp(double t, double dt) {
  // A hump of 1/3 at the corner that falls to 0 one sample to either side, with the same limits on
  // dt as polyBlep.
  if (t < dt) {
    t = t / dt - 1;
    return -t * t * t / 3;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt + 1;
    return t * t * t / 3;
  }
  return 0;
}

// xorshift64* seeded through splitmix64, so nearby seeds still give unrelated streams.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The low bit is forced on because a xorshift state of zero would stay zero for good.
    state_ = (z ^ (z >> 31)) | 1;
  }
  /// Uniform in [-1, 1).
  double next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t v = state_ * 0x2545F4914F6CDD1Dull;
    // Takes the top 53 bits, as many as a double holds exactly, and scales them by 2 / 2^53. Zero
    // gives -1, and the largest value stays just under 1.
    return static_cast<double>(v >> 11) * (2.0 / 9007199254740992.0) - 1;
  }

 private:
  std::uint64_t state_;
};

// ---- parsing -------------------------------------------------------------------------------

struct Line {
  // A reference, so the file name must outlive the Line. In parseRecipe it is the name parameter,
  // and a Line lasts for one pass of the loop.
  const std::string& file;
  int number;
  std::string key;
  std::vector<std::string> args;

  [[noreturn]] void fail(const std::string& message) const {
    throw RecipeError(file + ":" + std::to_string(number) + ": " + message);
  }
  // Must run before args is indexed, since the setters read a[0] and onwards without a check of
  // their own.
  void wantArgs(std::size_t n, const char* what) const {
    if (args.size() != n) fail("'" + key + "' takes " + what);
  }
};

std::string show(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

double number(const Line& l, const std::string& text, double lo, double hi) {
  double v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole word must be consumed, so "1.5x" is refused. from_chars also accepts "inf" and
  // "nan", which isfinite turns away. Both limits passed to this function are inclusive.
  if (text.empty() || ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
    l.fail("'" + text + "' is not a number (in '" + l.key + "')");
  if (v < lo || v > hi)
    l.fail("'" + l.key + "' value " + text + " is outside " + show(lo) + " to " + show(hi));
  return v;
}

double positive(const Line& l, const std::string& text, double hi) {
  // Zero is let through here so that it gets the clearer message below; a negative value is
  // already reported as out of range.
  const double v = number(l, text, 0, hi);
  if (v <= 0) l.fail("'" + l.key + "' must be more than 0, not " + text);
  return v;
}

std::uint64_t integer(const Line& l, const std::string& text, std::uint64_t lo, std::uint64_t hi) {
  std::uint64_t v = 0;
  // from_chars takes no minus sign for an unsigned type, so "-1" is reported as not a whole
  // number, as is a value too large for 64 bits.
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size())
    l.fail("'" + text + "' is not a whole number (in '" + l.key + "')");
  if (v < lo || v > hi)
    l.fail("'" + l.key + "' value " + text + " is outside " + std::to_string(lo) + " to " +
           std::to_string(hi));
  return v;
}

// Seconds, or beats of the recipe's tempo when written as a number with a 'b' after it.
double seconds(const Line& l, const std::string& text, double tempo, bool mustBePositive) {
  // A lone "b" has no number in front of it, so it goes down the plain path and fails there as not
  // a number.
  if (text.size() < 2 || text.back() != 'b')
    return mustBePositive ? positive(l, text, kMaxSeconds) : number(l, text, 0, kMaxSeconds);
  if (tempo <= 0) l.fail("'" + text + "' is in beats: give a 'tempo' before it");
  const std::string beats = text.substr(0, text.size() - 1);
  const double v = mustBePositive ? positive(l, beats, 1e6) : number(l, beats, 0, 1e6);
  // At tempo 120, "2b" is 2 * 60 / 120 = 1 second. The limit is tested again after the conversion,
  // because the bound on beats says nothing about seconds.
  const double s = v * 60 / tempo;
  if (s > kMaxSeconds)
    l.fail("'" + l.key + "' value " + text + " is past " + show(kMaxSeconds) + " seconds");
  return s;
}

// "A -> B -> C [exp|lin]".
Curve curve(const Line& l, double lo, double hi) {
  const char* form = "' takes numbers joined by '->', optionally followed by 'exp' or 'lin'";
  std::vector<std::string> a = l.args;
  Curve c;
  if (!a.empty() && (a.back() == "exp" || a.back() == "lin")) {
    c.exponential = a.back() == "exp";
    a.pop_back();
  }
  // Numbers sit at even places and arrows at odd ones, so a valid form has an odd number of words:
  // "200 -> 400" has three once the closing 'exp' or 'lin' is removed.
  if (a.empty() || a.size() % 2 == 0) l.fail("'" + l.key + form);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 2 == 1) {
      if (a[i] != "->") l.fail("'" + l.key + form);
      continue;
    }
    // Points must be above zero because an exponential curve takes the logarithm of the ratio of
    // two neighbours.
    c.points.push_back(positive(l, a[i], hi));
    if (c.points.back() < lo)
      l.fail("'" + l.key + "' value " + a[i] + " is outside " + show(lo) + " to " + show(hi));
  }
  // The message spells out 16, so a change to kMaxCurvePoints has to be made there as well.
  if (c.points.size() > kMaxCurvePoints) l.fail("'" + l.key + "' has more than 16 points");
  return c;
}

Wave waveNamed(const Line& l) {
  l.wantArgs(1, "one of sine, square, triangle, saw, noise");
  const std::string& n = l.args[0];
  if (n == "sine") return Wave::Sine;
  if (n == "square") return Wave::Square;
  if (n == "triangle") return Wave::Triangle;
  if (n == "saw") return Wave::Saw;
  if (n == "noise") return Wave::Noise;
  l.fail("unknown wave '" + n + "' (sine, square, triangle, saw or noise)");
}

// The notes of the layer being read, kept as written until its block ends and its `freq` and
// `length` are known.
struct Phrase {
  enum class Kind { Hit, Semitones, Hz };
  struct Written {
    Kind kind;
    double value;  // semitones or Hz
    // Both in seconds, already converted from beats. The line and the word are kept because
    // placeNotes can reject a note long after its line was read.
    double at, step;
    int line;
    std::string text;
  };
  std::vector<Written> notes;
  double next = 0;   // where the next note starts, in seconds
  double beats = 1;  // the last duration given; later notes keep it
  bool given = false;
};

// A note name such as C4, F#3 or Bb2 (A4 is 440 Hz), as Hz.
std::optional<double> noteHz(std::string_view s) {
  static constexpr int kFromC[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return std::nullopt;
  int semitone = kFromC[s[0] - 'A'];
  std::size_t i = 1;
  // Reads the accidental and steps past it at once. A name that ends there, such as "F#", fails
  // the next test, which wants exactly one octave digit.
  if (s[i] == '#' || s[i] == 'b') semitone += s[i++] == '#' ? 1 : -1;
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
  // MIDI numbering, with 69 for A4. A4 gives 12 * 5 + 9 = 69 and so 440 Hz; Bb2 gives 12 * 3 + 10
  // = 46, which is 23 semitones lower, about 116.5 Hz.
  const int midi = 12 * (s[i] - '0' + 1) + semitone;
  return 440 * dmath::exp((midi - 69) * kLn2 / 12);
}

// "PITCH[:BEATS]" words: a note name, whole semitones above the layer's freq, 'x' for the
// layer's own pitch or '-' for a rest; BEATS is a number or a fraction such as 1/3.
void readNotes(Phrase& p, const Line& l, double tempo) {
  if (tempo <= 0) l.fail("'notes' needs a 'tempo' before the first 'layer'");
  if (l.args.empty()) l.fail("'notes' takes PITCH[:BEATS] words");
  for (const std::string& word : l.args) {
    const std::size_t colon = word.find(':');
    const std::string pitch = word.substr(0, colon);
    if (colon != std::string::npos) {
      const std::string beats = word.substr(colon + 1);
      const std::size_t slash = beats.find('/');
      // Stored in the phrase, so the duration carries on to later words and later 'notes' lines:
      // in "C4:1/2 D4" both notes last half a beat, 0.25 seconds at tempo 120.
      p.beats = positive(l, beats.substr(0, slash), 1000);
      if (slash != std::string::npos) p.beats /= positive(l, beats.substr(slash + 1), 1000);
    }
    const double step = p.beats * 60 / tempo;
    Phrase::Written n{Phrase::Kind::Hit, 0, p.next, step, l.number, pitch};
    // The position moves on before a rest is skipped, which is what leaves the silence in the
    // phrase.
    p.next += step;
    if (p.next > kMaxSeconds) l.fail("'notes' run past " + show(kMaxSeconds) + " seconds");
    if (pitch == "-") continue;
    int semitones = 0;
    // from_chars does not accept a leading plus, so the one in "+7" is stepped over by hand. The
    // outcome is looked at only when the word is not a note name.
    const auto [end, ec] = std::from_chars(pitch.data() + (pitch[0] == '+' ? 1 : 0),
                                           pitch.data() + pitch.size(), semitones);
    if (const auto hz = noteHz(pitch)) {
      n.kind = Phrase::Kind::Hz;
      n.value = *hz;
    } else if (!pitch.empty() && ec == std::errc() && end == pitch.data() + pitch.size() &&
               semitones >= -96 && semitones <= 96) {
      n.kind = Phrase::Kind::Semitones;
      n.value = semitones;
    } else if (pitch != "x") {
      l.fail("'" + word + "' is not a note (C4, F#3, Bb2, semitones such as 7 or -5, 'x' or '-')");
    }
    // Rests have already been skipped and do not count towards the limit.
    if (p.notes.size() == kMaxNotes)
      l.fail("a layer plays at most " + std::to_string(kMaxNotes) + " notes");
    p.notes.push_back(std::move(n));
  }
  p.given = true;
}

// Stores one key of the current layer. Start, length and the spacing of repeats may be written in
// beats; the adsr times go through number and take plain seconds. Notes are merely collected in
// phrase, because their pitch depends on a freq that may come later in the block.
void setLayerKey(Layer& y, Phrase& phrase, const Line& l, double tempo) {
  const std::string& k = l.key;
  const auto& a = l.args;
  if (k == "wave") {
    y.wave = waveNamed(l);
  } else if (k == "freq") {
    y.freq = curve(l, 1, kMaxFreq);
  } else if (k == "start") {
    l.wantArgs(1, "one number: seconds");
    y.start = seconds(l, a[0], tempo, false);
  } else if (k == "length") {
    l.wantArgs(1, "one number: seconds");
    y.length = seconds(l, a[0], tempo, true);
  } else if (k == "notes") {
    readNotes(phrase, l, tempo);
  } else if (k == "adsr") {
    l.wantArgs(4, "4 numbers: attack decay sustain release");
    y.attack = number(l, a[0], 0, kMaxSeconds);
    y.decay = number(l, a[1], 0, kMaxSeconds);
    y.sustain = number(l, a[2], 0, 1);
    y.release = number(l, a[3], 0, kMaxSeconds);
  } else if (k == "gain") {
    l.wantArgs(1, "one number");
    y.gain = number(l, a[0], 0, 4);
  } else if (k == "vibrato" || k == "tremolo") {
    l.wantArgs(2, "2 numbers: rate (Hz) and depth");
    const double rate = number(l, a[0], 0, 1000);
    // At full swing vibrato multiplies the frequency by 1 minus the depth, so the cap of 0.99
    // keeps it above zero. Tremolo may reach 1, which dips to silence.
    const double depth = number(l, a[1], 0, k == "vibrato" ? 0.99 : 1);
    (k == "vibrato" ? y.vibratoRate : y.tremoloRate) = rate;
    (k == "vibrato" ? y.vibratoDepth : y.tremoloDepth) = depth;
  } else if (k == "lowpass") {
    y.lowpass = curve(l, 10, kMaxFreq);
  } else if (k == "highpass") {
    y.highpass = curve(l, 10, kMaxFreq);
  } else if (k == "bandpass") {
    y.bandpass = curve(l, 10, kMaxFreq);
  } else if (k == "q") {
    l.wantArgs(1, "one number");
    // The lower limit matters to BandPass, which divides by q.
    y.q = number(l, a[0], 0.1, 50);
  } else if (k == "drive") {
    l.wantArgs(1, "one number");
    y.drive = number(l, a[0], 0, 100);
  } else if (k == "repeat") {
    if (a.size() < 2 || a.size() > 4)
      l.fail("'repeat' takes: count every [gain-step [pitch-step]]");
    // With "3 0.5 0.5" the layer sounds at 0, 0.5 and 1 second after its start, at 1, 0.5 and 0.25
    // of its gain.
    y.repeats = static_cast<int>(integer(l, a[0], 1, kMaxRepeats));
    y.every = seconds(l, a[1], tempo, false);
    if (a.size() > 2) y.gainStep = number(l, a[2], 0, 4);
    if (a.size() > 3) y.pitchStep = positive(l, a[3], 100);
  } else if (k == "seed") {
    l.wantArgs(1, "one whole number");
    y.seed = integer(l, a[0], 0, UINT64_MAX);
  } else if (k == "volume" || k == "loop" || k == "tempo") {
    l.fail("'" + k + "' belongs before the first 'layer'");
  } else {
    l.fail("unknown keyword '" + k + "'");
  }
}

void setTopKey(Recipe& r, const Line& l) {
  const std::string& k = l.key;
  if (k == "volume") {
    l.wantArgs(1, "one number");
    r.volume = number(l, l.args[0], 0, 4);
  } else if (k == "length") {
    l.wantArgs(1, "one number: seconds");
    // Beats are converted with the tempo known so far, so the 'tempo' line has to come before a
    // length or loop written in beats.
    r.length = seconds(l, l.args[0], r.tempo, true);
  } else if (k == "loop") {
    l.wantArgs(1, "one number: seconds of crossfade");
    r.loop = seconds(l, l.args[0], r.tempo, false);
  } else if (k == "tempo") {
    l.wantArgs(1, "one number: beats a minute");
    r.tempo = number(l, l.args[0], 1, 1000);
  } else if (k == "seed") {
    l.wantArgs(1, "one whole number");
    r.seed = integer(l, l.args[0], 0, UINT64_MAX);
  } else if (k == "wave" || k == "freq" || k == "start" || k == "adsr" || k == "gain" ||
             k == "vibrato" || k == "tremolo" || k == "lowpass" || k == "highpass" ||
             k == "bandpass" || k == "q" || k == "drive" || k == "repeat" || k == "notes") {
    // A new layer key should be added to this list too; otherwise using it too early is reported
    // as an unknown keyword.
    l.fail("'" + k + "' needs a 'layer' line before it");
  } else {
    l.fail("unknown keyword '" + k + "'");
  }
}

// A phrase's notes get their pitch against the layer's freq, sound for their step or the
// layer's `length` if that is shorter, and the phrase's span becomes the layer's length.
void placeNotes(Layer& y, const Phrase& p, bool lengthGiven, const std::string& file) {
  for (const Phrase::Written& w : p.notes) {
    const auto fail = [&](const std::string& m) {
      throw RecipeError(file + ":" + std::to_string(w.line) + ": " + m);
    };
    // A length shorter than the step leaves a gap: with a step of 0.5 and a length of 0.2, the
    // note is followed by 0.3 seconds of silence. The start of the next note does not move.
    Note n{w.at, lengthGiven ? std::min(w.step, y.length) : w.step, 1};
    if (w.kind == Phrase::Kind::Hz) {
      if (y.wave == Wave::Noise && !y.freq.set())
        fail("'" + w.text + "': noise without 'freq' has no pitch; use 'x'");
      // The pitch becomes a ratio to the first point of the freq curve, so the curve keeps its
      // shape and starts at the note: A4 over a freq of 220 gives 2. Without a freq it stays in
      // Hz, and renderVoice uses it as the frequency itself.
      n.pitch = y.freq.set() ? w.value / y.freq.points[0] : w.value;
    } else {
      if (y.wave != Wave::Noise && !y.freq.set()) fail("'" + w.text + "' needs the layer's 'freq'");
      if (w.kind == Phrase::Kind::Semitones) {
        if (!y.freq.set()) fail("'" + w.text + "': noise without 'freq' has no pitch; use 'x'");
        // Twelve semitones give exp(ln 2) = 2, an octave up; a negative value gives a ratio below
        // 1.
        n.pitch = dmath::exp(w.value * kLn2 / 12);
      }
    }
    y.notes.push_back(n);
  }
  // Must come after the loop, which still reads the written length as a cap on the notes.
  // checkLayer then tests the phrase's whole span.
  y.length = p.next;
}

void checkLayer(const Layer& y, const std::map<std::string, int>& seen, const std::string& file) {
  const auto fail = [&](const std::string& m) {
    throw RecipeError(file + ":" + std::to_string(y.line) + ": " + m);
  };
  // seen tells a key that was written from one left at its default, which the Layer alone cannot
  // show.
  if (!seen.count("wave")) fail("layer has no 'wave'");
  if (!seen.count("length") && !seen.count("notes")) fail("layer has no 'length'");
  if (y.wave != Wave::Noise && !y.freq.set() && !seen.count("notes"))
    fail("layer has no 'freq' (only noise may go without)");
  // The end of the last repeat: three repeats 0.5 apart with a length of 1 end at 2 seconds. The
  // release lies inside the length, so no tail has to be added.
  if (y.start + (y.repeats - 1) * y.every + y.length > kMaxSeconds)
    fail("layer ends past " + show(kMaxSeconds) + " seconds");
}

std::vector<std::string> tokens(std::string_view text) {
  std::string spaced;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Spaces go around the arrow so that "200->400" splits into three words, just like the spaced
    // form. The minus sign of a number such as -5 is left alone.
    if (text.substr(i, 2) == "->") {
      spaced += " -> ";
      ++i;
    } else {
      // Carriage returns count as blanks, so files with Windows line endings read the same.
      spaced += text[i] == '\t' || text[i] == '\r' ? ' ' : text[i];
    }
  }
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < spaced.size()) {
    while (i < spaced.size() && spaced[i] == ' ') ++i;
    std::size_t j = i;
    while (j < spaced.size() && spaced[j] != ' ') ++j;
    if (j > i) out.emplace_back(spaced.substr(i, j - i));
    i = j;
  }
  return out;
}

// ---- rendering -----------------------------------------------------------------------------

double cube(double x) { return x * x * x; }

// Attack rises in a line; decay and release fall along a cubic, fast at first like a struck thing.
class Envelope {
 public:
  // The release is cut to the sound's length and counted back from its end: length 1 and release
  // 0.3 start it at 0.7. A release longer than the sound starts at 0.
  Envelope(const Layer& y, double length)
      : a_(y.attack),
        d_(y.decay),
        s_(y.sustain),
        r_(std::min(y.release, length)),
        releaseAt_(length - r_) {}

  double at(double t) const {
    if (t < releaseAt_ || r_ <= 0) return held(t);
    // Falls from the level reached at that moment, not from the sustain level, so a sound too
    // short to finish its attack or decay is released without a jump. Halfway through the release,
    // an eighth of that level is left.
    return held(releaseAt_) * cube(1 - (t - releaseAt_) / r_);
  }

 private:
  double held(double t) const {
    // An attack or decay of zero fails its comparison and is skipped, so neither division can be
    // by zero.
    if (t < a_) return t / a_;
    t -= a_;
    if (t < d_) return s_ + (1 - s_) * cube(1 - t / d_);
    return s_;
  }
  double a_, d_, s_, r_, releaseAt_;
};

// One-pole smoothing coefficient for a cutoff in Hz.
double onePole(double hz) {
  // The result lies between 0 and 1: the share of the gap to the input that is closed in one
  // sample. The cap holds the cutoff below half the sample rate.
  return 1 - dmath::exp(-2 * kPi * std::min(hz, 0.45 * kSampleRate) / kSampleRate);
}

// Topology-preserving state-variable band-pass with unity gain at its centre.
class BandPass {
 public:
  double step(double x, double hz, double q) {
    // The tangent below grows without limit towards half the sample rate, so the frequency is held
    // at 0.45 of it.
    hz = std::min(hz, 0.45 * kSampleRate);
    const double w = kPi * hz / kSampleRate;
    const double g = dmath::sin(w) / dmath::cos(w);
    const double k = 1 / q;
    const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // The two fields carry the filter's memory to the next sample. Both outputs are computed from
    // the old values first, so these updates have to stay last.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    // Scaling by 1/q is what holds the gain at the centre to 1, whatever the width.
    return k * v1;
  }

 private:
  double ic1_ = 0, ic2_ = 0;
};

std::uint64_t layerSeed(std::uint64_t seed, std::size_t layer, int repeat) {
  // layer + 1 makes the first layer differ from the bare seed as well, while repeat 0 adds
  // nothing. Layers and repeats thus get separate noise from one recipe seed, and the same noise
  // on a new run.
  return seed ^ (static_cast<std::uint64_t>(layer + 1) * 0xD1B54A32D192ED03ull) ^
         (static_cast<std::uint64_t>(repeat) * 0x8CB92BA72F3D8DD7ull);
}

// One sounding of a layer: a whole repeat, or one note of its phrase.
struct Voice {
  double start, length, gain;
  double pitch;  // moves the freq and the filters: a repeat's transposition
  double tone;   // moves the freq alone: a note's
  std::uint64_t seed;
};

// Adds one voice into out on top of what is there, so the order of voices does not shape the mix.
// Oscillator, drive, filters and envelope run in that order for each sample, and their memory
// starts afresh with the voice.
void renderVoice(const Layer& y, const Voice& v, std::vector<double>& out) {
  const std::size_t begin = samplesOf(v.start);
  const std::size_t count = samplesOf(v.length);
  const double gain = v.gain, pitch = v.pitch, tone = v.tone;
  Rng rng(v.seed);
  const Envelope env(y, v.length);
  // The saw starts mid-cycle so that, like the sine and the triangle, it starts from zero.
  double phase = y.wave == Wave::Saw ? 0.5 : 0;
  double noiseFrom = 0, noiseTo = rng.next();
  double low = 0, highLow = 0;
  BandPass band;

  // The second test cuts off a voice that runs past the end of the buffer, as happens when the
  // recipe's length is shorter than its layers.
  for (std::size_t i = 0; i < count && begin + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // Curves are stretched over the voice, so a sweep runs in full within each note rather than
    // once across the phrase.
    const double progress = static_cast<double>(i) / static_cast<double>(count);
    double f = y.freq.set() ? y.freq.at(progress) * pitch * tone
                            : (y.wave == Wave::Noise ? 0 : pitch * tone);
    if (y.vibratoDepth > 0) f *= 1 + y.vibratoDepth * dmath::sin(2 * kPi * y.vibratoRate * t);
    // The cap keeps the polyBlep windows apart and lets a single subtraction bring the phase back
    // below 1.
    const double dt = std::min(f / kSampleRate, 0.45);

    double x = 0;
    switch (y.wave) {
      case Wave::Sine:
        x = dmath::sin(2 * kPi * phase);
        break;
      case Wave::Triangle: {
        // The quarter shift makes the wave start at zero: phase 0 gives p = 0.25 and 1 - 4 * 0.25
        // = 0. p wraps to 0 at the trough and peak at the crest, which is where polyBlamp rounds
        // the corners.
        double p = phase + 0.25;  // also how far past the trough
        if (p >= 1) p -= 1;
        double peak = phase + 0.75;
        if (peak >= 1) peak -= 1;
        x = 1 - 4 * std::fabs(p - 0.5) + 8 * dt * (polyBlamp(p, dt) - polyBlamp(peak, dt));
        break;
      }
      case Wave::Saw:
        x = 2 * phase - 1 - polyBlep(phase, dt);
        break;
      case Wave::Square: {
        double half = phase + 0.5;
        if (half >= 1) half -= 1;
        // Two jumps in a cycle need two corrections: the upward one at phase 0 and, with the
        // opposite sign, the downward one at phase 0.5.
        x = (phase < 0.5 ? 1 : -1) + polyBlep(phase, dt) - polyBlep(half, dt);
        break;
      }
      case Wave::Noise:
        // With a freq, noise glides in a straight line from one random value to the next and draws
        // a new one per cycle, so the freq sets how coarse it is. Without one the phase stands
        // still and each sample is a fresh random value.
        x = y.freq.set() ? noiseFrom + (noiseTo - noiseFrom) * phase : rng.next();
        break;
    }
    phase += dt;
    if (phase >= 1) {
      phase -= 1;
      if (y.wave == Wave::Noise) {
        noiseFrom = noiseTo;
        noiseTo = rng.next();
      }
    }

    // Drive comes before the filters, so they also shape the overtones that the clipping adds.
    if (y.drive > 0) x = softClip(y.drive * x);
    if (y.lowpass.set()) {
      // Cutoffs follow the repeat's pitch but not the note's tone, so a melody moves under a fixed
      // filter.
      low += onePole(y.lowpass.at(progress) * pitch) * (x - low);
      x = low;
    }
    if (y.highpass.set()) {
      highLow += onePole(y.highpass.at(progress) * pitch) * (x - highLow);
      // High-pass by subtraction: the slow part is tracked as in the low-pass and taken away from
      // the input.
      x -= highLow;
    }
    if (y.bandpass.set()) x = band.step(x, y.bandpass.at(progress) * pitch, y.q);

    double amp = env.at(t) * gain;
    // Starts at full level, since the cosine is 1 at t = 0, and dips to 1 minus the depth half a
    // period later.
    if (y.tremoloDepth > 0)
      amp *= 1 - y.tremoloDepth * (0.5 - 0.5 * dmath::cos(2 * kPi * y.tremoloRate * t));
    out[begin + i] += x * amp;
  }
}

void renderInstance(const Layer& y, std::size_t index, int repeat, std::uint64_t seed,
                    std::vector<double>& out) {
  const double start = y.start + repeat * y.every;
  double gain = y.gain, pitch = 1;
  // The steps build up by multiplication: with a pitch step of 2, repeat 2 plays at 4 times the
  // pitch.
  for (int i = 0; i < repeat; ++i) {
    gain *= y.gainStep;
    pitch *= y.pitchStep;
  }
  const std::uint64_t own = layerSeed(y.seed.value_or(seed), index, repeat);
  if (y.notes.empty()) {
    renderVoice(y, {start, y.length, gain, pitch, 1, own}, out);
    return;
  }
  for (std::size_t k = 0; k < y.notes.size(); ++k) {
    const Note& n = y.notes[k];
    // Notes get seeds of their own, so the noise hits of a phrase do not sound identical. k + 1
    // sets the first note apart from the layer's own seed.
    const std::uint64_t noteSeed =
        own ^ (static_cast<std::uint64_t>(k + 1) * 0x9E3779B97F4A7C15ull);
    renderVoice(y, {start + n.at, n.length, gain, pitch, n.pitch, noteSeed}, out);
  }
}

}  // namespace

// ---- public --------------------------------------------------------------------------------

namespace dmath {

double sin(double x) {
  // Subtracts the nearest whole number of turns, then mirrors what lies beyond a quarter turn,
  // since sin(pi - r) equals sin(r). For x = 3, k is 0 and r becomes about 0.14.
  const double k = std::floor(x / (2 * kPi) + 0.5);
  double r = x - k * (2 * kPi);
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  return sinReduced(r);
}

double cos(double x) { return sin(x + kPi / 2); }

double exp(double x) {
  if (x < -700) return 0;
  // Together with the test above, this keeps the result finite and k small enough for ldexp.
  if (x > 700) x = 700;
  // ln 2 is split in two so that k * ln2Hi loses nothing to rounding and the low part restores the
  // missing digits.
  constexpr double ln2Hi = 6.93147180369123816490e-01, ln2Lo = 1.90821492927058770002e-10;
  const double k = std::floor(x / (ln2Hi + ln2Lo) + 0.5);
  const double r = (x - k * ln2Hi) - k * ln2Lo;
  double sum = 1, term = 1;
  // r is at most half of ln 2, about 0.35, so the first term left out, r^15/15!, is near 1e-19.
  for (int n = 1; n <= 14; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double log(double x) {
  if (x <= 0) return -std::numeric_limits<double>::infinity();
  int e = 0;
  double m = std::frexp(x, &e);
  // Brings m to between about 0.71 and 1.41, around 1, where s is below 0.18 and the series
  // settles quickly. For x = 8, frexp gives 0.5 and 4, which become 1 and 3, and the result is 3
  // ln 2.
  if (m < 0.70710678118654752440) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1), s2 = s * s;
  double sum = 0, power = s;
  for (int n = 0; n < 13; ++n) {
    sum += power / (2 * n + 1);
    power *= s2;
  }
  return e * 0.69314718055994530942 + 2 * sum;
}

}  // namespace dmath

double Curve::at(double progress) const {
  // Needs at least one point, so callers ask set() first. With none, the subtraction below would
  // wrap around.
  if (points.size() == 1) return points[0];
  const double pos = std::clamp(progress, 0.0, 1.0) * static_cast<double>(points.size() - 1);
  // At progress 1 the position is the last point itself; the cap keeps it in the last segment with
  // frac 1. Points 100, 200, 400 at 0.75 give segment 1 and frac 0.5: 300 when linear, about 283
  // when exponential.
  const std::size_t seg = std::min(static_cast<std::size_t>(pos), points.size() - 2);
  const double frac = pos - static_cast<double>(seg);
  const double a = points[seg], b = points[seg + 1];
  if (exponential) return a * dmath::exp(dmath::log(b / a) * frac);
  return a + (b - a) * frac;
}

Recipe parseRecipe(std::string_view text, const std::string& name) {
  Recipe r;
  std::map<std::string, int> seenTop, seenLayer;
  Phrase phrase;
  int loopLine = 0;
  int number = 0;
  const auto finishLayer = [&] {
    if (r.layers.empty()) return;
    // Notes are placed before the check, because placing them sets the length that the check adds
    // up.
    if (phrase.given) placeNotes(r.layers.back(), phrase, seenLayer.count("length") > 0, name);
    checkLayer(r.layers.back(), seenLayer, name);
  };
  // An empty text still makes one pass and then ends in the "no 'layer'" error below.
  while (!text.empty() || number == 0) {
    ++number;
    const std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // A '#' inside a word is a sharp (F#3); one that starts a word starts a comment.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
        raw = raw.substr(0, i);
        break;
      }
    }
    std::vector<std::string> t = tokens(raw);
    if (t.empty()) continue;
    Line l{name, number, t[0], std::vector<std::string>(t.begin() + 1, t.end())};

    if (l.key == "layer") {
      l.wantArgs(0, "nothing after it");
      // Has to come before the new layer is added and before seenLayer and phrase are cleared,
      // since it reads the previous layer's versions of them.
      finishLayer();
      r.layers.emplace_back().line = number;
      seenLayer.clear();
      phrase = Phrase();
      continue;
    }
    auto& seen = r.layers.empty() ? seenTop : seenLayer;
    // 'notes' may be given again, and a further line carries the phrase on from where the last one
    // stopped.
    if (const auto it = seen.find(l.key); it != seen.end() && l.key != "notes")
      l.fail("'" + l.key + "' was already given on line " + std::to_string(it->second));
    if (r.layers.empty()) {
      setTopKey(r, l);
      if (l.key == "loop") loopLine = number;
    } else {
      setLayerKey(r.layers.back(), phrase, l, r.tempo);
    }
    seen.emplace(l.key, number);
  }
  // The last layer has no following 'layer' line to finish it.
  finishLayer();
  if (r.layers.empty()) throw RecipeError(name + ": no 'layer' in the recipe");
  // A fade shorter than the sound lets render fold the overhang onto the start without running
  // past the end.
  if (r.loop > 0 && (!r.length || r.loop >= *r.length))
    throw RecipeError(name + ":" + std::to_string(loopLine) +
                      ": 'loop' needs a 'length' longer than it");
  return r;
}

std::vector<double> render(const Recipe& recipe) {
  double end = 0;
  for (const Layer& y : recipe.layers)
    end = std::max(end, y.start + (y.repeats - 1) * y.every + y.length);
  // A length given in the recipe wins over the layers' end: it cuts longer sounds and leaves
  // silence after shorter ones.
  const std::size_t n = samplesOf(recipe.length.value_or(end));
  const std::size_t fade = samplesOf(recipe.loop);
  // The extra room lets sounds carry on past the end. A length of 2 with a loop of 0.5 renders 2.5
  // seconds, and the last half second is folded onto the first.
  std::vector<double> out(n + fade, 0.0);
  for (std::size_t i = 0; i < recipe.layers.size(); ++i)
    for (int k = 0; k < recipe.layers[i].repeats; ++k)
      renderInstance(recipe.layers[i], i, k, recipe.seed, out);
  for (double& s : out) s *= recipe.volume;
  // Fold the overhang past the end onto the start: the loop point then joins the sound's own
  // continuation, and equal-power weights keep textures steady across the seam.
  for (std::size_t i = 0; i < fade; ++i) {
    // At i = 0 the weights are 0 and 1, so the first sample becomes out[n], the one that follows
    // the last sample kept. The squares of the two weights add up to 1 throughout.
    const double w = static_cast<double>(i) / static_cast<double>(fade) * (kPi / 2);
    out[i] = out[i] * dmath::sin(w) + out[n + i] * dmath::cos(w);
  }
  out.resize(n);
  return out;
}

Pcm quantise(const std::vector<double>& samples) {
  Pcm pcm;
  pcm.samples.reserve(samples.size());
  for (const double s : samples) {
    // Full scale is 32767 on both sides, so 1.0 and -1.0 both fit. A sample of 1.2 becomes 39320,
    // is counted as clipped and is held at 32767.
    double v = std::floor(s * 32767 + 0.5);
    if (v > 32767 || v < -32768) {
      ++pcm.clipped;
      v = std::clamp(v, -32768.0, 32767.0);
    }
    pcm.samples.push_back(static_cast<std::int16_t>(v));
  }
  return pcm;
}

std::string wavBytes(const std::vector<std::int16_t>& samples) {
  std::string out;
  const auto u32 = [&](std::uint32_t v) {
    // Bytes are written lowest first by shifting, so the output does not depend on the machine's
    // byte order.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out += "RIFF";
  // The RIFF size leaves out its own field and the tag before it: 4 for "WAVE", 24 for the format
  // chunk and 8 for the data header make 36. Three samples give 42.
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  // Bytes per second: one channel of two-byte samples. This and the two fields after it must
  // change together if the sample format does.
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(dataBytes);
  // The cast keeps the two's complement bits, so -1 is written as FF FF.
  for (const std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace synth
