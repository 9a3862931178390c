// The capture clip: a ring the backend's samples are written into, wrapping at its end.
#include "platform/audio/Microphone.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace eng {

namespace {
// Keeps one process-wide capture, shared by the static Microphone calls through capture(). Start
// makes a mono clip and opens the device, pump then copies each frame's samples from the backend
// through scratch into that clip, and End or a full non-looping clip stops it. Only one device
// records at a time, so queries that name another device get 0 or false. While held, recording
// stays true though the device is stopped.
struct Capture {
  std::unique_ptr<MicrophoneBackend> backend;
  std::string device;
  std::shared_ptr<AudioClip> clip;
  bool loop = true;
  bool recording = false;
  bool held = false;  // the device stopped while the game waits
  int frequency = 0;
  int position = 0;
  std::uint64_t written = 0;
  std::vector<float> scratch;
};

Capture& capture() {
  static Capture c;
  return c;
}
}  // namespace

std::vector<std::string> Microphone::devices() {
  Capture& c = capture();
  return c.backend ? c.backend->devices() : std::vector<std::string>{};
}

std::shared_ptr<AudioClip> Microphone::Start(const std::string& device, bool loop, int lengthSec, int frequency) {
  Capture& c = capture();
  // Every refusal is one line here (a backend that will not begin writes its own reason).
  if (!c.backend) {
    log().error("Microphone: no capture device");
    return nullptr;
  }
  if (lengthSec <= 0 || frequency <= 0) {
    log().error("Microphone: cannot capture " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) + " Hz");
    return nullptr;
  }
  const auto names = c.backend->devices();
  if (std::find(names.begin(), names.end(), device) == names.end()) {
    log().error("Microphone: no device '" + device + "'");
    return nullptr;
  }
  // The checks above leave a running capture as it was; from here on it is stopped, even if the
  // new device then fails to begin.
  if (c.recording) End(c.device);
  if (!c.backend->begin(device, frequency)) return nullptr;
  c.device = device;
  c.frequency = frequency;
  c.held = false;
  c.clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  c.loop = loop;
  c.recording = c.clip != nullptr;
  c.position = 0;
  c.written = 0;
  return c.clip;
}

int Microphone::GetPosition(const std::string& device) {
  Capture& c = capture();
  // 0 is also a valid position, so only IsRecording tells a fresh capture from none.
  return c.recording && device == c.device ? c.position : 0;
}

std::uint64_t Microphone::GetWrittenCount(const std::string& device) {
  const Capture& c = capture();
  return c.recording && device == c.device ? c.written : 0;
}

void Microphone::End(const std::string& device) {
  Capture& c = capture();
  if (!c.recording || device != c.device) return;
  // hold has already ended a held device, so it is not ended twice.
  if (!c.held) c.backend->end();
  c.recording = false;
  c.held = false;
}

void Microphone::hold(bool held) {
  Capture& c = capture();
  // Repeated calls with the same state must not end or begin the device again.
  if (!c.recording || !c.backend || held == c.held) return;
  c.held = held;
  if (held) {
    c.backend->end();
  } else if (!c.backend->begin(c.device, c.frequency)) {
    // The device went while the game waited (its backend has said why): the ring stays quiet.
    c.recording = false;
  }
}

bool Microphone::IsRecording(const std::string& device) {
  const Capture& c = capture();
  return c.recording && device == c.device;
}

void Microphone::pump(double frameSeconds) {
  Capture& c = capture();
  if (c.backend && (!c.recording || !c.clip || c.clip->destroyed())) {
    c.backend->idle(frameSeconds);
    return;
  }
  if (!c.recording || !c.clip) return;
  // read appends, so last frame's samples would otherwise be written twice.
  c.scratch.clear();
  c.backend->read(c.scratch, frameSeconds);
  // A starved device delivers nothing, and the ring stays as it is.
  const int length = c.clip->samples();
  std::size_t done = 0;
  // A batch may cross the clip's end: with length 48000, position 47900 and 300 samples, 100 go at
  // the end, then 200 from 0, and written grows by 300. A zero length would never advance done.
  while (done < c.scratch.size() && length > 0) {
    const int room = length - c.position;
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(room), c.scratch.size() - done));
    c.clip->SetData(c.scratch.data() + done, n, c.position);
    done += static_cast<std::size_t>(n);
    c.position += n;
    c.written += static_cast<std::uint64_t>(n);
    if (c.position >= length) {
      // A full clip ends the capture and drops the rest of the batch; GetPosition then gives 0.
      if (!c.loop) {
        c.position = length - 1;
        End(c.device);
        return;
      }
      c.position = 0;
    }
  }
}

void Microphone::setBackend(std::unique_ptr<MicrophoneBackend> backend) {
  Capture& c = capture();
  // End must run before the swap, so that it reaches the backend that began the capture.
  if (c.recording) End(c.device);
  c.backend = std::move(backend);
}

MicrophoneBackend* Microphone::backend() { return capture().backend.get(); }

}  // namespace eng
