// Score keeping of the bounce game.
#include "bounce/ScoreManager.h"

#include <limits>

#include "house/HouseState.h"
#include "platform/core/Engine.h"

namespace bounce {

namespace {
// A label that is not set or is gone is skipped, so the score works without all of its labels.
void show(const eng::Weak<eng::Text>& label, int value) {
  if (eng::Text* t = label.get()) t->text = std::to_string(value);
}
}  // namespace

void ScoreManager::describe(eng::Describe<ScoreManager>& d) {
  d.field("currentScoreLabel", &ScoreManager::currentScoreLabel)
      .field("highScoreLabel", &ScoreManager::highScoreLabel)
      .field("currentScoreGameOverLabel", &ScoreManager::currentScoreGameOverLabel)
      .field("highScoreGameOverLabel", &ScoreManager::highScoreGameOverLabel)
      .field("newBestMark", &ScoreManager::newBestMark)
      .state("currentScore", &ScoreManager::currentScore)
      .state("highScore", &ScoreManager::highScore)
      .op("UpdateScore", &ScoreManager::UpdateScore)
      .op("ResetCurrentScore", &ScoreManager::ResetCurrentScore)
      .op("UpdateScoreGameover", &ScoreManager::UpdateScoreGameover);
}

// A first start stores 0, so the best score has an entry before it is read. UpdateHighScore then
// fills the label and writes the value back.
void ScoreManager::Start() {
  house::HouseState& h = house::state();
  if (!h.isStored(house::keys::kHighScore)) h.store(house::keys::kHighScore, 0);
  highScore = h.stored(house::keys::kHighScore);
  UpdateHighScore();
  currentScore = 0;
  UpdateScore(0);
}

void ScoreManager::UpdateScore(int value) {
  // A score past the int range would wrap negative; it stops at the top instead.
  const long long sum = static_cast<long long>(currentScore) + value;
  currentScore = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
  show(currentScoreLabel, currentScore);
}

// Adding 0 changes no points; it is there to redraw the label. The best score is left alone.
void ScoreManager::ResetCurrentScore() {
  currentScore = 0;
  UpdateScore(0);
}

// The best score only ever rises here, and it is stored on each call even when unchanged.
void ScoreManager::UpdateHighScore() {
  if (currentScore > highScore) highScore = currentScore;
  show(highScoreLabel, highScore);
  house::state().store(house::keys::kHighScore, highScore);
}

void ScoreManager::UpdateScoreGameover() {
  // The mark must be decided before UpdateHighScore raises highScore, or the comparison could
  // never be true. With 12 points against a best of 10 the mark shows and the best becomes 12;
  // equalling the best does not show it. A second call for the same run would hide the mark again.
  if (eng::GameObject* mark = newBestMark.get()) mark->SetActive(currentScore > highScore);
  UpdateHighScore();
  show(currentScoreGameOverLabel, currentScore);
  show(highScoreGameOverLabel, highScore);
}

}  // namespace bounce
