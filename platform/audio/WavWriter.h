// Collects rendered 16-bit samples and writes them out as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class WavWriter {
 public:
  explicit WavWriter(int rate = 44100, int channels = 2) : rate_(rate), channels_(channels) {}

  /// Adds interleaved samples (a whole number of frames).
  void append(const std::int16_t* samples, std::size_t count) {
    samples_.insert(samples_.end(), samples, samples + count);
  }
  void append(const std::vector<std::int16_t>& samples) { append(samples.data(), samples.size()); }
  /// Sample frames collected so far.
  std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  /// The whole file: a RIFF header and everything appended.
  std::string bytes() const;
  /// Writes the file; false with the reason in `error` when it cannot be written.
  bool write(const std::string& path, std::string& error) const;

 private:
  int rate_;
  int channels_;
  std::vector<std::int16_t> samples_;
};

}  // namespace eng
