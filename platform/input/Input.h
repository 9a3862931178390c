// Input state for one frame: pointer (mouse or last touch), primary press, keys, named buttons.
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
  /// Applies one event at the start of a frame.
  void apply(const InputEvent& e);
  /// Forgets what happened "this frame" (called at the end of each frame).
  void endFrame();
  /// The press, release and key changes of this frame belong to something drawn over the game
  /// (an advert): the game sees none of them. What is held stays held.
  void consumeEdges() { endFrame(); }

  /// Pointer in logical window pixels, origin top-left.
  Vec2 pointer() const { return pointer_; }
  bool pointerHeld() const { return held_; }
  bool pointerPressedThisFrame() const { return pressed_; }
  bool pointerReleasedThisFrame() const { return released_; }
  bool key(const std::string& name) const { return keys_.count(name) > 0; }
  bool keyDown(const std::string& name) const { return keysDown_.count(name) > 0; }
  bool keyUp(const std::string& name) const { return keysUp_.count(name) > 0; }
  /// Named buttons: "Jump" is Space or Up.
  bool button(const std::string& name) const;
  bool buttonDown(const std::string& name) const;
  bool buttonUp(const std::string& name) const;
  /// The keys that went down this frame.
  const std::set<std::string>& keysDown() const { return keysDown_; }
  /// The window was closed, or Escape went down in a frame in which nothing claimed it.
  bool quitRequested() const { return quit_; }
  /// The player asked to quit (a "Quit" control): a window closes after this frame.
  void requestQuit() { quit_ = true; }
  /// Marks a key that went down this frame as used: one control acts on it, and an Escape
  /// claimed so (by a dialog or a mini-game's way home) does not quit.
  void claim(const std::string& name) { claimed_.insert(name); }
  bool claimed(const std::string& name) const { return claimed_.count(name) > 0; }

 private:
  Vec2 pointer_{0, 0};
  bool held_ = false, pressed_ = false, released_ = false, quit_ = false;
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
