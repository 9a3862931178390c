// What the game may ask of the window it runs in: to fill the screen, or to give the screen back.
// A desktop window can; headless runs and the page's canvas cannot.
#pragma once

#include <optional>

namespace eng {

class WindowControls {
 public:
  virtual ~WindowControls() = default;
  virtual bool canFullscreen() const { return false; }
  /// Fills the screen with the window, or gives it back its place; false when it cannot.
  virtual bool setFullscreen(bool) { return false; }
  virtual bool fullscreen() const { return false; }
};

/// A rectangle of the desktop, in the window system's screen units.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScreenRect&) const = default;
};

/// How a desktop window stands: its place and size (as it is now, meaningful while it is
/// neither full screen, maximised nor minimised) and which of those it is.
struct WindowState {
  ScreenRect rect;
  bool fullscreen = false, maximized = false, minimized = false;
  bool operator==(const WindowState&) const = default;
};

/// How the player left a desktop window: where it stood when it was last neither full screen,
/// maximised nor minimised (none before it ever was), and whether it was full screen or
/// maximised.
struct WindowPlacement {
  std::optional<ScreenRect> place;
  bool fullscreen = false, maximized = false;
};

/// Whether this is the desktop build, whose settings offer full screen and quitting (headless
/// runs too, so they show what a window shows); false in the browser, whose page does both.
inline bool desktopBuild() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return true;
#endif
}

}  // namespace eng
