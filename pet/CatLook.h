// How the cat looks from moment to moment: awake or asleep, grubby when dirty. (Its body's
// animator owns the scale and rotation.)
#pragma once

#include "pet/FeaturesController.h"
#include "platform/core/AssetPath.h"
#include "platform/render/SpriteRenderer.h"

namespace pet {

class CatLook : public eng::Component {
 public:
  eng::Weak<eng::SpriteRenderer> body;
  std::string awakeSprite;
  std::string sleepingSprite;
  eng::Weak<eng::SpriteRenderer> dirt;   // drawn over the body, stronger as the cat gets dirtier
  eng::Weak<eng::GameObject> night;      // the room darkens while the cat sleeps
  eng::Weak<FeaturesController> features;
  eng::Weak<eng::GameObject> eyes;       // the open eyes' pupils, hidden while it sleeps

  static void describe(eng::Describe<CatLook>& d) {
    d.field("body", &CatLook::body)
        .field("awakeSprite", &CatLook::awakeSprite)
        .field("sleepingSprite", &CatLook::sleepingSprite)
        .field("dirt", &CatLook::dirt)
        .field("night", &CatLook::night)
        .field("features", &CatLook::features)
        .field("eyes", &CatLook::eyes);
  }

  void validate(const eng::ReadContext& ctx) const override {
    eng::checkAssetField(ctx, "awakeSprite", "sprites", awakeSprite);
    eng::checkAssetField(ctx, "sleepingSprite", "sprites", sleepingSprite);
  }
  void Update() override;
};

}  // namespace pet
