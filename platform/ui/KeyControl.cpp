// Keys that press on-screen controls.
#include "platform/ui/KeyControl.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

namespace eng {

// Each update picks the first listed key that went down unclaimed, then presses one button or
// fires the event.
void KeyControl::describe(Describe<KeyControl>& d) {
  d.field("keys", &KeyControl::keys)
      .field("targets", &KeyControl::targets)
      .field("unless", &KeyControl::unless)
      .field("onKey", &KeyControl::onKey);
}

void KeyControl::validate(const ReadContext& ctx) const {
  if (keys.empty()) ctx.fail("'keys' needs at least one key name");
  for (const auto& k : keys)
    if (k.empty()) ctx.fail("'keys' holds an empty key name");
}

void KeyControl::Update() {
  Input& in = input(engine());
  const std::string* hit = nullptr;
  for (const auto& k : keys)
    if (in.keyDown(k) && !in.claimed(k)) {
      hit = &k;
      break;
    }
  if (!hit) return;
  // Checked before any claim, so a key blocked here stays free for other controls.
  for (const auto& u : unless)
    if (u && u->activeInHierarchy()) return;
  if (targets.empty()) {
    // Claimed before the handlers run, so whatever they trigger already finds the key used.
    in.claim(*hit);
    onKey.Invoke();
    return;
  }
  for (const auto& t : targets) {
    GameObject* o = t.get();
    Button* b = o && o->activeInHierarchy() ? o->GetComponent<Button>() : nullptr;
    // If no target passes, the key remains unclaimed.
    if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
    in.claim(*hit);
    b->Press();
    return;
  }
}

}  // namespace eng
