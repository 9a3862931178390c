// The detector: does a block of 16-bit samples hold a voice?
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "voice/Config.h"
#include "voice/ServiceLocator.h"

namespace Brackwell::Plugins::SpeechRepeater {

class IVoiceDetectionManager {
 public:
  static constexpr std::string_view FullName = "Brackwell.Plugins.SpeechRepeater.IVoiceDetectionManager";
  virtual ~IVoiceDetectionManager() = default;
  /// Whether `data` (16-bit samples, low byte first) holds a voice.
  virtual bool CheckVoice(std::span<const std::uint8_t> data) = 0;
};

class VoiceDetectionManager : public IVoiceDetectionManager, public Core::IService {
 public:
  /// Judges by `config`'s threshold, read again at every check (the repeater's own record).
  explicit VoiceDetectionManager(const Config& config) : config_(config) {}

  /// Voice when any sample ÷ 32768 is above the threshold (signed: troughs never count), or
  /// when the mean of their squares is; both strict. An empty block is quiet.
  bool CheckVoice(std::span<const std::uint8_t> data) override;
  /// The same verdict from what it depends on: the largest of `n` samples and the sum of their
  /// squares. A listener that keeps both up to date checks a whole ring without reading it.
  bool CheckVoiceSummary(std::int32_t peak, std::uint64_t sumSquares, std::size_t n);

  void Init() override {}
  void Update() override {}
  void Dispose() override {}

  double threshold() const { return _threshold; }

 private:
  const Config& config_;
  double _threshold = 0;
};

}  // namespace Brackwell::Plugins::SpeechRepeater
