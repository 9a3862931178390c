// What the game may ask of the window it runs in: to fill the screen, or to give the screen back.
// A desktop window can; headless runs and the page's canvas cannot.
#pragma once

namespace eng {

class WindowControls {
 public:
  virtual ~WindowControls() = default;
  virtual bool canFullscreen() const { return false; }
  /// Fills the screen with the window, or gives it back its place; false when it cannot.
  virtual bool setFullscreen(bool) { return false; }
  virtual bool fullscreen() const { return false; }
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
