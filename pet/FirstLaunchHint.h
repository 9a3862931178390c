// A new player's first steps: the cat starts hungry, so the house points the way to the kitchen
// until the player has got there once.
#pragma once

#include <string>

#include "pet/FeaturesController.h"

namespace pet {

class FirstLaunchHint : public eng::Component {
 public:
  eng::Weak<FeaturesController> features;
  eng::Weak<eng::GameObject> pointRight;  // the hint beside the arrow that goes right
  eng::Weak<eng::GameObject> pointLeft;   // and beside the one that goes left
  int targetRoom = 0;                     // where the hint leads; reaching it ends the hint
  std::string key = "hintShown";          // stored as 1 once the hint has led the player there

  static void describe(eng::Describe<FirstLaunchHint>& d) {
    d.field("features", &FirstLaunchHint::features)
        .field("pointRight", &FirstLaunchHint::pointRight)
        .field("pointLeft", &FirstLaunchHint::pointLeft)
        .field("targetRoom", &FirstLaunchHint::targetRoom)
        .field("key", &FirstLaunchHint::key)
        .state("showing", &FirstLaunchHint::showing_);
  }
  void Start() override;
  void Update() override;

 private:
  void show(bool right, bool left);
  bool showing_ = false;
};

}  // namespace pet
