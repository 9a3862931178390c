// A microphone that hears a WAV file, frame by frame in step with the game, for headless runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Microphone.h"

namespace eng {

/// Plays the file into the capture from the game's first frame on, as if it were the room's
/// sound: frames with nobody recording pass it by, and after its end there is silence.
class WavMicrophone : public MicrophoneBackend {
 public:
  /// Reads `file` with the game's WAV reader; null with the reason in `why` when it cannot.
  static std::unique_ptr<WavMicrophone> open(const std::filesystem::path& file, std::string& why);

  std::vector<std::string> devices() const override { return {name_}; }
  bool begin(const std::string& device, int frequency) override;
  void end() override { recording_ = false; }
  void read(std::vector<float>& out, double frameSeconds) override;
  void idle(double frameSeconds) override;

 private:
  WavMicrophone(std::string name, std::vector<float> mono, int rate);
  /// The number of samples the next `frameSeconds` span, keeping the fraction for later.
  long take(double frameSeconds);

  std::string name_;
  std::vector<float> source_;  // mono, at the file's rate
  int sourceRate_;
  std::vector<float> samples_;  // resampled to `rate_`
  int rate_ = 0;
  double elapsed_ = 0;  // seconds of the file gone by, for a capture begun at another rate
  long cursor_ = 0;     // the next sample of `samples_`
  double carry_ = 0;
  bool recording_ = false;
};

}  // namespace eng
