// The sound synthesiser: pitch, lengths and the WAV header, envelopes, loops, refused recipes and
// the command line.
#include "tools/synth/Synth.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace synth;
namespace fs = std::filesystem;

namespace {

std::vector<double> renderText(const std::string& text) {
  // The name passed here leads the parser's messages, as in "t.txt:5:". A bad recipe throws
  // RecipeError, which fails the calling test instead of giving an empty sound.
  return render(parseRecipe(text, "t.txt"));
}

// The cast drops the fraction: at(2.498) is 110161, from 110161.8.
std::size_t at(double seconds) { return static_cast<std::size_t>(seconds * kSampleRate); }

// Pitch from the rising zero crossings in [from, to) seconds, placed between samples.
double zeroCrossingHz(const std::vector<double>& s, double from, double to) {
  // A crossing's place is never below 0, so -1 can stand for "none found yet".
  double first = -1, last = -1;
  int crossings = 0;
  // Starts at sample 1 at the earliest because the loop reads s[i - 1]. The end is not clamped as
  // it is in peak(), so `to` has to lie within the sound.
  for (std::size_t i = std::max<std::size_t>(at(from), 1); i < at(to); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      // Straight-line interpolation: samples -0.2 and 0.6 give -0.2 / -0.8 = 0.25, a crossing a
      // quarter of the way between them. The test above makes the divisor negative, so it is never
      // zero.
      const double pos = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = pos;
      last = pos;
      ++crossings;
    }
  }
  // One crossing spans no time and would divide by zero. The 0 returned instead is far outside the
  // tolerance around the pitches expected here.
  if (crossings < 2) return 0;
  // N crossings enclose N - 1 cycles: 5 crossings spread over 400 samples give 4 * 44100 / 400 =
  // 441 Hz.
  return (crossings - 1) * kSampleRate / (last - first);
}

double peak(const std::vector<double>& s, double from, double to) {
  double p = 0;
  // Cuts the range at the sound's last sample; a range with no samples gives 0.
  for (std::size_t i = at(from); i < std::min(at(to), s.size()); ++i)
    p = std::max(p, std::fabs(s[i]));
  return p;
}

std::uint32_t u32(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  // Goes from the highest byte down, as the lowest is stored first: 44 AC 00 00 becomes 0xAC44, or
  // 44100. Without the unsigned cast, a byte of 0x80 or more could be sign-extended and spoil the
  // bits above it.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[off + i]);
  return v;
}
std::uint32_t u16(const std::string& b, std::size_t off) {
  return static_cast<unsigned char>(b[off]) | static_cast<unsigned char>(b[off + 1]) << 8;
}

}  // namespace

TEST(Synth, WavesPlayTheirPitch) {
  struct Case {
    std::string layer;
    double from, to, hz;
  };
  // The glide windows are short and centred on the moment they measure, so the pitch averages out
  // close to the value there. In the 300 -> 600 -> 300 case it has dropped only to 594 at the
  // window's edges, within the 1% allowed.
  const std::vector<Case> cases = {
      {"wave sine\nfreq 440\n", 0.1, 0.9, 440},
      {"wave square\nfreq 440\n", 0.1, 0.9, 440},
      {"wave saw\nfreq 440\n", 0.1, 0.9, 440},
      {"wave triangle\nfreq 440\n", 0.1, 0.9, 440},
      // Halfway through a two-octave glide: the geometric middle when exponential, else the mean.
      {"wave sine\nfreq 220 -> 880 exp\n", 0.48, 0.52, 440},
      {"wave sine\nfreq 220 -> 880\n", 0.48, 0.52, 550},
      {"wave sine\nfreq 300 -> 600 -> 300\n", 0.49, 0.51, 600},
      // The second of two repeats, half a second in, an octave up.
      {"wave sine\nfreq 300\nrepeat 2 0.5 1 2\n", 0.6, 0.9, 600},
  };
  for (const Case& c : cases) {
    // The length comes after the `layer` line, so it belongs to the layer. It makes one second of
    // sound, and the windows above must end within it.
    const auto s = renderText("layer\n" + c.layer + "length 1\n");
    EXPECT_NEAR(zeroCrossingHz(s, c.from, c.to), c.hz, c.hz * 0.01) << c.layer;
  }
}

