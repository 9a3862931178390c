// mimicat_meter: how loud a WAV file is, as the loudness plan measures it.
//   mimicat_meter [--highpass HZ] [--from S] [--to S] FILE.wav...
// One JSON line a file: its seconds, integrated loudness (LUFS), true peak (dBTP), sample peak
// (dBFS), samples at full scale and mean (DC). --highpass hears it through a phone's speaker.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Loudness.h"
#include "platform/core/FromChars.h"
#include "platform/core/Log.h"

namespace {

int usage() {
  std::cerr << "usage: mimicat_meter [--highpass HZ] [--from S] [--to S] FILE.wav...\n";
  return 2;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::string number4(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  double highpass = 0, from = 0, to = -1;
  int files = 0, status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--highpass" || a == "--from" || a == "--to") {
      double v = 0;
      if (i + 1 >= argc) return usage();
      const std::string t = argv[i + 1];
      const auto r = eng::fromChars(t.data(), t.data() + t.size(), v);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v) || v < 0) return usage();
      (a == "--highpass" ? highpass : a == "--from" ? from : to) = v;
      ++i;
      continue;
    }
    if (!a.empty() && a[0] == '-') return usage();
    ++files;
    const auto clip = eng::AudioClip::LoadFile(a);
    if (!clip) {
      for (const auto& line : eng::log().lines()) std::cerr << line.text << "\n";
      eng::log().clear();
      status = 1;
      continue;
    }
    const auto channels = static_cast<std::size_t>(clip->channels());
    const auto total = static_cast<std::size_t>(clip->samples());
    const auto first = std::min(total, static_cast<std::size_t>(from * clip->frequency()));
    const auto last = to < 0 ? total : std::min(total, static_cast<std::size_t>(to * clip->frequency()));
    const std::size_t frames = last > first ? last - first : 0;
    const eng::LoudnessFigures f = eng::measure(clip->data().data() + first * channels, frames, clip->channels(),
                                                clip->frequency(), highpass);
    std::cout << "{\"file\": \"" << a << "\", \"seconds\": " << number(f.seconds) << ", \"integrated\": "
              << number(f.integrated) << ", \"truePeak\": " << number(f.truePeakDb) << ", \"samplePeak\": "
              << number(f.samplePeakDb) << ", \"clipped\": " << f.clipped << ", \"dc\": " << number4(f.dc)
              << "}\n";
  }
  return files ? status : usage();
}
