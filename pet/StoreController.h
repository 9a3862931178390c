// The coin balance, the pantry, buying, and the feeding gesture; the deaths and the revival.
#pragma once

#include <vector>

#include "pet/ChangeAnimation.h"
#include "pet/FeaturesController.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Ui.h"

namespace pet {

class StoreController : public eng::Component {
 public:
  eng::Weak<FeaturesController> fc;
  eng::Weak<eng::Text> moneyTMP;
  eng::Weak<ChangeAnimation> mouthanimator;
  eng::Weak<ChangeAnimation> characterAnimator;
  eng::Weak<eng::GameObject> MouthPos;
  eng::Weak<eng::GameObject> Skelet;
  eng::Weak<eng::AudioSource> bitesound;
  eng::Weak<eng::AudioSource> buySound;
  eng::Weak<eng::ParticleSystem> biteParticles;
  eng::Weak<eng::ParticleSystem> letalFlies;
  eng::Weak<eng::GameObject> CharacterExplosionAnim;
  eng::Weak<eng::GameObject> HandAnimation;
  eng::Weak<eng::GameObject> characterKidchen;
  std::vector<eng::TemplateRef> food;
  std::vector<eng::Weak<eng::Text>> amounts;
  std::vector<int> prices;
  std::vector<int> foodCount;
  eng::Weak<eng::AudioSource> breakBonesClip;
  eng::Weak<eng::AudioSource> letalFliesSound;
  eng::Weak<eng::AudioSource> demonScream;
  eng::Weak<eng::GameObject> revivirParticles;
  std::vector<eng::Weak<eng::GameObject>> onDieObjects;
  eng::Vec3 fingerPos{0, 0, 0};
  eng::Weak<eng::GameObject> currentfood;
  eng::Weak<eng::Camera> camera;
  float foodDistance = 10;

  static constexpr float kBiteDistance = 1.16f;

  static void describe(eng::Describe<StoreController>& d);
  void validate(const eng::ReadContext& ctx) const override;

  void Start() override;
  void Update() override;

  /// The coin balance (the house's, one for the engine).
  static int money();
  /// Adds coins (negative takes them) and stores the balance at once; stays within 32 bits.
  static void AddCoins(int coins);
  /// A rewarded advert's pay.
  void rewardedMoney();
  /// AddCoins for scene-wired events (prizes).
  void GiveCoins(int coins) { AddCoins(coins); }
  /// Buys one of pantry entry `food` if the balance covers its price.
  void Buy(int food);
  /// Picks one of pantry entry `itemfood` up at the pointer.
  void SpawnFood(int itemfood);
  /// Lets go of the held food: eaten when near the mouth, else back to the pantry.
  void BackFood();
  /// The cat eats the held food, pantry entry `food`.
  void DropFood(int food);
  /// Forgets every stored setting (the in-memory state stays and is written back as it changes).
  void ClearCache();

  eng::Sequence dead();
  eng::Sequence dead2();
  eng::Sequence Brutaldead();
  eng::Sequence revivir();

 private:
  bool validIndex(int index, const char* what) const;
  void showCount(int index);
  /// The balance label shows the balance.
  void showMoney();
  void setMouth(int state);
  void hideOnDie();
  int currentfoodNumber_ = -1;
  int shownMoney_ = 0;  // what the balance label shows
};

}  // namespace pet
