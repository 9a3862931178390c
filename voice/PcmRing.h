// The listener's view of the capture ring as 16-bit samples, kept up to date from the samples
// written since the last look, with what detection needs: the largest sample and the sum of
// squares over the whole ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Brackwell::Plugins::SpeechRepeater {

class PcmRing {
 public:
  /// Converts the whole of `ring` afresh.
  void rebuild(std::span<const float> ring);
  /// Brings the copy up to date after `count` more samples were written into `ring`, the
  /// first at `start`, wrapping at its end. Needs count < ring.size() and `ring` to be the
  /// block last seen with nothing else in it changed.
  void advance(std::span<const float> ring, std::size_t start, std::size_t count);

  /// The ring's samples as 16-bit words, low byte first, as the conversion gives them.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size() / 2; }
  std::int32_t peak() const;
  std::uint64_t sumSquares() const { return sumSquares_; }

 private:
  // Maxima are kept per block, so a new sample costs a rescan of its block, not of the ring.
  static constexpr std::size_t kBlock = 256;
  void convert(std::span<const float> ring, std::size_t from, std::size_t to);
  void rescan(std::size_t block);

  std::vector<std::uint8_t> bytes_;
  std::vector<std::int16_t> blockPeak_;
  std::uint64_t sumSquares_ = 0;
};

}  // namespace Brackwell::Plugins::SpeechRepeater
