// Leaves the scene for another: fires onLeave (so the scene can save what it must), then loads.
#pragma once

#include "platform/core/Engine.h"

namespace eng {

class SceneLink : public Component {
 public:
  std::string scene;  // where Go() leads
  Event onLeave;

  static void describe(Describe<SceneLink>& d) {
    d.field("scene", &SceneLink::scene)
        .field("onLeave", &SceneLink::onLeave)
        .op("Go", &SceneLink::Go)
        .op("GoTo", &SceneLink::GoTo);
  }
  /// Loads `scene` at the end of the frame.
  void Go() { GoTo(scene); }
  /// Loads the named scene at the end of the frame.
  void GoTo(const std::string& name) {
    onLeave.Invoke();
    engine().LoadScene(name);
  }
};

}  // namespace eng
