// The OpenAL capture backend: device listing, opening at the asked rate, and draining per frame.
#include "platform/audio/OpenALMicrophone.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdint>

#include "platform/audio/QuietBackends.h"
#include "platform/core/Log.h"

namespace eng {

namespace {
constexpr ALCuint kProbeRate = 44100;
}  // namespace

struct OpenALMicrophone::Impl {
  ALCdevice* device = nullptr;
  bool floats = false;
  bool failureLogged = false;
  bool lostLogged = false;
  std::vector<float> f32;
  std::vector<std::int16_t> s16;

  void close() {
    if (!device) return;
    alcCaptureStop(device);
    alcCaptureCloseDevice(device);
    device = nullptr;
  }
  void drain(std::vector<float>* out) {
    if (!device) return;
    ALCint n = 0;
    alcGetError(device);
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &n);
    if (n <= 0) {
      // The device went away or, in the browser, the person refused the microphone: from here
      // on the same as having none.
      if (alcGetError(device) == ALC_INVALID_DEVICE) {
        // A warning: refusing is the player's choice, not a fault of the game.
        if (!lostLogged)
          log().warning(
              "Microphone: the capture device stopped or access to it was refused; "
              "going on without a microphone");
        lostLogged = true;
        close();
      }
      return;
    }
    const auto count = static_cast<std::size_t>(n);
    if (floats) {
      f32.resize(count);
      alcCaptureSamples(device, f32.data(), n);
      if (out) out->insert(out->end(), f32.begin(), f32.end());
    } else {
      s16.resize(count);
      alcCaptureSamples(device, s16.data(), n);
      if (out)
        for (std::int16_t v : s16) out->push_back(static_cast<float>(v) / 32768.f);
    }
  }
};

OpenALMicrophone::OpenALMicrophone() : impl_(std::make_unique<Impl>()) {
  quietSoundBackends();
#ifndef __EMSCRIPTEN__
  // (The browser's OpenAL captures through the page's microphone without naming the extension.)
  if (alcIsExtensionPresent(nullptr, "ALC_EXT_CAPTURE") != ALC_TRUE) return;
#endif
  // A list of names, each ended by a NUL, the list by a second one.
  const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  for (const ALCchar* p = list; p && *p; p += std::char_traits<char>::length(p) + 1)
    devices_.emplace_back(p);
  const ALCchar* def = alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
  if (def && *def) {
    auto it = std::find(devices_.begin(), devices_.end(), std::string(def));
    if (it != devices_.end()) std::rotate(devices_.begin(), it, it + 1);
  }
#ifndef __EMSCRIPTEN__
  // A listed device need not be there: ALSA names its default one on a machine with no sound
  // card at all. The first that opens leads; with none, there is no microphone, and the game
  // says so as it does for an empty list. (The browser would ask the player at once, so its
  // device is tried when the cat first listens.)
  while (!devices_.empty() && !opens(devices_.front())) devices_.erase(devices_.begin());
#endif
}

bool OpenALMicrophone::opens(const std::string& device) {
  ALCdevice* d = alcCaptureOpenDevice(device.c_str(), kProbeRate, AL_FORMAT_MONO16, static_cast<ALCsizei>(kProbeRate));
  if (!d) return false;
  alcCaptureCloseDevice(d);
  return true;
}

OpenALMicrophone::~OpenALMicrophone() { impl_->close(); }

bool OpenALMicrophone::begin(const std::string& device, int frequency) {
  Impl& m = *impl_;
  m.close();
  if (frequency <= 0) return false;
  // About a second of room, so a slow frame loses nothing.
  const auto room = static_cast<ALCsizei>(frequency);
  const auto freq = static_cast<ALCuint>(frequency);
  // Float samples where the device takes them (no rounding); 16-bit everywhere else.
  m.floats = true;
  m.device = alcCaptureOpenDevice(device.c_str(), freq, AL_FORMAT_MONO_FLOAT32, room);
  if (!m.device) {
    m.floats = false;
    m.device = alcCaptureOpenDevice(device.c_str(), freq, AL_FORMAT_MONO16, room);
  }
  if (!m.device) {
    if (!m.failureLogged)
      log().error("Microphone: OpenAL cannot open capture device '" + device + "' at " +
                  std::to_string(frequency) + " Hz (error " + std::to_string(alcGetError(nullptr)) +
                  ")");
    m.failureLogged = true;
    return false;
  }
  alcCaptureStart(m.device);
  return true;
}

void OpenALMicrophone::end() { impl_->close(); }

void OpenALMicrophone::read(std::vector<float>& out, double) { impl_->drain(&out); }

void OpenALMicrophone::idle(double) { impl_->drain(nullptr); }

}  // namespace eng
