// Fuzz target: any bytes as a WAV clip (sounds and the --mic file read alike) give a clip of
// finite samples that agrees with its own sizes, or a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  const auto clip =
      eng::AudioClip::FromWav(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.wav", why);
  if (!clip) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (clip->channels() < 1 || clip->channels() > 2 || clip->samples() < 1 || clip->frequency() <= 0) std::abort();
  if (clip->data().size() != static_cast<std::size_t>(clip->samples()) * static_cast<std::size_t>(clip->channels()))
    std::abort();
  for (const float s : clip->data())
    if (!std::isfinite(s)) std::abort();
  return 0;
}
