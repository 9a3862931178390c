// Float samples to 16-bit little-endian PCM bytes, as voice detection reads them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Brackwell::Plugins::SpeechRepeater {

class AudioClip2ByteConverter {
 public:
  /// Two bytes per value, low byte first: trunc(s × 32767) kept to its low 16 bits (out-of-range
  /// values wrap, not-a-number and infinities give 0).
  static std::vector<std::uint8_t> FloatToByte(std::span<const float> samples);
  /// The same into `out`, resized to 2 × samples; reuses its storage, so a caller that keeps
  /// `out` converts a same-sized buffer every frame without allocating.
  static void FloatToByte(std::span<const float> samples, std::vector<std::uint8_t>& out);
  /// The same into `out`, which holds exactly 2 × samples bytes: converts a stretch of a
  /// longer block in place.
  static void FloatToByte(std::span<const float> samples, std::span<std::uint8_t> out);
};

}  // namespace Brackwell::Plugins::SpeechRepeater
