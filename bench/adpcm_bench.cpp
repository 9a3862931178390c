// Reading the longest music loop as the desktop stores it (16-bit PCM) beside the same loop as
// the browser's pack stores it (IMA ADPCM, made by scripts/web/stage_assets.py at start-up). The
// ADPCM run also reports how close its sound is to the PCM one (snr_db).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/AudioClip.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which read() turns into a skipped benchmark.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const fs::path kLoop = fs::path(MIMICAT_ASSET_DIR) / "sounds" / "bounce_game.wav";

const std::string& pcmBytes() {
  static const std::string b = readAll(kLoop);
  return b;
}

const std::string& adpcmBytes() {
  // Encoded once per process, on first use, and kept for later calls. The process id in the file
  // name keeps runs side by side from overwriting each other's output. If the encoder fails, the
  // bytes stay empty.
  static const std::string b = [] {
    const fs::path out = fs::temp_directory_path() / ("mimicat-adpcm-bench-" + std::to_string(::getpid()) + ".wav");
    const std::string cmd = std::string(MIMICAT_PYTHON) + " " + MIMICAT_STAGE_ASSETS + " --encode " + kLoop.string() +
                            " " + out.string();
    std::string bytes;
    if (std::system(cmd.c_str()) == 0) bytes = readAll(out);
    fs::remove(out);
    return bytes;
  }();
  return b;
}

void read(benchmark::State& state, const std::string& bytes) {
  if (bytes.empty()) {
    state.SkipWithError("no file");
    return;
  }
  std::string why;
  std::shared_ptr<eng::AudioClip> clip;
  // Only the decoding is timed; the last clip is kept so its sample count can give the rate
  // afterwards.
  for (auto _ : state) {
    clip = eng::AudioClip::FromWav(bytes, "loop", why);
    benchmark::DoNotOptimize(clip.get());
  }
  if (!clip) {
    state.SkipWithError(why.c_str());
    return;
  }
  state.SetItemsProcessed(state.iterations() * clip->samples());
  state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024.0;
}

void BM_ReadLoopPcm(benchmark::State& state) { read(state, pcmBytes()); }

void BM_ReadLoopAdpcm(benchmark::State& state) {
  // The timed loop ends inside read(), so the comparison below adds nothing to the measurement.
  read(state, adpcmBytes());
  std::string why;
  auto want = eng::AudioClip::FromWav(pcmBytes(), "pcm", why);
  auto got = eng::AudioClip::FromWav(adpcmBytes(), "adpcm", why);
  // The clips are compared sample by sample, so without two of equal length the figure is left
  // out.
  if (!want || !got || want->data().size() != got->data().size()) return;
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < want->data().size(); ++i) {
    const double w = want->data()[i], d = w - got->data()[i];
    signal += w * w;
    noise += d * d;
  }
  // The ratio is of summed squares, hence the factor of 10: a signal sum 1000 times the noise sum
  // gives 30 dB.
  state.counters["snr_db"] = 10 * std::log10(signal / noise);
}

}  // namespace

BENCHMARK(BM_ReadLoopPcm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLoopAdpcm)->Unit(benchmark::kMillisecond);
