// The sample conversion, with a fast path for products that fit a 32-bit integer.
#include "voice/AudioClip2ByteConverter.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <algorithm>

namespace Brackwell::Plugins::SpeechRepeater {

namespace {

/// The low 16 bits of trunc(p) for a product too large for an int (or not finite): exact, because
/// a float that large is a whole number and fmod of it by 65536 loses nothing.
std::uint16_t wrapLarge(float p) {
  if (!std::isfinite(p)) return 0;
  double m = std::fmod(std::trunc(static_cast<double>(p)), 65536.0);
  if (m < 0) m += 65536.0;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(m));
}

}  // namespace

std::vector<std::uint8_t> AudioClip2ByteConverter::FloatToByte(std::span<const float> samples) {
  std::vector<std::uint8_t> out;
  FloatToByte(samples, out);
  return out;
}

namespace {
// The hot loop, built twice where the compiler can: wider vectors on processors that have them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
std::uint32_t convertWords(const float* in, std::size_t n, std::uint8_t* o);
}  // namespace

void AudioClip2ByteConverter::FloatToByte(std::span<const float> samples, std::vector<std::uint8_t>& out) {
  out.resize(2 * samples.size());
  FloatToByte(samples, std::span<std::uint8_t>(out));
}

void AudioClip2ByteConverter::FloatToByte(std::span<const float> samples, std::span<std::uint8_t> out) {
  const std::size_t n = std::min(samples.size(), out.size() / 2);
  const float* in = samples.data();
  std::uint8_t* o = out.data();
  const std::uint32_t large = convertWords(in, n, o);
  if (large == 0) return;
  for (std::size_t i = 0; i < n; ++i) {
    const float p = in[i] * 32767.0f;
    if (std::fabs(p) < 2147483648.0f) continue;
    const std::uint16_t v = wrapLarge(p);
    o[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    o[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

namespace {
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
std::uint32_t convertWords(const float* in, std::size_t n, std::uint8_t* o) {
  std::uint32_t large = 0;
  // Branch-free so it vectorises: a product outside the int range converts as 0 here and is
  // redone below (rare: only values beyond ±65537 get there).
  auto sample = [&large](float s) {
    const float p = s * 32767.0f;
    const bool fits = std::fabs(p) < 2147483648.0f;
    large += fits ? 0u : 1u;
    const float q = fits ? p : 0.0f;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(q)));
  };
  if constexpr (std::endian::native == std::endian::little) {
    // Little-endian 16-bit words are the wanted byte order; build them in a block on the stack
    // and copy, which keeps the loop free of byte stores.
    constexpr std::size_t kBlock = 512;
    std::uint16_t words[kBlock];
    for (std::size_t at = 0; at < n; at += kBlock) {
      const std::size_t m = std::min(kBlock, n - at);
      for (std::size_t i = 0; i < m; ++i) words[i] = sample(in[at + i]);
      std::memcpy(o + 2 * at, words, 2 * m);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t v = sample(in[i]);
      o[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      o[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  return large;
}
}  // namespace

}  // namespace Brackwell::Plugins::SpeechRepeater
