// Rendered 16-bit samples as a WAV file: collected and written whole, or streamed to the file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace eng {

/// A float sample in -1..1 as a 16-bit one (louder samples are clipped).
inline std::int16_t pcm16(float v) {
  const float c = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
  return static_cast<std::int16_t>(std::lround(c * 32767.f));
}

class WavWriter {
 public:
  explicit WavWriter(int rate = 44100, int channels = 2) : rate_(rate), channels_(channels) {}

  /// Adds interleaved samples (a whole number of frames).
  void append(const std::int16_t* samples, std::size_t count) {
    samples_.insert(samples_.end(), samples, samples + count);
  }
  void append(const std::vector<std::int16_t>& samples) { append(samples.data(), samples.size()); }
  /// Adds interleaved float samples, each as pcm16 makes it.
  void appendFloats(const float* samples, std::size_t count) {
    samples_.reserve(samples_.size() + count);
    for (std::size_t i = 0; i < count; ++i) samples_.push_back(pcm16(samples[i]));
  }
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

/// Writes samples to a WAV file as they come, so a long run holds none of them in memory: the
/// header goes first with sizes of 0 and gets its sizes when the file is finished (or the writer
/// goes away unfinished, so a run cut short still leaves a readable file).
class WavFileWriter {
 public:
  /// Opens `path` for writing; a file that cannot be opened is reported by finish().
  WavFileWriter(std::filesystem::path path, int rate = 44100, int channels = 2);
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  /// Adds interleaved samples (a whole number of frames).
  void append(const std::int16_t* samples, std::size_t count);
  void append(const std::vector<std::int16_t>& samples) { append(samples.data(), samples.size()); }
  /// Sample frames written so far.
  std::uint64_t frames() const { return samples_ / static_cast<std::uint64_t>(channels_); }
  /// Puts the sizes in the header and closes the file; false with the reason in `error` when it
  /// could not be written. Sound beyond what one WAV file can hold is refused whole, as the
  /// file would be wrong: the file is removed.
  bool finish(std::string& error);

 private:
  std::filesystem::path path_;
  int rate_;
  int channels_;
  std::FILE* file_ = nullptr;
  std::uint64_t samples_ = 0;
  bool failed_ = false;
  bool tooLong_ = false;
  bool finished_ = false;
  std::vector<unsigned char> scratch_;
};

}  // namespace eng
