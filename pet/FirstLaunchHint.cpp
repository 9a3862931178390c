// The first-launch hint: shown while the player finds the kitchen, and never again after.
#include "pet/FirstLaunchHint.h"

#include "house/HouseState.h"

namespace pet {

void FirstLaunchHint::Start() {
  show(false, false);
  house::HouseState& h = house::state();
  if (key.empty() || h.stored(key) != 0) return;
  // Stored only once the kitchen is reached: a trip to a mini-game (or a quit) on the way
  // brings the house back with the way still shown.
  showing_ = true;
}

void FirstLaunchHint::Update() {
  if (!showing_) return;
  const FeaturesController* fc = features.get();
  const int rooms = fc ? static_cast<int>(fc->Rooms.size()) : 0;
  if (!fc || rooms <= 0 || fc->currentRoom == targetRoom) {
    showing_ = false;
    show(false, false);
    if (fc && fc->currentRoom == targetRoom && !key.empty()) house::state().store(key, 1);
    return;
  }
  // Point the shorter way round the house; right when both are as long.
  const int right = ((targetRoom - fc->currentRoom) % rooms + rooms) % rooms;
  const bool goRight = right <= rooms - right;
  show(goRight, !goRight);
}

void FirstLaunchHint::show(bool right, bool left) {
  if (auto* r = pointRight.get(); r && r->activeSelf() != right) r->SetActive(right);
  if (auto* l = pointLeft.get(); l && l->activeSelf() != left) l->SetActive(left);
}

}  // namespace pet
