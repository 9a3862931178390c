// The real microphone: an OpenAL capture device drained once per frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Microphone.h"

namespace eng {

/// Captures mono samples from an OpenAL capture device. No device, or none that opens: an empty
/// device list; a device that opened once and will not now: begin fails with one error line
/// naming the OpenAL failure.
class OpenALMicrophone : public MicrophoneBackend {
 public:
  OpenALMicrophone();
  ~OpenALMicrophone() override;
  OpenALMicrophone(const OpenALMicrophone&) = delete;
  OpenALMicrophone& operator=(const OpenALMicrophone&) = delete;

  /// The capture devices, the system's default first.
  std::vector<std::string> devices() const override { return devices_; }
  bool begin(const std::string& device, int frequency) override;
  void end() override;
  /// Everything the device captured since the last call; nothing when it is starved.
  void read(std::vector<float>& out, double frameSeconds) override;
  void idle(double frameSeconds) override;

 private:
  /// Whether `device` opens for capture (it is closed again at once).
  static bool opens(const std::string& device);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<std::string> devices_;
};

}  // namespace eng
