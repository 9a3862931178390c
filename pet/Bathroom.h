// The bathroom: a sock that raises soap bubbles on the cat, and a shower that washes them off.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/render/ParticleSystem.h"

namespace pet {

class ShowerController : public eng::Component {
 public:
  eng::TemplateRef calcetin;
  eng::Weak<eng::GameObject> bubblesParent;
  eng::TemplateRef bubble;
  eng::Weak<eng::GameObject> water;
  eng::Weak<eng::GameObject> WaterButton;
  eng::Weak<eng::GameObject> CutWatterButton;
  bool iswater = false;
  eng::Weak<eng::GameObject> currentobj;

  static constexpr float kFingerDistance = 0.5f;
  static constexpr float kBubbleFadePerFrame = 0.005f;

  static void describe(eng::Describe<ShowerController>& d);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  /// Takes a sock into the hand.
  void Spawncalcetin();
  /// Lets go of the sock.
  void dropCalcetin();
  /// Raises one bubble at the pointer while the sock touches the cat.
  void spawnBubbles();
  void OpenWater();
  /// Turns the water off and pops every bubble.
  void CutWater();

 private:
  eng::Vec3 fingerPos_{0, 0, 0};
  float washFrom_ = 0;  // cleanliness when the water was turned on
};

/// The sock: knows whether it is rubbing the cat.
class Calcetin : public eng::Component {
 public:
  static void describe(eng::Describe<Calcetin>& d);
  void OnTriggerEnter(eng::Component* other) override;
  void OnTriggerExit(eng::Component* other) override;
};

/// The shower head: its spray, its sound and its animation follow `On`.
class Shower : public eng::Component {
 public:
  bool On = false;
  eng::Weak<eng::ParticleSystem> effect;
  eng::Weak<eng::AudioSource> aud;

  static void describe(eng::Describe<Shower>& d) {
    d.field("On", &Shower::On).field("effect", &Shower::effect).field("aud", &Shower::aud);
  }
  void Start() override { anim_ = gameObject().GetComponent<eng::Animator>(); }
  void Update() override;

 private:
  eng::Weak<eng::Animator> anim_;
};

}  // namespace pet
