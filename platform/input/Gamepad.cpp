// Gamepads: SDL's controller events as keys, and the virtual gamepad of headless runs.
#include "platform/input/Gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The stick presses a direction past half way and lets it go under a quarter, so a thumb
// resting near the middle does not flicker.
constexpr int kStickOn = 16384, kStickOff = 8192;
constexpr int kDpad = 1, kStick = 2;

const char* buttonKey(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "Pad A";
    case SDL_CONTROLLER_BUTTON_B: return "Escape";
    case SDL_CONTROLLER_BUTTON_START: return "Pad Start";
    default: return nullptr;
  }
}

const char* dpadKey(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Right";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Pad Up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Pad Down";
    default: return nullptr;
  }
}

struct Control {
  const char* name;
  int button;  // or -1
  int axis;    // or -1
};
constexpr Control kControls[] = {
    {"a", SDL_CONTROLLER_BUTTON_A, -1},          {"b", SDL_CONTROLLER_BUTTON_B, -1},
    {"start", SDL_CONTROLLER_BUTTON_START, -1},  {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1}, {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1}, {"x", -1, SDL_CONTROLLER_AXIS_LEFTX},
    {"y", -1, SDL_CONTROLLER_AXIS_LEFTY}};

const Control* control(const std::string& name) {
  for (const Control& c : kControls)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace

GamepadInput::~GamepadInput() {
  for (auto& [id, pad] : open_) SDL_GameControllerClose(pad);
}

void GamepadInput::direction(const char* key, int source, bool on, std::vector<InputEvent>& out) {
  int& held = held_[key];
  const int before = held;
  held = on ? held | source : held & ~source;
  if ((before == 0) != (held == 0))
    out.push_back({held ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, key});
}

bool GamepadInput::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = open_.find(e.cdevice.which); it != open_.end()) {
        SDL_GameControllerClose(it->second);
        open_.erase(it);
        // Whatever it held lets go.
        for (const char* key : {"Left", "Right", "Pad Up", "Pad Down"}) direction(key, kDpad | kStick, false, out);
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (only_ >= 0 && e.cbutton.which != only_) return true;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (const char* key = buttonKey(e.cbutton.button))
        out.push_back({down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, key});
      else if (const char* dir = dpadKey(e.cbutton.button))
        direction(dir, kDpad, down, out);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      if (only_ >= 0 && e.caxis.which != only_) return true;
      const int v = e.caxis.value;
      const auto stick = [&](const char* less, const char* more) {
        const bool lessOn = held_[less] & kStick ? v < -kStickOff : v < -kStickOn;
        const bool moreOn = held_[more] & kStick ? v > kStickOff : v > kStickOn;
        // A flick from one side to the other lets go of the first before it presses the second.
        if (v < 0) direction(more, kStick, moreOn, out);
        direction(less, kStick, lessOn, out);
        if (v >= 0) direction(more, kStick, moreOn, out);
      };
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick("Left", "Right");
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick("Pad Up", "Pad Down");
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
      return true;  // the controller events say it all
    default:
      return false;
  }
}

std::unique_ptr<VirtualGamepad> VirtualGamepad::attach(std::string& error) {
  // A headless run has no window to be in front of; its pad counts all the same.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    error = std::string("could not start gamepads: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<VirtualGamepad> pad(new VirtualGamepad());
  pad->device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
  if (pad->device_ < 0 || !(pad->pad_ = SDL_GameControllerOpen(pad->device_))) {
    error = std::string("could not plug in a virtual gamepad: ") + SDL_GetError();
    return nullptr;  // the destructor lets go of what was made
  }
  // Only this pad plays: a real one plugged into the machine does not reach a headless run.
  pad->input_.onlyFrom(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad->pad_)));
  return pad;
}

VirtualGamepad::~VirtualGamepad() {
  if (pad_) SDL_GameControllerClose(pad_);
  if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualGamepad::set(const std::string& name, float value) {
  const Control* c = control(name);
  if (!c || !pad_) return;
  SDL_Joystick* j = SDL_GameControllerGetJoystick(pad_);
  if (c->button >= 0) {
    SDL_JoystickSetVirtualButton(j, c->button, value != 0 ? 1 : 0);
  } else {
    const float v = std::clamp(value, -1.f, 1.f);
    SDL_JoystickSetVirtualAxis(j, c->axis, static_cast<Sint16>(std::lround(v * (v < 0 ? 32768.f : 32767.f))));
  }
}

void VirtualGamepad::poll(std::vector<InputEvent>& out) {
  SDL_GameControllerUpdate();
  SDL_Event e;
  // Only the pad's events: anything else SDL holds is not this pad's to take.
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED) > 0) input_.translate(e, out);
}

}  // namespace eng
