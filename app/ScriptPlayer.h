// Playing an input script into a running game: the events of each frame at its start, calls
// after starts, drawing when a picture is asked for, screenshots and dumps at the frame's end.
// A line that cannot be carried out (no such object, a bad argument, a file that cannot be
// written) gets one error line naming its script and line, and the game goes on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/ScriptQueue.h"
#include "platform/core/Engine.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputEvent.h"
#include "platform/render/RenderDevice.h"

namespace app {

class ScriptPlayer : public eng::System {
 public:
  /// Plays `queue`'s events; `finalShot` is a frame drawn for --screenshot.
  ScriptPlayer(eng::Engine& engine, eng::RenderDevice& device, ScriptQueue queue,
               std::optional<long> finalShot = std::nullopt);

  /// Where lines come from and wait for their frame (more may be added while the game runs).
  ScriptQueue& queue() { return queue_; }
  /// The last frame begun (0 before the first).
  long frame() const { return frame_; }
  /// Queues the input of frame `f` (its pointer, key and click events, and what the presses
  /// of earlier frames do now); call it just before the engine runs frame `f`.
  void beginFrame(long f);
  /// The dump of the engine as it stands, as the --dump and `dump` lines write it.
  std::string dumpText(int indent = 1) const;
  /// Draws the current frame unless it was drawn already (for a picture taken after the run).
  void drawIfNeeded();
  /// Draws the current frame again (what the window showed has gone).
  void redraw() { draw(); }
  /// Lines of `source` that could not be carried out so far.
  long failures(int source) const;

  void calls(eng::Engine&) override;
  void render(eng::Engine&) override;
  void endOfFrame(eng::Engine&) override;

 private:
  /// A press that moves and lets go on later frames: a click (no steps) or a stroke.
  struct Gesture {
    eng::Vec2 from, to;
    long start = 0, steps = 0;
  };
  void refuse(const ScriptEvent& e, const std::string& why);
  void queueInput(const ScriptEvent& e);
  /// Where an event's position is in window pixels.
  eng::Vec2 windowPoint(const ScriptEvent& e) const;
  eng::Vec2 windowPoint(float x, bool xInPicture, float y, bool yInPicture) const;
  bool wantsPicture() const;
  void draw();

  eng::Engine& engine_;
  eng::RenderDevice& device_;
  ScriptQueue queue_;
  std::optional<long> finalShot_;
  std::vector<ScriptEvent> current_;  // this frame's events
  std::vector<Gesture> gestures_;     // in the order they were pressed
  std::unique_ptr<eng::VirtualGamepad> pad_;  // plugged in at the first pad line
  bool padFailed_ = false;
  std::vector<long> failures_;        // by source
  long frame_ = 0;
  long drewLast_ = -1;
};

/// Writes `text` to `path`; on failure `error` names it.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace app
