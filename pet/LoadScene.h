// Scene navigation for controls: a named scene, or the main scene the cat lives in.
#pragma once

#include "platform/core/Component.h"

namespace pet {

class LoadScene : public eng::Component {
 public:
  std::string sceneName;

  static void describe(eng::Describe<LoadScene>& d);
  /// Loads `sceneName`, replacing the current scene.
  void LoadLevel();
  /// Loads "Main" followed by the stored "currentmain": the house, alive or after the cat's death.
  void GoToMain();
};

/// In the scene the app opens with: sends a dead cat's house to "Main2" and shows the tomb.
class LevelController : public eng::Component {
 public:
  eng::Weak<eng::GameObject> Tumba;

  static void describe(eng::Describe<LevelController>& d) { d.field("Tumba", &LevelController::Tumba); }
  void Start() override;
};

/// Shows its target when a stored setting holds exactly 1 (the tomb of the house after a death).
class ShowIfStored : public eng::Component {
 public:
  std::string key;
  eng::Weak<eng::GameObject> target;

  static void describe(eng::Describe<ShowIfStored>& d) {
    d.field("key", &ShowIfStored::key).field("target", &ShowIfStored::target);
  }
  void Start() override;
};

}  // namespace pet
