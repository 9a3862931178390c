// The desktop window's place, size and state as the player left them, kept with the settings.
#pragma once

#include <array>
#include <optional>

#include "platform/core/Window.h"

namespace eng {

class Settings;

class WindowKeeper {
 public:
  static constexpr const char* kX = "windowX";
  static constexpr const char* kY = "windowY";
  static constexpr const char* kWidth = "windowWidth";
  static constexpr const char* kHeight = "windowHeight";
  static constexpr const char* kMaximized = "windowMaximized";
  static constexpr const char* kFullscreen = "windowFullscreen";
  static constexpr std::array<const char*, 6> kKeys = {kX,      kY,         kWidth,
                                                       kHeight, kMaximized, kFullscreen};
  /// A stored size outside this is not a window's (one warning, and the usual size instead).
  static constexpr int kMinSide = 32, kMaxSide = 16384;
  /// Frames a new place or size must hold before it is stored: a drag is stored once.
  static constexpr int kStillFrames = 30;

  /// How the window was left, as `s` holds it.
  static WindowPlacement stored(const Settings& s);

  /// The window as it stands this frame: full screen and maximised are stored as they change,
  /// a new place or size once it has held still for kStillFrames frames; a minimised window
  /// changes nothing.
  void frame(Settings& s, const WindowState& now);
  /// Stores the place it last had, if that has not been stored yet (the window went away, or
  /// the run ends).
  void flush(Settings& s);

 private:
  std::optional<ScreenRect>
      place_;  // the last place seen that was neither full screen nor maximised
  int still_ = 0;
};

}  // namespace eng
