// mimicat_synth: renders a sound recipe (a text file) to a 16-bit mono 44100 Hz WAV file.
//
// Usage: mimicat_synth RECIPE.txt OUT.wav
//
// The recipe format. One setting a line; a '#' starting a word starts a comment (inside a word
// it is a sharp); blank lines are ignored. A sound is the sum of layers. Settings before the
// first `layer` line are the sound's own:
//
//   volume V          master gain, 0 to 4 (default 1)
//   length S          the sound's length in seconds (default: until the last layer ends)
//   loop S            make the sound loop: the S seconds rendered past `length` are crossfaded
//                     onto its start, so layers meant to loop should run S seconds past it
//   seed N            seed of the noise (default 1)
//   tempo BPM         beats a minute, for `notes`; after it, length, loop, start and repeat
//                     times may be given in beats, as a number with a 'b' after it (2.5b)
//
// Each `layer` line starts a block of that layer's settings:
//
//   wave sine|square|triangle|saw|noise          required
//   length S                                     required: seconds from the layer's start
//   freq A [-> B ...] [exp|lin]                  Hz, required but for noise; several points glide
//                                                evenly over the layer, in a line or (exp) in
//                                                equal musical steps. For noise, freq is how
//                                                often a new random value is drawn (smooth, dark
//                                                noise); without it, noise is white.
//   start S                                      seconds from the sound's start (default 0)
//   adsr A D S R                                 attack, decay and release in seconds, sustain
//                                                level 0 to 1 (default 0.002 0 1 0.01). Release
//                                                is the last R seconds of the layer's length;
//                                                decay and release fall along a cubic curve
//   gain G                                       0 to 4 (default 1)
//   vibrato RATE DEPTH                           pitch wobble: Hz, and a fraction of the pitch
//   tremolo RATE DEPTH                           loudness wobble: Hz, and 0 to 1
//   lowpass A [-> B ...] [exp|lin]               one-pole low-pass cutoff in Hz, may glide
//   highpass A [-> B ...] [exp|lin]              one-pole high-pass cutoff in Hz, may glide
//   bandpass A [-> B ...] [exp|lin]              resonant band-pass centre in Hz, may glide
//   q Q                                          the band-pass's sharpness, 0.1 to 50 (default 1)
//   drive D                                      soft saturation; the wave is multiplied by D
//                                                and rounded off before the filters
//   repeat N EVERY [GAIN-STEP [PITCH-STEP]]      play the layer N times, EVERY seconds apart,
//                                                each time at GAIN-STEP times the loudness of
//                                                the one before, and transposed by PITCH-STEP:
//                                                freq and filter cutoffs times PITCH-STEP
//   seed N                                       this layer's own noise seed
//   notes PITCH[:BEATS] ...                      a phrase on the tempo's grid, each note playing
//                                                the layer afresh: a note name (C4, F#3, Bb2),
//                                                whole semitones above freq (7, -5), x for the
//                                                layer's own pitch, or - for a rest; BEATS is a
//                                                number or a fraction (1/3), kept by the notes
//                                                after it. More `notes` lines continue the
//                                                phrase. There, `length` is optional and cuts
//                                                each note short, and the layer lasts as long as
//                                                the phrase
//
// The signal path of a layer is: wave, drive, low-pass, high-pass, band-pass, then envelope,
// tremolo and gain. The same recipe always gives the same bytes: noise comes from our own
// generator seeded from the recipe, and the maths uses no platform library function whose
// rounding may differ. A bad line is reported as "FILE:LINE: message" with exit code 1, and
// nothing is written; samples past full scale are clamped and reported on stderr.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/synth/Synth.h"

namespace {

constexpr const char* kUsage = "usage: mimicat_synth RECIPE.txt OUT.wav\n";

// Writes beside the target and renames, so a failed write leaves any earlier file whole.
bool writeFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string recipePath = argv[1], outPath = argv[2];
  std::ifstream in(recipePath, std::ios::binary);
  if (!in) {
    std::cerr << "error: cannot read " << recipePath << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  synth::Pcm pcm;
  try {
    const synth::Recipe recipe = synth::parseRecipe(text.str(), recipePath);
    pcm = synth::quantise(synth::render(recipe));
  } catch (const synth::RecipeError& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  if (pcm.clipped > 0)
    std::cerr << "warning: " << recipePath << ": " << pcm.clipped
              << " samples clipped; lower the volume\n";
  if (!writeFile(outPath, synth::wavBytes(pcm.samples))) {
    std::cerr << "error: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}
