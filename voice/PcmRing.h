// The listener's view of the capture ring as 16-bit samples, kept up to date from the samples
// written since the last look, with what detection needs: the largest sample and the sum of
// squares over the whole ring, both kept per block so a new stretch costs its blocks alone.
#pragma once

#include <algorithm>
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
  // A new sample costs one pass over its block, which finds the block's largest sample and its
  // squares together. A block is a sixtieth of the ring (a second long), what a frame at 60 a
  // second brings: then each frame's stretch is one whole block, and nothing else is read again.
  static constexpr std::size_t kMinBlock = 64;
  static std::size_t blockFor(std::size_t ringSize) { return std::max(kMinBlock, ringSize / 60); }
  void convert(std::span<const float> ring, std::size_t from, std::size_t to);
  void rescan(std::size_t block);

  std::vector<std::uint8_t> bytes_;
  std::size_t block_ = kMinBlock;
  std::vector<std::int16_t> blockPeak_;
  std::vector<std::uint64_t> blockSquares_;
  std::uint64_t sumSquares_ = 0;  // of every block
};

}  // namespace Brackwell::Plugins::SpeechRepeater
