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
  for (std::size_t i = 0; i < slots.size() && i < 9; ++i) {
    const std::string key = std::to_string(i + 1);
    if (!in.keyDown(key) || in.claimed(key)) continue;
    const eng::GameObject* slot = slots[i].get();
    if (!slot || !slot->activeInHierarchy()) continue;
    in.claim(key);
    const int index = static_cast<int>(i);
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