TEST(Synth, WavHeaderGivesRateAndLength) {
  struct Case {
    std::string recipe;
    std::size_t samples;
  };
  // Samples are seconds times 44100. In the last case the third repeat starts at 0.1 + 2 * 0.25 =
  // 0.6 s and ends at 0.8 s, which is 35280 samples.
  const std::vector<Case> cases = {
      {"layer\nwave sine\nfreq 440\nlength 0.5\n", 22050},
      {"length 0.25\nlayer\nwave sine\nfreq 440\nlength 1\n",
       11025},                                               // the sound's length cuts the layer
      {"length 2\nlayer\nwave noise\nlength 0.1\n", 88200},  // and pads it with silence
      {"layer\nwave sine\nfreq 440\nstart 0.1\nlength 0.2\nrepeat 3 0.25\n",
       35280},  // to the last repeat's end
  };
  for (const Case& c : cases) {
    const std::string b = wavBytes(quantise(renderText(c.recipe)).samples);
    // A 44-byte header, then two bytes a sample: 22050 samples make 44144 bytes. It is an ASSERT
    // so that the reads at fixed offsets below don't run on a file of the wrong size.
    ASSERT_EQ(b.size(), 44 + 2 * c.samples) << c.recipe;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The size field leaves out the 8 bytes of the tag and the field itself.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1u);  // PCM
    EXPECT_EQ(u16(b, 22), 1u);  // mono
    EXPECT_EQ(u32(b, 24), 44100u);
    // Bytes a second: 44100 samples of 2 bytes.
    EXPECT_EQ(u32(b, 28), 88200u);
    EXPECT_EQ(u16(b, 32), 2u);
    EXPECT_EQ(u16(b, 34), 16u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32(b, 40), 2 * c.samples);
  }
}

TEST(Synth, EnvelopeRisesDecaysHoldsAndReleases) {
  // The top is 1.6 * 0.5 = 0.8 and the sustain level is half of that, 0.4. The gain alone is over
  // 1; the volume brings the peak back into range.
  const auto s = renderText(
      "volume 0.5\n"
      "layer\nwave sine\nfreq 440\nlength 1\ngain 1.6\nadsr 0.05 0.1 0.5 0.2\n");
  // After 0.01 s only a fifth of the 0.05 s attack has passed, hence a fifth of the top, 0.16.
  EXPECT_LT(peak(s, 0, 0.01), 0.2 * 0.8);            // still rising
  EXPECT_NEAR(peak(s, 0.04, 0.06), 0.8, 0.02);       // the top of the attack: gain times volume
  EXPECT_NEAR(peak(s, 0.2, 0.8), 0.4, 0.01);         // held at the sustain level
  EXPECT_GT(peak(s, 0.08, 0.1), peak(s, 0.2, 0.8));  // on its way down to it
  // A straight line from 0.4 to 0 over the last 0.2 s would still be at 0.1 here, so the bound
  // asks for a release that falls faster early on.
  EXPECT_LT(peak(s, 0.95, 1.0), 0.01);               // released to silence
}

TEST(Synth, LoopJoinsItsEndToItsStart) {
  // 441.7 Hz does not fit a whole number of cycles into half a second, so a cut would jump.
  const auto s = renderText("length 0.5\nloop 0.1\nlayer\nwave sine\nfreq 441.7\nlength 0.6\n");
  // The layer lasts 0.6 s, the sound's 0.5 plus the loop's 0.1, yet the result stays at 0.5 s.
  ASSERT_EQ(s.size(), 22050u);
  // A sine of peak 1 is steepest at zero, where it moves by 2 * pi * f / rate, here about 0.063.
  const double step = 2 * 3.14159265 * 441.7 / kSampleRate;  // the largest move between samples
  EXPECT_LT(std::fabs(s.front() - s.back()), step);
  const auto cut = renderText("length 0.5\nlayer\nwave sine\nfreq 441.7\nlength 0.6\n");
  // 441.7 Hz makes 220.85 cycles in half a second, so a plain cut ends near -0.8 while the start
  // is near 0. That is well over the limit of about 0.31, and shows that the check above can tell
  // a joined loop from a cut one.
  EXPECT_GT(std::fabs(cut.front() - cut.back()), 5 * step);
}

