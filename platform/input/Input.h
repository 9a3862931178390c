// Input state for one frame: the pointer and its primary press, every contact on the screen
// (the mouse and each finger), keys and named buttons.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/System.h"
#include "platform/input/InputEvent.h"

namespace eng {

class Input {
 public:
  /// One contact on the screen: the mouse while its button is held, or a finger.
  struct Touch {
    int id = InputEvent::kMouse;  // the mouse, or a finger's number
    Vec2 position{0, 0};
    Vec2 downAt{0, 0};       // where it came down
    bool began = false;      // came down this frame
    bool ended = false;      // lifted this frame; gone from the next
    bool swallowed = false;  // belongs to something drawn over the game (an advert) until it lifts
  };

  /// Applies one event at the start of a frame.
  void apply(const InputEvent& e);
  /// Forgets what happened "this frame" (called at the end of each frame).
  void endFrame();
  /// The press, release and key changes of this frame belong to something drawn over the game
  /// (an advert): the game sees none of them, and the contacts now down are the advert's until
  /// they lift. Keys held stay held.
  void consumeEdges();

  /// Pointer in logical window pixels, origin top-left: the mouse, or the primary finger (the
  /// first one down while nothing else held the pointer, until it lifts).
  Vec2 pointer() const { return pointer_; }
  bool pointerHeld() const { return held_; }
  bool pointerPressedThisFrame() const { return pressed_; }
  bool pointerReleasedThisFrame() const { return released_; }
  /// Every contact down this frame or lifted in it, in the order they came down.
  const std::vector<Touch>& touches() const { return touches_; }
  /// A finger has touched the screen, or the platform said it has a touch screen.
  bool touchScreen() const { return touchScreen_; }
  void setTouchScreen(bool on) { touchScreen_ = on; }

  bool key(const std::string& name) const { return keys_.count(name) > 0; }
  bool keyDown(const std::string& name) const { return keysDown_.count(name) > 0; }
  bool keyUp(const std::string& name) const { return keysUp_.count(name) > 0; }
  /// Named buttons: "Jump" is Space, Up or a gamepad's A; "Hop" is Space or A.
  bool button(const std::string& name) const;
  bool buttonDown(const std::string& name) const;
  bool buttonUp(const std::string& name) const;
  /// The keys that went down this frame.
  const std::set<std::string>& keysDown() const { return keysDown_; }
  /// The window was closed, or the game asked to quit. Escape is "back", never a quit of its own.
  bool quitRequested() const { return quit_; }
  /// Asks the run to end once this frame is done (where there is anything to quit to).
  void requestQuit() { quit_ = true; }
  /// Marks a key that went down this frame as used: one control acts on it.
  void claim(const std::string& name) { claimed_.insert(name); }
  bool claimed(const std::string& name) const { return claimed_.count(name) > 0; }

 private:
  void pointerEvent(const InputEvent& e);
  Touch* touch(int id);

  Vec2 pointer_{0, 0};
  bool held_ = false, pressed_ = false, released_ = false, quit_ = false;
  bool touchScreen_ = false;
  int primary_ = InputEvent::kMouse;  // the contact that holds the pointer, while held_
  std::vector<Touch> touches_;
  std::set<std::string> keys_, keysDown_, keysUp_, claimed_;
};

/// Owns the input state of one engine: events queued between frames apply as the frame
/// begins, and what happened "this frame" is forgotten once it is done.
class InputSystem : public System {
 public:
  void queue(const InputEvent& e) { pending_.push_back(e); }
  Input& state() { return state_; }
  void input(Engine&) override;
  void frameDone(Engine&) override { state_.endFrame(); }

 private:
  Input state_;
  std::vector<InputEvent> pending_;
};

/// The input state of `e` (its InputSystem's; one is added if it has none).
Input& input(Engine& e);
/// Queues an event for the start of the next frame of `e`.
void queueInput(Engine& e, const InputEvent& ev);

}  // namespace eng
