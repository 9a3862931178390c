// The cat's look follows the flags and the cleanliness meter.
#include "pet/CatLook.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace pet {

void CatLook::Update() {
  const bool asleep = FeaturesController::sleeping;
  if (auto* b = body.get()) {
    const std::string& want = asleep ? sleepingSprite : awakeSprite;
    if (!want.empty()) b->sprite = want;
  }
  if (auto* d = dirt.get()) {
    const eng::Image* clean = features ? FeaturesController::bar(features->Clean) : nullptr;
    const float c = clean ? static_cast<float>(clean->fillAmount) : 1.f;
    d->color.a = std::clamp(1.f - c / 0.5f, 0.f, 1.f);
  }
  if (auto* n = night.get()) n->SetActive(asleep);
  if (auto* e = eyes.get()) e->SetActive(!asleep);
}

}  // namespace pet
