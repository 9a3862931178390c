// SDL's input events as the game's: key names, the mouse, and every finger as a contact of its own.
#include "platform/input/SdlInput.h"

#include "platform/input/Gamepad.h"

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

TEST(SdlInputTest, EachFingerIsAContactNumberedFromZeroWhileItIsDown) {
  eng::SdlInput input({540, 960});
  std::vector<InputEvent> out;
  for (const SDL_Event& e : {finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
                             finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), finger(SDL_FINGERMOTION, 3, 1, 1),
                             finger(SDL_FINGERDOWN, 9, 0, 0, SDL_MOUSE_TOUCHID), finger(SDL_FINGERUP, 7, 1, 0.5f),
                             finger(SDL_FINGERDOWN, 11, 0.1f, 0.5f), finger(SDL_FINGERDOWN, 7, 0, 0, 2)})
    EXPECT_TRUE(input.translate(e, out));
  std::string fingers;
  for (const InputEvent& e : out) fingers += std::to_string(e.finger) + " ";
  // A finger never seen down (3) is skipped; a lifted finger's number goes to the next one down,
  // and the same SDL id on another device is another finger.
  EXPECT_EQ(describe(out), "down 270,240; down 54,96; move 108,192; up 540,480; down 54,480; down 0,0; ");
  EXPECT_EQ(fingers, "0 1 1 0 0 2 ");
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

namespace {

SDL_Event padButton(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.which = 4;
  e.cbutton.button = button;
  return e;
}

SDL_Event stick(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = 4;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

// A gamepad's controls are keys: A plays, B is back, Start pauses; the d-pad and the stick are
// the arrows, the stick with a dead zone, and a direction held on both is one key.
TEST(GamepadInputTest, ButtonsAndTheStickAreKeys) {
  struct Case {
    std::vector<SDL_Event> events;
    std::string want;
  };
  const Case cases[] = {
      {{padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A)},
       "key down Pad A; key up Pad A; "},
      {{padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B)}, "key down Escape; "},
      {{padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START)}, "key down Pad Start; "},
      {{padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP)}, "key down Pad Up; "},
      {{padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_X)}, ""},
      // Past half way presses; back to a quarter still holds; nearer the middle lets go.
      {{stick(SDL_CONTROLLER_AXIS_LEFTX, -12000), stick(SDL_CONTROLLER_AXIS_LEFTX, -20000),
        stick(SDL_CONTROLLER_AXIS_LEFTX, -10000), stick(SDL_CONTROLLER_AXIS_LEFTX, -5000)},
       "key down Left; key up Left; "},
      {{stick(SDL_CONTROLLER_AXIS_LEFTX, 30000), stick(SDL_CONTROLLER_AXIS_LEFTX, -30000)},
       "key down Right; key up Right; key down Left; "},
      {{stick(SDL_CONTROLLER_AXIS_LEFTY, 30000)}, "key down Pad Down; "},
      {{padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), stick(SDL_CONTROLLER_AXIS_LEFTX, 30000),
        padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), stick(SDL_CONTROLLER_AXIS_LEFTX, 0)},
       "key down Right; key up Right; "},
  };
  for (const Case& c : cases) {
    eng::GamepadInput pads;
    std::vector<InputEvent> out;
    for (const SDL_Event& e : c.events) EXPECT_TRUE(pads.translate(e, out));
    EXPECT_EQ(describe(out), c.want);
  }
}

// The virtual gamepad a headless run plays with goes through SDL's own controller road.
TEST(GamepadInputTest, AVirtualGamepadsPressesComeBackAsKeys) {
  std::string error;
  auto pad = eng::VirtualGamepad::attach(error);
  ASSERT_TRUE(pad) << error;
  std::vector<InputEvent> out;
  pad->poll(out);  // its arrival
  out.clear();
  pad->set("a", 1);
  pad->set("x", -1);
  pad->poll(out);
  pad->set("a", 0);
  pad->set("x", 0);
  pad->poll(out);
  EXPECT_EQ(describe(out), "key down Left; key down Pad A; key up Left; key up Pad A; ");
}

}  // namespace
