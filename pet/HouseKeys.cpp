// The pantry's number keys and the bed's one key.
#include "pet/HouseKeys.h"

#include <string>

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace pet {

void PantryKeys::Update() {
  StoreController* s = store.get();
  if (!s) return;
  for (const auto& u : unless)
    if (u && u->activeInHierarchy()) return;
  eng::Input& in = eng::input(eng::engine());
  const bool buying = in.key("Left Shift") || in.key("Right Shift");
  // The keys count the foods on the shelf as it shows them, down the left row and then the right.
  std::vector<int> shown;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (const eng::GameObject* slot = slots[i].get(); slot && slot->activeInHierarchy()) shown.push_back(static_cast<int>(i));
  for (std::size_t k = 0; k < shown.size() && k < 9; ++k) {
    // A gamepad's A, the kitchen's main action, feeds the first food.
    const std::string key = k == 0 && in.keyDown("Pad A") && !in.claimed("Pad A") ? "Pad A" : std::to_string(k + 1);
    if (!in.keyDown(key) || in.claimed(key)) continue;
    in.claim(key);
    const int index = shown[k];
    if (buying) {
      s->Buy(index);
      continue;
    }
    // Straight to the mouth: a food the player does not have is not picked up, and nothing happens.
    s->SpawnFood(index);
    eng::GameObject* f = s->currentfood.get();
    const eng::GameObject* mouth = s->MouthPos.get();
    if (!f || !mouth) continue;
    f->transform.setPosition(mouth->transform.position());
    s->BackFood();
  }
}

void SleepSwitch::Toggle() {
  const FeaturesController* fc = features.get();
  const bool waking = fc && fc->IsRunning("waitToWakeUp");
  eng::Button* b = house::state().sleeping && !waking ? wakeButton.get() : sleepButton.get();
  if (b) b->Press();
}

}  // namespace pet