TEST(Synth, SameRecipeSameNoiseAndSeedsDiffer) {
  const std::string layer = "layer\nwave noise\nlength 0.1\n";
  EXPECT_EQ(renderText(layer), renderText(layer));
  EXPECT_NE(renderText(layer), renderText("seed 2\n" + layer));
  // Two layers sharing one noise would add up to exactly twice a single layer, so one sample is
  // enough to tell.
  EXPECT_NE(renderText(layer + layer)[100],
            2 * renderText(layer)[100]);  // layers get their own noise
}

TEST(Synth, NotesFallOnTheTempoGrid) {
  // At 120 beats a minute a beat is half a second.
  const Recipe r = parseRecipe(
      "tempo 120\nlength 8b\nloop 0.5b\n"
      "layer\nwave square\nfreq 220\nstart 1b\nrepeat 2 4b\n"
      "notes A4:2 0:1/2 -   # a duration holds until another is given\n"
      "notes -7 x:1\n"
      "layer\nwave sine\nlength 0.1\nnotes C4:1 F#3 Bb2\n"
      "layer\nwave noise\nnotes x\n",
      "t.txt");
  EXPECT_DOUBLE_EQ(*r.length, 4);
  EXPECT_DOUBLE_EQ(r.loop, 0.25);
  ASSERT_EQ(r.layers.size(), 3u);
  const Layer& a = r.layers[0];
  EXPECT_DOUBLE_EQ(a.start, 0.5);
  EXPECT_DOUBLE_EQ(a.every, 2);
  // 2 + 1/2 + 1/2 + 1/2 + 1 = 4.5 beats of half a second. The second `notes` line carries on from
  // the first and keeps its half-beat duration for the -7.
  EXPECT_DOUBLE_EQ(a.length, 2.25);  // the whole phrase, its rest included
  // Each row is start, length and pitch factor. The rest makes no row, only the gap from 1.25 to
  // 1.5. A plain number counts semitones from the layer's freq, so 0 and x both give 1.
  const std::vector<std::array<double, 3>> want = {
      {0, 1, 2}, {1, 0.25, 1}, {1.5, 0.25, std::pow(2, -7 / 12.0)}, {1.75, 0.5, 1}};
  ASSERT_EQ(a.notes.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(a.notes[i].at, want[i][0]) << i;
    EXPECT_DOUBLE_EQ(a.notes[i].length, want[i][1]) << i;
    EXPECT_NEAR(a.notes[i].pitch, want[i][2], 1e-12) << i;  // against freq 220, A4 is twice it
  }
  // Without a freq, named notes are in Hz; the layer's length cuts each note short.
  const Layer& b = r.layers[1];
  ASSERT_EQ(b.notes.size(), 3u);
  // Three notes of one beat. The `length 0.1` shortens the notes themselves but neither their
  // spacing nor the phrase.
  EXPECT_DOUBLE_EQ(b.length, 1.5);
  EXPECT_DOUBLE_EQ(b.notes[2].at, 1);
  EXPECT_DOUBLE_EQ(b.notes[2].length, 0.1);
  // Counted from A4 at 440 Hz: C4 is 9 semitones below, 440 * 2^(-9/12) = 261.6256. F#3 is 15
  // below and Bb2 is 23.
  EXPECT_NEAR(b.notes[0].pitch, 261.6256, 1e-3);
  EXPECT_NEAR(b.notes[1].pitch, 184.9972, 1e-3);
  EXPECT_NEAR(b.notes[2].pitch, 116.5409, 1e-3);
  // A note without a duration lasts one beat, and the phrase gives the layer its length without a
  // `length` line.
  EXPECT_DOUBLE_EQ(r.layers[2].length, 0.5);
}

