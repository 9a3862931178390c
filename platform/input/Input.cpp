// Input state: events in, per-frame queries out.
#include "platform/input/Input.h"

#include "platform/core/Engine.h"

namespace eng {

namespace {
/// The keys that work a named button; none for a name it does not know.
std::vector<std::string> keysOfButton(const std::string& name) {
  if (name == "Jump") return {"Space", "Up", "Pad A"};
  if (name == "Hop") return {"Space", "Pad A"};
  return {};
}
}  // namespace

Input::Touch* Input::touch(int id) {
  for (auto it = touches_.rbegin(); it != touches_.rend(); ++it)
    if (it->id == id && !it->ended) return &*it;
  return nullptr;
}

// The mouse moves the pointer whether or not it is pressed; a finger only while it holds the
// pointer. Each contact keeps its own place in touches_ while it is down.
void Input::pointerEvent(const InputEvent& e) {
  const Vec2 at{e.x, e.y};
  const bool mouse = e.finger == InputEvent::kMouse;
  if (!mouse && e.kind == InputEvent::Kind::PointerDown) touchScreen_ = true;
  Touch* t = touch(e.finger);
  switch (e.kind) {
    case InputEvent::Kind::PointerMove:
      if (t) t->position = at;
      if (mouse || (held_ && primary_ == e.finger)) pointer_ = at;
      break;
    case InputEvent::Kind::PointerDown:
      if (t) t->position = at;
      else touches_.push_back({e.finger, at, at, true, false, false});
      if (mouse || !held_) pointer_ = at;
      if (!held_) {
        pressed_ = true;
        held_ = true;
        primary_ = e.finger;
      }
      break;
    case InputEvent::Kind::PointerUp:
      if (t) {
        t->position = at;
        t->ended = true;
      }
      if (mouse || (held_ && primary_ == e.finger)) pointer_ = at;
      // A plain release lets the pointer go whoever holds it, as a mouse-only game always had it.
      if (held_ && (mouse || primary_ == e.finger)) {
        released_ = true;
        held_ = false;
      }
      break;
    default:
      break;
  }
}

void Input::apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::PointerMove:
    case InputEvent::Kind::PointerDown:
    case InputEvent::Kind::PointerUp:
      pointerEvent(e);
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
  std::erase_if(touches_, [](const Touch& t) { return t.ended; });
  for (Touch& t : touches_) t.began = false;
  claimed_.clear();
  pressed_ = released_ = false;
  keysDown_.clear();
  keysUp_.clear();
}

void Input::consumeEdges() {
  for (Touch& t : touches_) t.swallowed = true;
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
