// Gamepads through SDL's game controller API, as the game's keys, and a virtual one that
// headless runs and tests play with.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputEvent.h"

union SDL_Event;
struct _SDL_GameController;

namespace eng {

/// A gamepad's controls as keys: A is "Pad A" (jump, hop, the room's main action), B is
/// "Escape" (back), Start is "Pad Start" (pause); the d-pad and the left stick are "Left" and
/// "Right" (move, change rooms) and "Pad Up" and "Pad Down". A direction held on both the
/// d-pad and the stick is one key, down until both let go.
class GamepadInput {
 public:
  GamepadInput() = default;
  ~GamepadInput();
  GamepadInput(const GamepadInput&) = delete;
  GamepadInput& operator=(const GamepadInput&) = delete;

  /// Adds what a controller event means to `out` (and opens a controller plugged in); false
  /// for any other event. With `only` set, controllers other than that one are ignored.
  bool translate(const SDL_Event& e, std::vector<InputEvent>& out);
  void onlyFrom(std::int32_t instance) { only_ = instance; }

 private:
  void direction(const char* key, int source, bool on, std::vector<InputEvent>& out);

  std::map<std::int32_t, _SDL_GameController*> open_;
  std::map<std::string, int> held_;  // direction key -> the sources holding it (bits)
  std::int32_t only_ = -1;
};

/// A gamepad made in software (SDL's virtual joystick), played by script lines: its events
/// take the same road through SDL as a real one's.
class VirtualGamepad {
 public:
  /// Starts SDL's game controllers and plugs in one virtual gamepad; null, with the reason in
  /// `error`, when SDL cannot.
  static std::unique_ptr<VirtualGamepad> attach(std::string& error);
  ~VirtualGamepad();
  VirtualGamepad(const VirtualGamepad&) = delete;
  VirtualGamepad& operator=(const VirtualGamepad&) = delete;

  /// Whether `control` names a button ("a", "b", "start", "up", "down", "left", "right") or an
  /// axis of the left stick ("x", "y"); these need no SDL, so a script's reader can ask.
  static bool isButton(const std::string& control) {
    for (const char* b : {"a", "b", "start", "up", "down", "left", "right"})
      if (control == b) return true;
    return false;
  }
  static bool isAxis(const std::string& control) { return control == "x" || control == "y"; }
  /// Presses or lets go of a button, or sets an axis to `value` (-1 to 1; y is down).
  void set(const std::string& control, float value);
  /// What the pad did since the last call, as the game's input events.
  void poll(std::vector<InputEvent>& out);

 private:
  VirtualGamepad() = default;
  int device_ = -1;
  _SDL_GameController* pad_ = nullptr;
  GamepadInput input_;
};

}  // namespace eng
