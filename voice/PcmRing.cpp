// Incremental upkeep of the 16-bit ring: only the stretch just written is converted, its old
// squares taken out of the sum and its new ones put in, its blocks' maxima found again.
#include "voice/PcmRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "voice/AudioClip2ByteConverter.h"

namespace Brackwell::Plugins::SpeechRepeater {

namespace {
std::int16_t load(const std::uint8_t* b) {
  if constexpr (std::endian::native == std::endian::little) {
    std::int16_t s;  // the bytes are this host's own 16-bit words: a plain load that vectorises
    std::memcpy(&s, b, 2);
    return s;
  } else {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
  }
}

std::uint64_t squares(const std::uint8_t* b, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t s = load(b + 2 * i);
    sum += static_cast<std::uint32_t>(s * s);
  }
  return sum;
}
}  // namespace

void PcmRing::rebuild(std::span<const float> ring) {
  bytes_.resize(2 * ring.size());
  AudioClip2ByteConverter::FloatToByte(ring, std::span<std::uint8_t>(bytes_));
  blockPeak_.assign((ring.size() + kBlock - 1) / kBlock, 0);
  sumSquares_ = squares(bytes_.data(), ring.size());
  for (std::size_t b = 0; b < blockPeak_.size(); ++b) rescan(b);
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
  // The sum stays exact: every square taken out is one that was put in.
  sumSquares_ -= squares(bytes_.data() + 2 * from, to - from);
  AudioClip2ByteConverter::FloatToByte(ring.subspan(from, to - from),
                                       std::span<std::uint8_t>(bytes_).subspan(2 * from, 2 * (to - from)));
  sumSquares_ += squares(bytes_.data() + 2 * from, to - from);
  for (std::size_t b = from / kBlock; b * kBlock < to; ++b) rescan(b);
}

void PcmRing::rescan(std::size_t block) {
  const std::size_t from = block * kBlock;
  const std::size_t to = std::min(size(), from + kBlock);
  std::int16_t peak = -32768;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, load(bytes_.data() + 2 * i));
  blockPeak_[block] = peak;
}

std::int32_t PcmRing::peak() const {
  std::int16_t peak = -32768;
  for (const std::int16_t p : blockPeak_) peak = std::max(peak, p);
  return peak;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
