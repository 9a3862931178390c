// The house's spine: the four need meters, the rooms, and the cat's shared flags (held by the
// house's state, which the bars show).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Ui.h"

namespace house {
class HouseState;
}

namespace pet {

class FeaturesController : public eng::Component {
 public:
  // Meter frames: the bar is the Image on each frame's second child.
  eng::Weak<eng::GameObject> Happy;
  eng::Weak<eng::GameObject> Food;
  eng::Weak<eng::GameObject> Clean;
  eng::Weak<eng::GameObject> Sleep;
  float ReducerHappy = 0;  // fill per second of game time
  float ReducerFood = 0;
  float ReducerClean = 0;
  float ReducerSleep = 0;
  std::vector<eng::Weak<eng::GameObject>> categorys;
  std::vector<eng::Weak<eng::GameObject>> Rooms;
  std::vector<eng::Weak<eng::GameObject>> canvas;
  std::vector<eng::Weak<eng::ParticleSystem>> flies;
  int currentRoom = 0;

  static constexpr int kTalkingRoom = 3;

  static void describe(eng::Describe<FeaturesController>& d);
  void validate(const eng::ReadContext& ctx) const override;

  void Start() override;
  void Update() override;

  /// Keeps food, cleanliness and sleep for the next main scene.
  void saveValues();
  /// Moves `dir` rooms; past either end it lands on the first or the last room.
  void ChangeRoom(int dir);
  /// The cat bites food `food`: the food meter rises by food × 0.12.
  void feed(int food);
  /// Puts the cat to sleep, calling off a wake-up that is still waiting.
  void sleep();
  /// Wakes the cat one second from now (a second call restarts the wait).
  void WakeUp();
  eng::Sequence TurnOnMicrophone();
  eng::Sequence waitToWakeUp();

  /// The bar image of a meter frame, null when the frame is missing or malformed.
  static eng::Image* bar(const eng::Weak<eng::GameObject>& frame);

 private:
  /// The bars show the meters' values.
  void showMeters();
  void restOfTheNight(house::HouseState& h);
  struct Night {
    bool asleep = false;
    float lowest = 1;  // the sleep meter's lowest since the cat fell asleep
    bool done = false;  // its experience is earned
  } night_;
};

}  // namespace pet
