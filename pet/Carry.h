// Where something held in the hand is drawn: on a touch screen a little above the finger, so the
// finger does not hide it; under the mouse on the desktop.
#pragma once

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace pet {

/// Reference pixels (of the 540 x 960 picture) between a finger and what it carries.
inline constexpr float kCarryLift = 64;

/// The window point at which what the pointer carries sits.
inline eng::Vec2 carriedPoint() {
  eng::Engine& e = eng::engine();
  const eng::Input& in = eng::input(e);
  eng::Vec2 p = in.pointer();
  if (in.touchScreen()) {
    const eng::Vec2 screen = e.screenSize();
    p.y -= kCarryLift * std::min(screen.x / 540.f, screen.y / 960.f);
  }
  return p;
}

}  // namespace pet
