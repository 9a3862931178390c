// One raw input event, from the window or from a headless input script.
#pragma once

#include <string>

namespace eng {

struct InputEvent {
  enum class Kind { PointerMove, PointerDown, PointerUp, KeyDown, KeyUp, Quit };
  Kind kind = Kind::PointerMove;
  float x = 0, y = 0;  // logical window pixels, for pointer events
  std::string key;     // SDL key name ("A", "Left", "Space"...), for key events
};

}  // namespace eng
