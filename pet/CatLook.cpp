// The cat's look follows the flags and the cleanliness meter.
#include "pet/CatLook.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace pet {

void CatLook::Start() {
  if (auto* b = body.get()) baseScale_ = b->transform().localScale;
}

void CatLook::Update() {
  const bool asleep = FeaturesController::sleeping;
  if (auto* b = body.get()) {
    const std::string& want = asleep ? sleepingSprite : awakeSprite;
    if (!want.empty()) b->sprite = want;
    // Slower, deeper breaths while asleep.
    const double t = eng::engine().clock().time;
    const float k = 1 + breathe * (asleep ? 1.6f : 1.f) * static_cast<float>(std::sin(t * (asleep ? 2.0 : 3.5)));
    b->transform().localScale = {baseScale_.x, baseScale_.y * k, baseScale_.z};
  }
  if (auto* d = dirt.get()) {
    const eng::Image* clean = features ? FeaturesController::bar(features->Clean) : nullptr;
    const float c = clean ? static_cast<float>(clean->fillAmount) : 1.f;
    d->color.a = std::clamp(1.f - c / 0.5f, 0.f, 1.f);
  }
  if (auto* n = night.get()) n->SetActive(asleep);
}

}  // namespace pet
