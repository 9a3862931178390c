// Playing an input script into a running game: the events of each frame at its start, calls
// after starts, drawing when a picture is asked for, screenshots and dumps at the frame's end.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "platform/core/Engine.h"
#include "platform/input/InputEvent.h"
#include "platform/render/RenderDevice.h"

namespace app {

/// A script line that cannot be carried out: "SCRIPT:LINE: why".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptPlayer : public eng::System {
 public:
  /// `scriptName` names the script in errors; `finalShot` is a frame drawn for --screenshot.
  ScriptPlayer(eng::Engine& engine, eng::RenderDevice& device, std::string scriptName,
               std::optional<long> finalShot = std::nullopt);

  /// Adds one event for its frame; events of one frame keep the order they were added in.
  void add(ScriptEvent e);
  /// The last frame begun (0 before the first).
  long frame() const { return frame_; }
  /// Queues the input of frame `f` (its pointer, key and click events, and the releases of the
  /// clicks of the frame before); call it just before the engine runs frame `f`.
  void beginFrame(long f);
  /// The dump of the engine as it stands, as the --dump and `dump` lines write it.
  std::string dumpText(int indent = 1) const;
  /// Draws the current frame unless it was drawn already (for a picture taken after the run).
  void drawIfNeeded();

  void calls(eng::Engine&) override;
  void render(eng::Engine&) override;
  void endOfFrame(eng::Engine&) override;

 private:
  [[noreturn]] void fail(const ScriptEvent& e, const std::string& why) const;
  void queueInput(const ScriptEvent& e);
  /// Where an event's position is in window pixels.
  eng::Vec2 windowPoint(const ScriptEvent& e) const;
  eng::Vec2 windowPoint(float x, bool xInPicture, float y, bool yInPicture) const;
  bool wantsPicture() const;
  void draw();

  eng::Engine& engine_;
  eng::RenderDevice& device_;
  std::string scriptName_;
  std::optional<long> finalShot_;
  std::map<long, std::vector<ScriptEvent>> byFrame_;
  std::map<long, std::vector<eng::InputEvent>> releases_;
  long frame_ = 0;
  long drewLast_ = -1;
};

/// Writes `text` to `path`; on failure `error` names it.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace app
