// Microphone capture into a looping clip. A backend delivers the samples: the real capture
// device, a WAV file fed frame by frame in headless runs, a script in tests, or none at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace eng {

/// Where captured samples come from. pump() runs once per frame, before components update.
class MicrophoneBackend {
 public:
  virtual ~MicrophoneBackend() = default;
  /// Device names; empty when there is no microphone.
  virtual std::vector<std::string> devices() const = 0;
  /// Begins capturing mono samples at `frequency` from `device`; false when it cannot.
  virtual bool begin(const std::string& device, int frequency) = 0;
  virtual void end() = 0;
  /// Appends the samples that arrived since the last call (mono, -1..1) to `out`.
  virtual void read(std::vector<float>& out, double frameSeconds) = 0;
  /// A frame passed with nobody recording; a file source moves on, as the world's sound does.
  virtual void idle(double frameSeconds) { (void)frameSeconds; }
};

/// Unity-style static capture API over the current backend.
class Microphone {
 public:
  /// The microphone devices; empty when there is none.
  static std::vector<std::string> devices();
  /// Starts capture on `device` into a looping mono clip of `lengthSec` seconds at `frequency`.
  /// Null when the device is unknown or will not start.
  static std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency);
  /// The next sample frame the capture will write in its clip (0 .. length-1).
  static int GetPosition(const std::string& device);
  /// How many sample frames the capture has written since it started. The position alone
  /// cannot tell k samples from k plus a whole ring.
  static std::uint64_t GetWrittenCount(const std::string& device);
  static void End(const std::string& device);
  static bool IsRecording(const std::string& device);

  /// Stops the device while the game is held (the window went away), so nothing is heard
  /// meanwhile, and starts it again into the same clip afterwards.
  static void hold(bool held);

  /// Moves the samples that arrived this frame into the clip (an engine early system).
  static void pump(double frameSeconds);
  /// Installs the backend (null: no microphone).
  static void setBackend(std::unique_ptr<MicrophoneBackend> backend);
  static MicrophoneBackend* backend();
};

/// A backend for tests: whatever is queued arrives at the next pump.
class ScriptedMicrophone : public MicrophoneBackend {
 public:
  std::vector<std::string> names{"Scripted microphone"};
  std::vector<float> pending;
  bool started = false;
  int frequency = 0;

  std::vector<std::string> devices() const override { return names; }
  bool begin(const std::string&, int f) override {
    started = true;
    frequency = f;
    return true;
  }
  void end() override { started = false; }
  void read(std::vector<float>& out, double) override {
    out.insert(out.end(), pending.begin(), pending.end());
    pending.clear();
  }
};

}  // namespace eng
