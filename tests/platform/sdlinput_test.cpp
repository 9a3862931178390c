// SDL's input events as the game's: key names, the mouse, and the finger that leads the pointer.
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::InputEvent;
using Kind = InputEvent::Kind;

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.repeat = repeat;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event mouseButton(Uint32 type, Uint8 button, Sint32 x, Sint32 y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

std::string describe(const std::vector<InputEvent>& events) {
  std::string out;
  for (const InputEvent& e : events) {
    const char* kinds[] = {"move", "down", "up", "key down", "key up", "quit"};
    out += std::string(kinds[static_cast<int>(e.kind)]) + " ";
    out += e.kind == Kind::KeyDown || e.kind == Kind::KeyUp ? e.key
                                                            : std::to_string(static_cast<int>(e.x)) + "," +
                                                                  std::to_string(static_cast<int>(e.y));
    out += "; ";
  }
  return out;
}

TEST(SdlInputTest, TranslatesKeysAndTheLeftMouseButton) {
  struct Case {
    SDL_Event event;
    std::string want;
  };
  const Case cases[] = {
      {keyEvent(SDL_KEYDOWN, SDLK_a), "key down A; "},
      {keyEvent(SDL_KEYUP, SDLK_SPACE), "key up Space; "},
      {keyEvent(SDL_KEYDOWN, SDLK_a, 1), ""},  // a held key's repeats are not new presses
      {keyEvent(SDL_KEYDOWN, SDLK_AC_BACK), "key down Escape; "},  // a phone's back button
      {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), "down 10,20; "},
      {mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21), "up 11,21; "},
      {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20), ""},
      {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID), ""},  // a finger's echo
  };
  for (const Case& c : cases) {
    eng::SdlInput input({540, 960});
    std::vector<InputEvent> out;
    EXPECT_TRUE(input.translate(c.event, out));
    EXPECT_EQ(describe(out), c.want);
  }
}

TEST(SdlInputTest, TheFirstFingerDownLeadsThePointerUntilItLifts) {
  eng::SdlInput input({540, 960});
  std::vector<InputEvent> out;
  for (const SDL_Event& e : {finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
                             finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), finger(SDL_FINGERMOTION, 7, 1, 1),
                             finger(SDL_FINGERDOWN, 9, 0, 0, SDL_MOUSE_TOUCHID), finger(SDL_FINGERUP, 7, 1, 0.5f),
                             finger(SDL_FINGERDOWN, 8, 0.1f, 0.5f)})
    EXPECT_TRUE(input.translate(e, out));
  EXPECT_EQ(describe(out), "down 270,240; move 540,960; up 540,480; down 54,480; ");
}

TEST(SdlInputTest, LeavesWhatIsNoInputToTheWindow) {
  eng::SdlInput input({540, 960});
  std::vector<InputEvent> out;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  EXPECT_FALSE(input.translate(e, out));
  e.type = SDL_QUIT;
  EXPECT_FALSE(input.translate(e, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
