// SDL's input events as the game's: keys by name, the mouse and the fingers.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputEvent.h"

union SDL_Event;

namespace eng {

/// Translates SDL's keyboard, mouse, touch and gamepad events, pointer positions in logical
/// pixels. Each finger is a contact of its own, numbered from 0 while it is down.
class SdlInput {
 public:
  /// `logical` is the picture's size in logical pixels, across which SDL gives fingers 0 to 1.
  explicit SdlInput(Vec2 logical) : logical_(logical) {}

  /// Adds what `e` means to the game to `out`; false when it is no input event (a window's,
  /// say), which is left to the caller.
  bool translate(const SDL_Event& e, std::vector<InputEvent>& out);
  /// The picture now has this size (composed again for a window of a new shape).
  void setLogical(Vec2 logical) { logical_ = logical; }

 private:
  int fingerNumber(std::int64_t device, std::int64_t finger, bool down);

  Vec2 logical_;
  GamepadInput gamepads_;
  std::vector<std::optional<std::pair<std::int64_t, std::int64_t>>> fingers_;  // by number: device, SDL id
};

}  // namespace eng
