// Whether a desktop window is before the player: the game holds still while it is minimised,
// hidden or left for another window, and goes on when it is back.
#pragma once

union SDL_Event;

namespace eng {

class WindowActivity {
 public:
  /// Follows `e` when it is one of the window's; true when that changed held().
  bool onEvent(const SDL_Event& e);
  /// The window is minimised, hidden or without the keyboard's focus.
  bool held() const { return minimized_ || hidden_ || !focused_; }
  bool minimized() const { return minimized_; }

 private:
  // A new window counts as in front: some systems never say that it has the focus.
  bool focused_ = true, minimized_ = false, hidden_ = false;
};

}  // namespace eng
