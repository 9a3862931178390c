// The jumper's level pieces that answer the cat and the darkness: a platform drops once the cat
// has stood on it and left it, and bursts when the darkness reaches it; a shadow clings to the
// first platform or shadow it touches and fades while its platform falls. One design for both
// variants; what differs is in their rules.
#pragma once

#include <vector>

#include "jumper/Variant.h"
#include "platform/core/Component.h"

namespace eng {
class Collider2D;
class Rigidbody2D;
class SpriteRenderer;
}  // namespace eng

namespace jumper {

template <class Rules>
class PlatformOf : public eng::Component {
 public:
  static constexpr float kRemoveAfter = 2;  // seconds between the burst and the removal

  eng::Weak<eng::GameObject> explosionParticleContainer;
  bool playerTouched = false;  // the cat's ground probe stood on it

  static void describe(eng::Describe<PlatformOf>& d);
  void Awake() override;
  void Update() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  void OnTriggerExit2D(eng::Collider2D* other) override;

  bool beingDestroyed() const { return _beingDestroyed; }
  bool falling() const { return falling_; }
  /// Bursts the platform, once, and removes it two seconds later.
  void DestroyThis();
  /// Nothing stands on it any more; overlaps are still reported.
  void DisableColliderCollisions();

 private:
  eng::Sequence Destroy();
  std::vector<eng::Weak<eng::Collider2D>> _colliders;
  eng::Weak<eng::Rigidbody2D> _rigidbody;
  eng::Weak<eng::SpriteRenderer> _renderer;
  bool _beingDestroyed = false;
  bool falling_ = false;
};

template <class Rules>
class ShadowOf : public eng::Component {
 public:
  static constexpr float kFadePerSecond = 2;

  eng::Weak<eng::SpriteRenderer> spriteRenderer;

  static void describe(eng::Describe<ShadowOf>& d);
  void Awake() override;
  void Update() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;

 private:
  /// What moves and goes with the shadow: its parent, the holder, or itself without one.
  eng::GameObject& holder() const;
  eng::Sequence FadeOut();
  eng::Weak<PlatformOf<Rules>> _owner;
  bool _parentSet = false;
  eng::Color _initialColour;
};

/// Registers both variants' platforms and shadows by their namespaced names.
void registerPlatformComponents();

}  // namespace jumper

namespace Hoplark::Horizontal {
using Platform = jumper::PlatformOf<jumper::RunningRules>;
using Shadow = jumper::ShadowOf<jumper::RunningRules>;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using Platform = jumper::PlatformOf<jumper::ClimbingRules>;
using Shadow = jumper::ShadowOf<jumper::ClimbingRules>;
}  // namespace Hoplark::Verical
