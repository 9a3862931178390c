// Incremental upkeep of the 16-bit ring: only the stretch just written is converted, and its
// blocks' maxima and squares found again in one pass each.
#include "voice/PcmRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "voice/AudioClip2ByteConverter.h"

namespace Brackwell::Plugins::SpeechRepeater {

namespace {

// The hot loop, built twice where the compiler can: wider vectors on processors that have them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void scan(const std::uint8_t* b, std::size_t n, std::int16_t& peak, std::uint64_t& squares) {
  std::int16_t top = -32768;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t s;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&s, b + 2 * i, 2);  // the bytes are this host's own 16-bit words: a plain load
    } else {
      s = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    }
    top = std::max(top, s);
    sum += static_cast<std::uint32_t>(std::int32_t{s} * s);
  }
  peak = top;
  squares = sum;
}

}  // namespace

void PcmRing::rebuild(std::span<const float> ring) {
  bytes_.resize(2 * ring.size());
  AudioClip2ByteConverter::FloatToByte(ring, std::span<std::uint8_t>(bytes_));
  block_ = blockFor(ring.size());
  const std::size_t blocks = (ring.size() + block_ - 1) / block_;
  blockPeak_.assign(blocks, 0);
  blockSquares_.assign(blocks, 0);
  sumSquares_ = 0;
  for (std::size_t b = 0; b < blocks; ++b) rescan(b);
}

void PcmRing::advance(std::span<const float> ring, std::size_t start, std::size_t count) {
  const std::size_t n = size();
  if (count == 0 || n == 0) return;
  start %= n;
  const std::size_t first = std::min(count, n - start);
  convert(ring, start, start + first);
  if (count > first) convert(ring, 0, count - first);
}

void PcmRing::convert(std::span<const float> ring, std::size_t from, std::size_t to) {
  AudioClip2ByteConverter::FloatToByte(ring.subspan(from, to - from),
                                       std::span<std::uint8_t>(bytes_).subspan(2 * from, 2 * (to - from)));
  for (std::size_t b = from / block_; b * block_ < to; ++b) rescan(b);
}

void PcmRing::rescan(std::size_t block) {
  const std::size_t from = block * block_;
  const std::size_t to = std::min(size(), from + block_);
  std::uint64_t squares = 0;
  scan(bytes_.data() + 2 * from, to - from, blockPeak_[block], squares);
  // The sum stays exact: what a block held before is taken out whole.
  sumSquares_ = sumSquares_ - blockSquares_[block] + squares;
  blockSquares_[block] = squares;
}

std::int32_t PcmRing::peak() const {
  std::int16_t peak = -32768;
  for (const std::int16_t p : blockPeak_) peak = std::max(peak, p);
  return peak;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
