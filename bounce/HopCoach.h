// Teaching the bounce game in play: the first time, a hint at the first landing that goes once
// the player has hopped on in time (stored once learned), and on every landed block a gauge of
// how long it may sink before the next block is out of reach.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eng {
class SpriteRenderer;
}

namespace bounce {

class GameManager;

class HopCoach : public eng::Component {
 public:
  eng::Weak<GameManager> gm;
  eng::Weak<eng::GameObject> hint;   // the words of the rule, shown while it is being learned
  eng::Weak<eng::GameObject> gauge;  // a bar over the landed block; its sprite drains and reddens
  std::string key;                   // the stored key that says the rule is learned

  static void describe(eng::Describe<HopCoach>& d);
  void Start() override;
  void Update() override;

  /// The share (1 to 0) of the sinking left before a hop from the ball's place now can no longer
  /// reach the next block; 1 when there is no next block or the ball is in the air.
  float timeLeft() const { return left_; }

 private:
  void showHint(bool on);
  void placeGauge(bool on);

  bool learned_ = false;
  bool wasInAir_ = false;
  int landings_ = 0;        // scoring landings this run
  bool hinting_ = false;
  int landedOn_ = -1;       // the block under the ball since its last landing
  float startRise_ = 0;     // how far the next block's top stood above the ball when it landed
  float left_ = 1;
};

}  // namespace bounce
