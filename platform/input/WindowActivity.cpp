// The window's comings and goings, from SDL's window events.
#include "platform/input/WindowActivity.h"

#include <SDL.h>

namespace eng {

bool WindowActivity::onEvent(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return false;
  // Three flags make up held(), so an event may change one and not the answer: losing focus while
  // already minimised returns false.
  const bool before = held();
  switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    // A minimised window may come back maximised, so either event clears the flag; focus and
    // hiding are tracked apart.
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimized_ = false;
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      hidden_ = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
      hidden_ = false;
      break;
    default:
      break;
  }
  return held() != before;
}

}  // namespace eng
