// Panels, game state and the tap that starts play.
#include "bounce/UIManager.h"

#include "bounce/AudioManager.h"
#include "bounce/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

namespace bounce {

// The names appear in the state that describe reports; a value outside the enum gives "?".
const char* gameStateName(GameState s) {
  switch (s) {
    case GameState::MENU: return "MENU";
    case GameState::PLAYING: return "PLAYING";
    case GameState::PAUSED: return "PAUSED";
    case GameState::GAMEOVER: return "GAMEOVER";
  }
  return "?";
}

namespace {
// Panels that are not set are skipped.
void show(const eng::Weak<eng::GameObject>& panel, bool shown) {
  if (eng::GameObject* o = panel.get()) o->SetActive(shown);
}
}  // namespace

void UIManager::describe(eng::Describe<UIManager>& d) {
  d.field("mainMenuGui", &UIManager::mainMenuGui)
      .field("pauseGui", &UIManager::pauseGui)
      .field("gameplayGui", &UIManager::gameplayGui)
      .field("gameOverGui", &UIManager::gameOverGui)
      .state("gameState", [](const UIManager& u) { return eng::Json(gameStateName(u.gameState)); })
      .state("clicked", &UIManager::clicked)
      .op("ShowGameplay", &UIManager::ShowGameplay)
      .op("ShowMainMenu", &UIManager::ShowMainMenu)
      .op("ShowPauseMenu", &UIManager::ShowPauseMenu)
      .op("HidePauseMenu", &UIManager::HidePauseMenu);
}

// Puts the panels and the state in step, whatever the scene had switched on. Until the audio
// manager is found here, click makes no sound.
void UIManager::Start() {
  show(mainMenuGui, true);
  show(pauseGui, false);
  show(gameplayGui, false);
  show(gameOverGui, false);
  gameState = GameState::MENU;
  am = eng::engine().FindObjectOfType<AudioManager>();
}

void UIManager::OnDestroy() {
  if (gameState == GameState::PAUSED) eng::engine().clock().timeScale = 1;
}

void UIManager::click() {
  if (am) am->PlayEffects(am->buttonClick);
}

void UIManager::Update() {
  const eng::Input& in = eng::input(eng::engine());
  const bool hopKey = in.buttonDown("Hop");  // Space or a gamepad's A, as a tap
  // While clicked is set, neither a press nor the hop key starts play. ShowMainMenu sets it, and
  // the pointer's release in the branch below clears it, so the press that opened the menu has to
  // end first.
  if ((in.pointerPressedThisFrame() || hopKey) && gameState == GameState::MENU && !clicked) {
    // The hop key has no position on the screen, so it skips the button test, even when the
    // pointer is pressed in the same frame.
    if (!hopKey && IsButton()) return;  // the press belongs to a menu button
    click();
    ShowGameplay();
    if (am) am->PlayMusic(am->gameMusic);
    // Play from the menu is a new run: it does not count on from the last score, and a ball
    // that was in the air when the last run ended may hop.
    if (GameManager* gm = GameManager::Instance()) gm->ResetRun();
  } else if (in.pointerReleasedThisFrame() && clicked && gameState == GameState::MENU) {
    clicked = false;
  }
}

bool UIManager::IsButton() const {
  for (eng::GameObject* o : eng::ui::raycastAll(eng::input(eng::engine()).pointer()))
    if (o->GetComponent<eng::Button>()) return true;
  return false;
}

void UIManager::ShowGameplay() {
  show(mainMenuGui, false);
  show(pauseGui, false);
  show(gameplayGui, true);
  show(gameOverGui, false);
  gameState = GameState::PLAYING;
  click();
}

void UIManager::ShowMainMenu() {
  // Kept because gameState is overwritten below, and the end of the method must still know whether
  // a pause had stopped the clock.
  const GameState before = gameState;
  clicked = true;
  show(mainMenuGui, true);
  show(pauseGui, false);
  show(gameplayGui, false);
  show(gameOverGui, false);
  gameState = GameState::MENU;
  click();
  // The old course is cleared before the new one is made, since ClearScene destroys every obstacle
  // and would take the new ones too.
  GameManager* gm = GameManager::Instance();
  if (gm) gm->ClearScene();
  if (before == GameState::PAUSED) eng::engine().clock().timeScale = 1;
  if (gm) gm->CreateScene();
}

// A time scale of 0 holds the game still, and the PAUSED state also keeps Player from ending the
// run. A second call does nothing, not even the click sound.
void UIManager::ShowPauseMenu() {
  if (gameState == GameState::PAUSED) return;
  show(pauseGui, true);
  eng::engine().clock().timeScale = 0;
  gameState = GameState::PAUSED;
  click();
}

// Expects a pause to be showing: it sets PLAYING without looking at the state before.
void UIManager::HidePauseMenu() {
  show(pauseGui, false);
  eng::engine().clock().timeScale = 1;
  gameState = GameState::PLAYING;
  click();
}

// Leaving PLAYING is what stops Player's fall and visibility checks from ending the run again. The
// clock is not touched, so time runs on behind the panel.
void UIManager::ShowGameOver() {
  show(mainMenuGui, false);
  show(pauseGui, false);
  show(gameplayGui, false);
  show(gameOverGui, true);
  gameState = GameState::GAMEOVER;
  if (am) am->PlayMusic(am->menuMusic);
}

}  // namespace bounce