TEST(Synth, NotesPlayInTurnEachFromItsOwnAttack) {
  const auto s = renderText(
      "tempo 60\nvolume 0.5\nlayer\nwave sine\nfreq 300 -> 200\nadsr 0.01 0 1 0.01\n"
      "notes A4 - 7:1/2 x\n");
  // A beat is one second here: 1 + 1 + 1/2 + 1/2.
  ASSERT_EQ(s.size(), at(3));
  // Each note glides with the freq: halfway through, where the freq is 250, A4 plays 5/6 of 440.
  EXPECT_NEAR(zeroCrossingHz(s, 0.45, 0.55), 440 * 250 / 300.0, 4);
  EXPECT_LT(peak(s, 1.0, 2.0), 0.01);                           // the rest
  // Seven semitones are a factor of 2^(7/12) = 1.4983. The note runs from 2 to 2.5 s and the
  // window is centred on its middle, where the glide is at 250.
  EXPECT_NEAR(zeroCrossingHz(s, 2.05, 2.45), 250 * 1.4983, 4);  // a fifth up
  EXPECT_NEAR(zeroCrossingHz(s, 2.55, 2.95), 250, 3);           // the layer's own
  // Spans the seam at 2.5 s, where one note's 0.01 s release meets the next one's 0.01 s attack.
  EXPECT_LT(peak(s, 2.498, 2.501), 0.06);  // released, then rising again: no click between
  EXPECT_NEAR(peak(s, 2.52, 2.6), 0.5, 0.01);
}

TEST(Synth, ReadsCommentsBlankLinesTabsAndCrlf) {
  // A carriage return left on a line would stick to its last word, turning `saw` into an unknown
  // wave.
  const Recipe r = parseRecipe(
      "# a comment\r\n\r\nvolume 0.5   # trailing\r\nlayer\r\n\twave saw\r\n\tfreq 100->200 "
      "exp\r\n\tlength 0.3\r\n",
      "t.txt");
  EXPECT_DOUBLE_EQ(r.volume, 0.5);
  ASSERT_EQ(r.layers.size(), 1u);
  EXPECT_EQ(r.layers[0].wave, Wave::Saw);
  // The arrow needs no spaces around it, and `exp` sets the flag below instead of counting as a
  // point.
  EXPECT_EQ(r.layers[0].freq.points, (std::vector<double>{100, 200}));
  EXPECT_TRUE(r.layers[0].freq.exponential);
}

TEST(Synth, RefusesBadLinesNamingThem) {
  const std::string tone = "layer\nwave sine\nfreq 440\nlength 0.5\n";  // lines 1 to 4
  const std::vector<std::pair<std::string, std::string>> cases = {
      {tone + "wobble 3\n", "t.txt:5: unknown keyword 'wobble'"},
      {"volume loud\n" + tone, "t.txt:1: 'loud' is not a number"},
      {"length 0\n" + tone, "t.txt:1: 'length' must be more than 0"},
      {"layer\nwave sine\nfreq -5\nlength 0.5\n", "t.txt:3:"},
      {"layer\nwave sine\nfreq 440 ->\nlength 0.5\n",
       "t.txt:3: 'freq' takes numbers joined by '->'"},
      {"layer\nwave sine\nfreq 440 880\nlength 0.5\n", "t.txt:3: 'freq' takes numbers"},
      {"layer\nwave organ\n", "t.txt:2: unknown wave 'organ'"},
      {tone + "adsr 0.1 0.1 2 0.1\n", "t.txt:5: 'adsr' value 2 is outside 0 to 1"},
      {tone + "adsr 0.1 0.1\n", "t.txt:5: 'adsr' takes 4 numbers"},
      {tone + "gain nan\n", "t.txt:5: 'nan' is not a number"},
      {tone + "repeat 0 0.1\n", "t.txt:5: 'repeat' value 0 is outside 1 to 256"},
      {tone + "repeat 2 0.1 0.5 1 7\n", "t.txt:5: 'repeat' takes"},
      {tone + "lowpass 5\n", "t.txt:5: 'lowpass' value 5 is outside 10 to 20000"},
      {tone + "volume 0.5\n", "t.txt:5: 'volume' belongs before the first 'layer'"},
      {"freq 440\n" + tone, "t.txt:1: 'freq' needs a 'layer' line before it"},
      {"layer\nwave sine\nfreq 440\nfreq 880\nlength 0.5\n",
       "t.txt:4: 'freq' was already given on line 3"},
      {"layer extra\n", "t.txt:1: 'layer' takes nothing"},
      {"layer\nwave sine\nlength 0.5\nlayer\nwave noise\nlength 1\n",
       "t.txt:1: layer has no 'freq'"},
      {tone + "layer\nwave noise\n", "t.txt:5: layer has no 'length'"},
      {"layer\nwave sine\nfreq 440\nlength 20\nrepeat 5 5\n",
       "t.txt:1: layer ends past 30 seconds"},
      {"loop 0.2\nlayer\nwave noise\nlength 1\n", "t.txt:1: 'loop' needs a 'length'"},
      {"# nothing\n", "t.txt: no 'layer'"},
      {"layer\nwave sine\nnotes C4\n", "t.txt:3: 'notes' needs a 'tempo'"},
      {"length 2b\n" + tone, "t.txt:1: '2b' is in beats: give a 'tempo' before it"},
      {"tempo 60\n" + tone + "start 40b\n", "t.txt:6: 'start' value 40b is past 30 seconds"},
      {"tempo 60\n" + tone + "notes C4:0\n", "t.txt:6: 'notes' must be more than 0"},
      {"tempo 60\n" + tone + "notes C4:1/x\n", "t.txt:6: 'x' is not a number"},
      {"tempo 60\n" + tone + "notes C4 H4\n", "t.txt:6: 'H4' is not a note"},
      {"tempo 60\n" + tone + "notes C4:20\nnotes C4:11\n", "t.txt:7: 'notes' run past 30 seconds"},
      {"tempo 60\nlayer\nwave saw\nnotes C4\nnotes 3\n", "t.txt:5: '3' needs the layer's 'freq'"},
      {"tempo 60\nlayer\nwave noise\nnotes x C4\n", "t.txt:4: 'C4': noise without 'freq'"},
      {"tempo 60\nlayer\nwave sine\n", "t.txt:2: layer has no 'length'"},
      {tone + "tempo 100\n", "t.txt:5: 'tempo' belongs before the first 'layer'"},
      {"notes C4\n" + tone, "t.txt:1: 'notes' needs a 'layer' line before it"},
  };
  for (const auto& [text, message] : cases) {
    try {
      parseRecipe(text, "t.txt");
      // Reached only if the parser returned, so an accepted recipe counts as a failure and the
      // loop goes on to the next case.
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const RecipeError& e) {
      // Looks for the piece anywhere in the message, so some cases can pin just the line number.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
          << e.what() << "\nwanted: " << message;
    }
  }
}

