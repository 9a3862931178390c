// Scene navigation for controls: a named scene, or the main scene the cat lives in.
#pragma once

#include <vector>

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

/// The house's way out: Escape (a phone's back button, a gamepad's B) asks "Quit?" first, and
/// Escape again or No stays. Where quitting leads nowhere (the page in a browser) it asks
/// nothing. While one of `unless` is shown (another dialog) that dialog takes the key.
class QuitDialog : public eng::Component {
 public:
  eng::Weak<eng::GameObject> dialog;
  std::vector<eng::Weak<eng::GameObject>> unless;

  static void describe(eng::Describe<QuitDialog>& d);
  void Update() override;
  /// Shows the question (where quitting leads anywhere).
  void Ask();
  /// Puts the question away; the game goes on.
  void Stay();
  /// Ends the game once this frame is done.
  void Quit();
  bool asking() const;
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
