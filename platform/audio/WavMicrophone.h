// A microphone that hears a WAV file, frame by frame in step with the game, for headless runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Microphone.h"

namespace eng {

/// Plays the file into the capture from the game's first frame on, as if it were the room's
/// sound: frames with nobody recording pass it by, and after its end there is silence. The file
/// is read as it is heard, a window at a time, so its length costs no memory.
class WavMicrophone : public MicrophoneBackend {
 public:
  /// Opens `file` and checks it as the game's WAV reader does; null with the reason in `why`
  /// when it cannot be used.
  static std::unique_ptr<WavMicrophone> open(const std::filesystem::path& file, std::string& why);

  std::vector<std::string> devices() const override { return {name_}; }
  bool begin(const std::string& device, int frequency) override;
  void end() override { recording_ = false; }
  void read(std::vector<float>& out, double frameSeconds) override;
  void idle(double frameSeconds) override;

 private:
  WavMicrophone(std::string name, std::ifstream file, const WavLayout& layout);
  /// The number of samples the next `frameSeconds` span, keeping the fraction for later.
  long take(double frameSeconds);
  /// Source frame `k` mixed to mono.
  float source(std::uint64_t k);
  /// Capture sample `i`: the source linearly interpolated at the capture rate.
  float sample(std::uint64_t i);

  std::string name_;
  std::ifstream file_;
  WavLayout layout_;
  std::vector<float> window_;  // mono source frames from `windowStart_` on
  std::uint64_t windowStart_ = 0;
  std::vector<char> bytes_;
  double step_ = 1;            // source frames per capture sample
  std::uint64_t count_ = 0;    // capture samples the file makes at `rate_`
  int rate_ = 0;
  double elapsed_ = 0;  // seconds of the file gone by, for a capture begun at another rate
  long cursor_ = 0;     // the next capture sample
  double carry_ = 0;
  bool recording_ = false;
};

}  // namespace eng
