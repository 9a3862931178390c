// The detection rule, computed exactly in integers.
#include "voice/VoiceDetectionManager.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace Brackwell::Plugins::SpeechRepeater {

namespace {
// The largest sample and the sum of squares of n little-endian 16-bit samples, built twice where
// the compiler can: wider vectors on processors that have them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
std::pair<std::int32_t, std::uint64_t> peakAndSquares(const std::uint8_t* b, std::size_t n) {
  std::int32_t peak = -32768;
  std::uint64_t sumSquares = 0;
  auto take = [&](std::int16_t s) {
    peak = s > peak ? s : peak;
    // A 16 × 16-bit square (at most 2^30) widened once into the 64-bit sum.
    sumSquares += static_cast<std::uint32_t>(static_cast<std::int32_t>(s) * static_cast<std::int32_t>(s));
  };
  if constexpr (std::endian::native == std::endian::little) {
    // The bytes are this host's own 16-bit words: read them as such, a load the loop vectorises.
    for (std::size_t i = 0; i < n; ++i) {
      std::int16_t s;
      std::memcpy(&s, b + 2 * i, 2);
      take(s);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i)
      take(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8))));
  }
  return {peak, sumSquares};
}
}  // namespace

bool VoiceDetectionManager::CheckVoice(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size() / 2;
  if (n == 0) return CheckVoiceSummary(0, 0, 0);
  const auto [peak, sumSquares] = peakAndSquares(data.data(), n);
  return CheckVoiceSummary(peak, sumSquares, n);
}

bool VoiceDetectionManager::CheckVoiceSummary(std::int32_t peak, std::uint64_t sumSquares, std::size_t n) {
  _threshold = config_.voiceDetectionThreshold;
  if (n == 0) return false;
  // Dividing by 2^15 is exact, so "some v > t" is "max sample ÷ 32768 > t", and the double sum of
  // v² (each s²/2^30, exact) is the integer sum of s² over 2^30 as long as that sum stays below
  // 2^53, i.e. for up to 8 M samples, beyond any ring a clip can be. So the integers give the
  // very answer of the sample-by-sample double pass.
  if (static_cast<double>(peak) / Constants::AUDIO_DETECT_RATIO > _threshold) return true;
  const double meanSquare =
      static_cast<double>(sumSquares) / (Constants::AUDIO_DETECT_RATIO * Constants::AUDIO_DETECT_RATIO) /
      static_cast<double>(n);
  return meanSquare > _threshold;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
