// The bounce game's score: the run's points, the best score kept in the stored settings, labels.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Ui.h"

namespace bounce {

class ScoreManager : public eng::Component {
 public:
  eng::Weak<eng::Text> currentScoreLabel;
  eng::Weak<eng::Text> highScoreLabel;
  eng::Weak<eng::Text> currentScoreGameOverLabel;
  eng::Weak<eng::Text> highScoreGameOverLabel;
  eng::Weak<eng::GameObject> newBestMark;  // optional: shown on the game-over panel when a run beat the best
  int currentScore = 0;
  int highScore = 0;

  static void describe(eng::Describe<ScoreManager>& d);
  void Start() override;
  /// Adds `value` points and shows the score.
  void UpdateScore(int value);
  /// Back to 0 points.
  void ResetCurrentScore();
  /// Brings the best score up to date and fills the game-over labels.
  void UpdateScoreGameover();

 private:
  void UpdateHighScore();
};

}  // namespace bounce
