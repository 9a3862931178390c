// The master limiter of the desktop's mix as a small module of its own, for the page's sound
// path: an AudioWorklet (limiter-worklet.js) runs the browser's whole mix through it.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/audio/Loudness.h"

namespace {
std::unique_ptr<eng::MasterLimiter> limiter;
std::vector<float> buffer;  // interleaved stereo frames, limited in place
}  // namespace

extern "C" {

/// Starts afresh at `rate` frames a second; the buffer for up to `frames` stereo frames.
__attribute__((export_name("limiter_open"))) float* limiter_open(int rate, int frames) {
  limiter = std::make_unique<eng::MasterLimiter>(rate);
  buffer.assign(static_cast<std::size_t>(frames) * 2, 0.f);
  return buffer.data();
}

/// Limits the first `frames` frames of the buffer in place.
__attribute__((export_name("limiter_process"))) void limiter_process(int frames) {
  if (limiter && frames > 0 && static_cast<std::size_t>(frames) * 2 <= buffer.size())
    limiter->process(buffer.data(), static_cast<std::size_t>(frames));
}

/// The gain the last frame went out with (1: untouched).
__attribute__((export_name("limiter_gain"))) float limiter_gain() { return limiter ? limiter->gain() : 1.f; }

/// Frames the limiter holds sound back by.
__attribute__((export_name("limiter_latency"))) int limiter_latency() { return eng::MasterLimiter::latency(); }
}
