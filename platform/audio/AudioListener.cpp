// The listener: the master volume of the current device.
#include "platform/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioDevice.h"

namespace eng {

namespace {
// Infinity also gives 0, not 1, so a broken volume silences the game instead of playing it at full
// level.
float clamped(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
}  // namespace

void AudioListener::describe(Describe<AudioListener>& d) { d.field("volume", &AudioListener::volume); }

void AudioListener::validate(const ReadContext& ctx) const {
  if (!(volume >= 0 && volume <= 1)) ctx.fail("'volume' must be from 0 to 1, got " + std::to_string(volume));
}

void AudioListener::OnEnable() { AudioDevice::active().setListenerGain(clamped(volume)); }

void AudioListener::Update() {
  AudioDevice& d = AudioDevice::active();
  // Compares with the gain the device itself holds, so a device opened after OnEnable still gets
  // this volume on the next update.
  if (d.listenerGain() != clamped(volume)) d.setListenerGain(clamped(volume));
}

void AudioListener::OnDisable() { AudioDevice::active().setListenerGain(1); }

}  // namespace eng