// Runs the built command as a separate process, with its recipes, output and error text in one
// temporary folder that lasts for a single test.
class SynthCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    // Leftovers under a reused id are cleared next.
    dir = fs::temp_directory_path() / ("mimicat-synth-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the command starts.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // A file that can't be opened reads as an empty string.
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  /// Runs the synthesiser on a recipe in the test's folder; returns the exit code.
  int run(const std::string& recipe, const std::string& out) const {
    const std::string cmd = std::string(MIMICAT_SYNTH_BIN) + " " + path(recipe) + " " + path(out) +
                            " 2>" + path("stderr.txt");
    // system() returns a wait status, not the exit code: an exit with 1 usually arrives as 256. A
    // command ended by a signal has no exit code and gives -1.
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
};

TEST_F(SynthCommand, WritesTheRenderedWav) {
  const std::string text = "layer\nwave noise\nlowpass 800\nlength 0.2\n";
  write("r.txt", text);
  ASSERT_EQ(run("r.txt", "out.wav"), 0) << read(path("stderr.txt"));
  // Noise repeats exactly for the same recipe, so the file can be compared byte for byte with one
  // rendered in this process. The command is given a full path and this call a bare name, so the
  // name must not affect the sound.
  EXPECT_EQ(read(path("out.wav")), wavBytes(quantise(render(parseRecipe(text, "r.txt"))).samples));
}

TEST_F(SynthCommand, BadRecipeFailsAndLeavesTheOldFile) {
  write("bad.txt", "layer\nwave sine\nfreq 440\nlength fast\n");
  // Stands in for an earlier result; being no WAV at all, it shows up any write to the file.
  write("out.wav", "the earlier sound");
  EXPECT_EQ(run("bad.txt", "out.wav"), 1);
  EXPECT_NE(read(path("stderr.txt")).find("bad.txt:4:"), std::string::npos)
      << read(path("stderr.txt"));
  EXPECT_EQ(read(path("out.wav")), "the earlier sound");
  EXPECT_EQ(run("bad.txt", "new.wav"), 1);
  EXPECT_FALSE(fs::exists(path("new.wav")));
  // Nor may a half-written file stay behind next to the output.
  EXPECT_FALSE(fs::exists(path("new.wav.part")));
}
