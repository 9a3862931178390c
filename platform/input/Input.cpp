// Input state: events in, per-frame queries out.
#include "platform/input/Input.h"

#include "platform/core/Engine.h"

namespace eng {

namespace {
/// The keys that work a named button; none for a name it does not know.
std::vector<std::string> keysOfButton(const std::string& name) {
  if (name == "Jump") return {"Space", "Up"};
  return {};
}
}  // namespace

void Input::apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::PointerMove:
      pointer_ = {e.x, e.y};
      break;
    case InputEvent::Kind::PointerDown:
      pointer_ = {e.x, e.y};
      if (!held_) pressed_ = true;
      held_ = true;
      break;
    case InputEvent::Kind::PointerUp:
      pointer_ = {e.x, e.y};
      if (held_) released_ = true;
      held_ = false;
      break;
    case InputEvent::Kind::KeyDown:
      if (keys_.insert(e.key).second) keysDown_.insert(e.key);
      break;
    case InputEvent::Kind::KeyUp:
      if (keys_.erase(e.key) > 0) keysUp_.insert(e.key);
      break;
    case InputEvent::Kind::Quit:
      quit_ = true;
      break;
  }
}

void Input::endFrame() {
  if (keysDown_.count("Escape") && !claimed_.count("Escape")) quit_ = true;
  claimed_.clear();
  pressed_ = released_ = false;
  keysDown_.clear();
  keysUp_.clear();
}

bool Input::button(const std::string& name) const {
  for (const auto& k : keysOfButton(name))
    if (key(k)) return true;
  return false;
}
// A second key going down while the first is held is not a new press of the button, nor is
// one key going up while another still holds it a release.
bool Input::buttonDown(const std::string& name) const {
  bool down = false;
  for (const auto& k : keysOfButton(name)) {
    if (key(k) && !keyDown(k)) return false;
    down = down || keyDown(k);
  }
  return down;
}
bool Input::buttonUp(const std::string& name) const {
  bool up = false;
  for (const auto& k : keysOfButton(name)) {
    if (key(k)) return false;
    up = up || keyUp(k);
  }
  return up;
}

void InputSystem::input(Engine&) {
  for (const auto& e : pending_) state_.apply(e);
  pending_.clear();
}

Input& input(Engine& e) {
  InputSystem* s = e.system<InputSystem>();
  return (s ? *s : e.addSystem<InputSystem>()).state();
}

void queueInput(Engine& e, const InputEvent& ev) {
  InputSystem* s = e.system<InputSystem>();
  (s ? *s : e.addSystem<InputSystem>()).queue(ev);
}

}  // namespace eng
