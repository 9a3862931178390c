// Sound data: PCM samples made at run time or read from WAV files under <assetDir>/sounds/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioDevice;

/// Where a WAV file's samples lie and how they are stored, read from its chunk headers alone.
struct WavLayout {
  int channels = 0;
  int frequency = 0;
  int bits = 0;        // 8 or 16 (PCM) or 32 (float)
  int blockAlign = 0;  // bytes per frame
  std::uint64_t dataOffset = 0;
  std::uint64_t frames = 0;
};

class AudioClip {
 public:
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  /// The clip at `path` under <assetDir>/sounds/, loaded once and shared; null (and one
  /// error line per path, however often it is asked for) when the file is missing or damaged.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  /// Reads a WAV file without the cache; null and one error line when it cannot be used.
  static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& file);
  /// Parses WAV bytes (PCM 8 or 16 bit, or 32-bit float; mono or stereo); null with the reason
  /// in `why` when a field or size is wrong.
  static std::shared_ptr<AudioClip> FromWav(std::string_view bytes, const std::string& name, std::string& why);
  /// The layout of the WAV file open in `in` (`size` bytes long), checked as FromWav checks it,
  /// without reading the samples; false with the reason in `why`.
  static bool ReadWavLayout(std::istream& in, std::uint64_t size, WavLayout& out, std::string& why);
  /// Decodes one stored value of a file with `layout` (a float sample's bits are taken as they are).
  static float DecodeWavValue(const WavLayout& layout, const unsigned char* p);
  /// A silent clip of `lengthSamples` frames to fill with SetData; null and an error line when
  /// the length, channels (1 or 2) or frequency are out of range.
  static std::shared_ptr<AudioClip> Create(const std::string& name, int lengthSamples, int channels, int frequency);
  /// Forgets every cached clip (tests switch asset folders).
  static void ClearCache();

  /// Copies `count` interleaved values into the clip from frame `offsetSamples`; false and an
  /// error line when they do not fit.
  bool SetData(const float* data, int count, int offsetSamples);
  /// Copies `count` interleaved values out of the clip from frame `offsetSamples`.
  bool GetData(float* out, int count, int offsetSamples) const;
  /// Frees the samples and the device's buffer now; voices playing the clip stop.
  void Destroy();

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  /// Length in sample frames.
  int samples() const { return frames_; }
  /// Length in seconds.
  float length() const { return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.f; }
  bool destroyed() const { return destroyed_; }
  /// Interleaved samples in [-1, 1].
  const std::vector<float>& data() const { return data_; }

 private:
  friend class AudioDevice;

  AudioClip(std::string name, int frames, int channels, int frequency);

  std::string name_;
  int frames_ = 0;
  int channels_ = 1;
  int frequency_ = 44100;
  std::vector<float> data_;
  bool destroyed_ = false;
  // The device buffer holding the samples, and which device made it (0: none).
  unsigned buffer_ = 0;
  std::uint64_t bufferDevice_ = 0;
  bool dirty_ = false;  // samples changed since the buffer was filled
  std::uint64_t revision_ = 0;  // counts SetData calls, so a rendering can tell it is stale
};

}  // namespace eng
