// Storing the window's place as it settles, and reading it back.
#include "platform/prefs/WindowKeeper.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace eng {

namespace {

/// Writes only what differs: each write is a commit to disk at the frame's end.
void put(Settings& s, const char* key, int value) {
  if (!s.hasKey(key) || s.getInt(key) != value) s.setInt(key, value);
}

void putPlace(Settings& s, const ScreenRect& r) {
  put(s, WindowKeeper::kX, r.x);
  put(s, WindowKeeper::kY, r.y);
  put(s, WindowKeeper::kWidth, r.w);
  put(s, WindowKeeper::kHeight, r.h);
}

}  // namespace

WindowPlacement WindowKeeper::stored(const Settings& s) {
  WindowPlacement p;
  p.fullscreen = s.getInt(kFullscreen) != 0;
  p.maximized = s.getInt(kMaximized) != 0;
  // The place counts only when all four numbers are there; the two flags are returned either way.
  if (!(s.hasKey(kX) && s.hasKey(kY) && s.hasKey(kWidth) && s.hasKey(kHeight))) return p;
  const ScreenRect r{s.getInt(kX), s.getInt(kY), s.getInt(kWidth), s.getInt(kHeight)};
  if (r.w < kMinSide || r.w > kMaxSide || r.h < kMinSide || r.h > kMaxSide) {
    log().warning("Stored window size " + std::to_string(r.w) + "x" + std::to_string(r.h) +
                  " is not a window's; the window opens at its usual size");
    return p;
  }
  p.place = r;
  return p;
}

void WindowKeeper::frame(Settings& s, const WindowState& now) {
  if (now.minimized) return;
  put(s, kFullscreen, now.fullscreen ? 1 : 0);
  put(s, kMaximized, now.maximized ? 1 : 0);
  if (now.fullscreen || now.maximized) {
    // place_ keeps the last ordinary rectangle, and the count starts over once the window is
    // ordinary again.
    still_ = 0;
    return;
  }
  if (place_ != now.rect) {
    place_ = now.rect;
    still_ = 0;
  }
  // The count stops at kStillFrames, so a resting window is written once. A new rectangle resets
  // it to 0 and counts as 1 in the same frame, so the write comes on the 30th frame it holds.
  if (still_ < kStillFrames && ++still_ == kStillFrames) putPlace(s, *place_);
}

void WindowKeeper::flush(Settings& s) {
  // Empty until an ordinary window has been seen. A place already stored costs no write, since put
  // compares first.
  if (place_) putPlace(s, *place_);
}

}  // namespace eng
