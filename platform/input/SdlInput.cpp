// Keys, the mouse and fingers from SDL, as the game's input events.
#include "platform/input/SdlInput.h"

#include <SDL.h>

namespace eng {

namespace {

void key(const SDL_KeyboardEvent& k, std::vector<InputEvent>& out) {
  if (k.repeat) return;
  // Escape on the desktop, the back button on phones: the scene may take it (a dialog, a
  // mini-game's way home); otherwise it quits once the frame is done.
  const bool back = k.keysym.sym == SDLK_ESCAPE || k.keysym.sym == SDLK_AC_BACK;
  const char* name = back ? "Escape" : SDL_GetKeyName(k.keysym.sym);
  if (!name || !*name) return;
  out.push_back({k.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, name});
}

void pointer(InputEvent::Kind kind, Sint32 x, Sint32 y, std::vector<InputEvent>& out) {
  out.push_back({kind, static_cast<float>(x), static_cast<float>(y), {}});
}

}  // namespace

// SDL's finger ids are large and never reused; the game numbers the fingers down from 0, the
// lowest free number for each new one, as the headless input does.
int SdlInput::fingerNumber(std::int64_t device, std::int64_t finger, bool down) {
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] && fingers_[i]->first == device && fingers_[i]->second == finger) return static_cast<int>(i);
  if (!down) return -1;
  std::size_t free = 0;
  while (free < fingers_.size() && fingers_[free]) ++free;
  if (free == fingers_.size()) fingers_.emplace_back();
  fingers_[free] = std::make_pair(device, finger);
  return static_cast<int>(free);
}

bool SdlInput::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e.key, out);
      return true;
    case SDL_MOUSEMOTION:
      // Touches also arrive as made-up mouse events; the finger events carry them.
      if (e.motion.which != SDL_TOUCH_MOUSEID) pointer(InputEvent::Kind::PointerMove, e.motion.x, e.motion.y, out);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      pointer(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
              e.button.x, e.button.y, out);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const SDL_TouchFingerEvent& t = e.tfinger;
      if (t.touchId == SDL_MOUSE_TOUCHID) return true;  // made up from the mouse, which is read already
      const int id = fingerNumber(t.touchId, t.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return true;  // moves and lifts of a finger whose press came before the window did
      if (e.type == SDL_FINGERUP) fingers_[static_cast<std::size_t>(id)] = {};
      // The renderer has mapped finger positions to 0..1 across the letterboxed picture
      // (clamped at its edges), so scaling by the logical size is all that is left.
      out.push_back({e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                     : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                              : InputEvent::Kind::PointerMove,
                     t.x * logical_.x, t.y * logical_.y, {}, id});
      return true;
    }
    default:
      return gamepads_.translate(e, out);
  }
}

}  // namespace eng
