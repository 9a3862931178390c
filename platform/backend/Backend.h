// Where a run takes place: a window on the desktop, the page's canvas in a browser, or no window
// at all (headless). Each is one file implementing the class below (Desktop.cpp, Browser.cpp,
// Headless.cpp); the two windows share SdlWindow.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Window.h"
#include "platform/input/InputEvent.h"
#include "platform/render/RenderDevice.h"

namespace eng {

/// A run's frames, as its backend drives them.
class FrameLoop {
 public:
  virtual ~FrameLoop() = default;
  /// What comes before the first frame (the first scene's load), which the page runs in a task
  /// of its own; false, having said why, when the run cannot begin.
  virtual bool start() { return true; }
  /// Draws the first scene without stepping it, making its pictures for `sliceMs` at most (the
  /// page runs this in tasks of their own behind its loading screen); true once a pass has drawn
  /// the whole picture, and the frames may begin.
  virtual bool warm(double sliceMs) {
    (void)sliceMs;
    return true;
  }
  /// Runs one frame; false once the run is over.
  virtual bool frame() = 0;
  /// Stores now what the frames have not stored yet (the page is being hidden); false when the
  /// store cannot take it yet, and the frames go on trying.
  virtual bool store() { return true; }
  /// The frames a second the scene asks for (0 or less: as many as the backend likes).
  virtual int frameRate() const = 0;
  /// What the run does at its end; the exit code.
  virtual int finish() = 0;
  /// The window went away (minimised, hidden, another window in front): no frames run until
  /// it is back, and the run holds its sound and its microphone meanwhile (`held` false: it
  /// goes on where it was).
  virtual void hold(bool held) { (void)held; }
  /// Draws the last frame again without running one (the held window was uncovered).
  virtual void redraw() {}
};

/// How a desktop window opens (the page's canvas takes none of it).
struct WindowSetup {
  std::string iconSvg;      // its icon, drawn from this SVG file; empty for none
  WindowPlacement last;     // as the player left it (its place kept on a display there is)
};

/// A backend is also the window the game may ask to fill the screen (only a desktop one can).
class Backend : public WindowControls {
 public:
  /// This build's window (a resizable desktop window, or the page's canvas) showing a picture
  /// of w x h logical pixels, letterboxed; null, with the reason in `error`, when there is none.
  static std::unique_ptr<Backend> openWindow(const std::string& title, int w, int h, std::string& error,
                                             const WindowSetup& setup = {});
  /// No window: drawing onto a w x h surface in memory, no input of its own.
  static std::unique_ptr<Backend> headless(int w, int h, std::string& error);
  /// The game has stopped with exit code `rc` outside a backend's loop (before any began, or
  /// after one returned): the page, which has no terminal, hears of it; a desktop needs nothing.
  static void stopped(int rc);
  /// A start that cannot go on says why in a message box on the desktop, where the player may
  /// have no terminal (the page says it where its loading bar was). Returns once it is closed.
  static void showStartFailure(const std::string& title, const std::string& text);
  virtual ~Backend() = default;

  virtual RenderDevice& device() = 0;
  /// Whether the screen takes touches (a phone's, or a touch screen on the desktop).
  virtual bool touchScreen() const { return false; }
  /// The player's input since the last call, positions in logical pixels, and Quit once the
  /// window is closed.
  virtual void pollEvents(std::vector<InputEvent>& out) = 0;
  /// What run() gives when the page has taken the loop over and runs it on after the caller
  /// has returned: the caller keeps alive everything the loop uses and tears nothing down.
  static constexpr int kRunsOn = -1;
  /// Runs `loop` frame after frame until it is over, then its finish(); its exit code. Headless
  /// frames run back to back, a desktop window's at the frame rate asked for. In the browser
  /// the page calls each frame: this returns kRunsOn at once, and the run goes on, and ends,
  /// in the page's loop.
  virtual int run(FrameLoop& loop) = 0;
  /// How the desktop window stands now; none for the others.
  virtual std::optional<WindowState> windowState() const { return std::nullopt; }
  /// Another copy of the game asked for this one: its window comes forward, where the system
  /// lets it. Safe from any thread.
  virtual void requestRaise() {}
};

}  // namespace eng
