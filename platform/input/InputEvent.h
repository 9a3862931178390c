// One raw input event, from the window or from a headless input script.
#pragma once

#include <string>

namespace eng {

struct InputEvent {
  enum class Kind { PointerMove, PointerDown, PointerUp, KeyDown, KeyUp, Quit };
  /// The contact of pointer events that come from the mouse (or a script's plain press).
  static constexpr int kMouse = -1;
  Kind kind = Kind::PointerMove;
  float x = 0, y = 0;  // logical window pixels, for pointer events
  std::string key;     // SDL key name ("A", "Left", "Space"...), for key events
  int finger = kMouse; // pointer events: the mouse, or a finger (0 and up) on a touch screen
};

}  // namespace eng
