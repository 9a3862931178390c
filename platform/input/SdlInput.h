// SDL's input events as the game's: keys by name, the mouse and the fingers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"

union SDL_Event;

namespace eng {

/// Translates SDL's keyboard, mouse and touch events, pointer positions in logical pixels. The
/// mouse and the first finger down drive the one pointer.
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
  Vec2 logical_;
  std::optional<std::int64_t> finger_;  // the finger that drives the pointer, while it is down
};

}  // namespace eng
