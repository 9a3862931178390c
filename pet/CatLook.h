// How the cat looks from moment to moment: its face and pose follow its meters (content, hungry,
// dirty, sleepy, sad), it curls up while asleep, and it is grubby when dirty. (Its body's
// animator owns the scale and rotation.)
#pragma once

#include "pet/FeaturesController.h"
#include "platform/core/AssetPath.h"
#include "platform/render/SpriteRenderer.h"

namespace pet {

enum class Mood { Content, Hungry, Dirty, Sleepy, Sad, Asleep };

const char* moodName(Mood m);

struct MeterValues {
  float happy = 1, food = 1, clean = 1, sleep = 1;
};

/// The face for these meters: the lowest meter below `low` shows (hungry before dirty before
/// sleepy before sad when two are equal); all at `low` or above is content.
Mood moodFor(const MeterValues& m, bool asleep, float low);

class CatLook : public eng::Component {
 public:
  eng::Weak<eng::SpriteRenderer> body;
  std::string awakeSprite;  // content
  std::string sleepingSprite;
  std::string hungrySprite;
  std::string dirtySprite;
  std::string sleepySprite;
  std::string sadSprite;
  float low = 0.3f;  // a meter below this shows on the face
  eng::Weak<eng::SpriteRenderer> dirt;   // drawn over the body, stronger as the cat gets dirtier
  eng::Weak<eng::SpriteRenderer> mouth;  // the sitting cat's mouth, not drawn while it sleeps curled up
  eng::Weak<eng::GameObject> night;      // the room darkens while the cat sleeps
  eng::Weak<FeaturesController> features;
  eng::Weak<eng::GameObject> eyes;       // the open eyes' pupils, hidden while it sleeps
  Mood mood = Mood::Content;

  static void describe(eng::Describe<CatLook>& d) {
    d.field("body", &CatLook::body)
        .field("awakeSprite", &CatLook::awakeSprite)
        .field("sleepingSprite", &CatLook::sleepingSprite)
        .field("hungrySprite", &CatLook::hungrySprite)
        .field("dirtySprite", &CatLook::dirtySprite)
        .field("sleepySprite", &CatLook::sleepySprite)
        .field("sadSprite", &CatLook::sadSprite)
        .field("low", &CatLook::low)
        .field("dirt", &CatLook::dirt)
        .field("mouth", &CatLook::mouth)
        .field("night", &CatLook::night)
        .field("features", &CatLook::features)
        .field("eyes", &CatLook::eyes)
        .state("mood", std::function<eng::Json(const CatLook&)>(
                           [](const CatLook& c) { return eng::Json(moodName(c.mood)); }));
  }

  void validate(const eng::ReadContext& ctx) const override {
    for (const auto& [name, value] : {std::pair{"awakeSprite", &awakeSprite}, {"sleepingSprite", &sleepingSprite},
                                      {"hungrySprite", &hungrySprite}, {"dirtySprite", &dirtySprite},
                                      {"sleepySprite", &sleepySprite}, {"sadSprite", &sadSprite}})
      eng::checkAssetField(ctx, name, "sprites", *value);
  }
  void Update() override;

 private:
  const std::string& spriteFor(Mood m) const;
};

}  // namespace pet
