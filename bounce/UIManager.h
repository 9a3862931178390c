// The bounce game's frame around a run: the game state, the four panels, starting play with a
// tap in the menu, and whether the pointer is over a button.
#pragma once

#include "platform/core/Component.h"

namespace bounce {

class AudioManager;

enum class GameState { MENU = 0, PLAYING = 1, PAUSED = 2, GAMEOVER = 3 };
const char* gameStateName(GameState s);

class UIManager : public eng::Component {
 public:
  eng::Weak<eng::GameObject> mainMenuGui;
  eng::Weak<eng::GameObject> pauseGui;
  eng::Weak<eng::GameObject> gameplayGui;
  eng::Weak<eng::GameObject> gameOverGui;
  GameState gameState = GameState::MENU;
  bool clicked = false;  // the menu was shown by a control: its press must not start play too
  AudioManager* am = nullptr;

  static void describe(eng::Describe<UIManager>& d);
  void Start() override;
  void Update() override;
  /// Leaving the game while paused (its Home) lets time run again in the next scene.
  void OnDestroy() override;

  /// Whether a UI element that carries a button is under the pointer (every hit counts, not
  /// only the topmost).
  bool IsButton() const;
  void ShowGameplay();
  /// The main menu with a fresh course.
  void ShowMainMenu();
  void ShowPauseMenu();
  void HidePauseMenu();
  void ShowGameOver();

 private:
  void click();
};

}  // namespace bounce
