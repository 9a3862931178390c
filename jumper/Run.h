// Around one run of the jumper: the darkness that chases the cat and ends the run, the menu that
// starts it, the camera that follows along the direction of play and keeps a 9:16 picture, the
// overlay that flashes at the start and dims at the end, and a fade. One design for both variants.
#pragma once

#include <string>
#include <vector>

#include "jumper/Variant.h"
#include "platform/core/Component.h"

namespace eng {
class AudioSource;
class Image;
class Text;
}  // namespace eng

namespace jumper {

/// What the darkness hands the end of the run to.
class RunEnd {
 public:
  virtual ~RunEnd() = default;
  virtual void OnGameOver() = 0;
};

template <class Rules>
class DarknessOf : public eng::Component {
 public:
  static constexpr float kSpeedPerUnit = 0.008f;  // faster the further the cat has come

  float movementSpeed = 1;
  eng::Weak<eng::GameObject> player;
  eng::Weak<eng::Component> gameOverHandler;  // the run's game-over handling
  bool canMove = false;

  static void describe(eng::Describe<DarknessOf>& d);
  void Start() override;
  void LateUpdate() override;
  void OnDeath();

 private:
  bool _deathHappened = false;
  float _currentMovement = 0;
};

template <class Rules>
class FollowTargetOf : public eng::Component {
 public:
  static constexpr float kPinned = 5;  // the other axis stays here

  eng::Weak<eng::GameObject> target;
  float smoothing = 0;  // per second ("xSmoothing" or "ySmoothing")
  float margin = 0;     // "xMargin" or "yMargin": within it the camera stays

  static void describe(eng::Describe<FollowTargetOf>& d);
  void LateUpdate() override;
  /// Stops the following for the life of the scene.
  void Disable() { _disabled = true; }

 private:
  bool CheckMargin(float own, float goal) const;
  bool _disabled = false;
};

template <class Rules>
class MainMenuOf : public eng::Component {
 public:
  static constexpr float kLeaveAfter = 1.5f;

  std::string backgroundAudio;  // under sounds/
  eng::Weak<FollowTargetOf<Rules>> cameraFollow;
  eng::Weak<DarknessOf<Rules>> darkness;

  static void describe(eng::Describe<MainMenuOf>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Start() override;
  void Update() override;

 private:
  eng::Sequence LoadGame();
  eng::Weak<eng::AudioSource> _audio;
};

/// Keeps the picture `ratioX`:`ratioY` on any screen, with bands at the sides or top and bottom.
class FixedRatio : public eng::Component {
 public:
  float ratioX = 9;
  float ratioY = 16;
  static void describe(eng::Describe<FixedRatio>& d);
  void Start() override;
};

/// A full-screen overlay: the menu's settles just below 0.35; a run's clears at the start and
/// dims the screen again at the end.
class UIFlash : public eng::Component {
 public:
  bool isMenu = false;
  bool gameOver = false;
  static void describe(eng::Describe<UIFlash>& d);
  void Start() override;
  void Update() override;
  void GameOverUIFlash();

 private:
  eng::Weak<eng::Image> _texture;
};

/// A run held still: time stands, the pause panel shows and the on-screen controls go (so a
/// held pad lets go). Leaving the scene while paused lets time run again.
class RunPause : public eng::Component {
 public:
  eng::Weak<eng::GameObject> pauseUI;
  std::vector<eng::Weak<eng::GameObject>> controls;
  static void describe(eng::Describe<RunPause>& d);
  void Pause();
  void Resume();
  void OnDestroy() override;

 private:
  bool _paused = false;
};

/// A cover that clears in a second from full opacity.
class FadeIn : public eng::Component {
 public:
  static void describe(eng::Describe<FadeIn>&) {}
  void Update() override;
};

template <class Rules>
class ScoreOf;
template <class Rules>
class PlayerOf;

/// The end of a run: the best score saved, the screen dimmed, the game-over objects shown in
/// place of the on-screen controls; then the way to the next run.
template <class Rules>
class GameOverOf : public eng::Component, public RunEnd {
 public:
  static constexpr const char* kRestartScene = "game2";  // what the running restart loads

  eng::Weak<UIFlash> uiFlash;
  eng::Weak<ScoreOf<Rules>> score;
  std::vector<eng::Weak<eng::GameObject>> gameOverUI;
  std::vector<eng::Weak<eng::GameObject>> controls;
  // Optional labels of the game-over card: the run's score and the best after the save.
  eng::Weak<eng::Text> finalScore;
  eng::Weak<eng::Text> bestScore;
  // Optional: the card says what ended the run, showing `fellTitle` in place of `caughtTitle`
  // after a fall (the cat is watched for it while it lives), and shows `newBest` when the run
  // beat the best score.
  eng::Weak<PlayerOf<Rules>> player;
  eng::Weak<eng::GameObject> caughtTitle, fellTitle;
  eng::Weak<eng::GameObject> newBest;

  static void describe(eng::Describe<GameOverOf>& d);
  void Awake() override;
  void Update() override;
  void OnGameOver() override;
  /// The running game's restart control: the next run, once this one is over.
  void restartGame();

 private:
  static void show(const std::vector<eng::Weak<eng::GameObject>>& list, bool shown);
  bool _gameOver = false;
  bool _fell = false;
  bool _newBest = false;
};

/// The label with the best score ("Highscore: 30").
template <class Rules>
class HighScoreOf : public eng::Component {
 public:
  static constexpr const char* HIGHSCORE_PRE_TEXT = "Highscore: ";
  static void describe(eng::Describe<HighScoreOf>&) {}
  void Start() override;
};

/// Registers both variants' run components by their namespaced names.
void registerRunComponents();

}  // namespace jumper

namespace Hoplark::Horizontal {
using Darkness = jumper::DarknessOf<jumper::RunningRules>;
using FollowTarget = jumper::FollowTargetOf<jumper::RunningRules>;
using MainMenu = jumper::MainMenuOf<jumper::RunningRules>;
using GameOver = jumper::GameOverOf<jumper::RunningRules>;
using HighScore = jumper::HighScoreOf<jumper::RunningRules>;
using jumper::FadeIn;
using jumper::FixedRatio;
using jumper::UIFlash;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using Darkness = jumper::DarknessOf<jumper::ClimbingRules>;
using FollowTarget = jumper::FollowTargetOf<jumper::ClimbingRules>;
using MainMenu = jumper::MainMenuOf<jumper::ClimbingRules>;
using GameOver = jumper::GameOverOf<jumper::ClimbingRules>;
using HighScore = jumper::HighScoreOf<jumper::ClimbingRules>;
using jumper::FadeIn;
using jumper::FixedRatio;
using jumper::UIFlash;
}  // namespace Hoplark::Verical
