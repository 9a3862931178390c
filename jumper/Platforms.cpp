// Platforms that drop and burst, shadows that cling and fade.
#include "jumper/Platforms.h"

#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/SpriteRenderer.h"

namespace jumper {

template <class Rules>
void PlatformOf<Rules>::describe(eng::Describe<PlatformOf>& d) {
  // DestroyThis starts its sequence by the name "Destroy" registered here, so the two strings must
  // stay the same.
  d.field("explosionParticleContainer", &PlatformOf::explosionParticleContainer)
      .state("playerTouched", &PlatformOf::playerTouched)
      .state("beingDestroyed", [](const PlatformOf& p) { return eng::Json(p._beingDestroyed); })
      .state("falling", [](const PlatformOf& p) { return eng::Json(p.falling_); })
      .op("DestroyThis", &PlatformOf::DestroyThis)
      .op("DisableColliderCollisions", &PlatformOf::DisableColliderCollisions)
      .sequence("Destroy", &PlatformOf::Destroy);
}

template <class Rules>
void PlatformOf<Rules>::Awake() {
  // Cleared first so that a second call would not list the colliders twice. All colliders of the
  // object are gathered, since each must become a trigger when the platform drops.
  _colliders.clear();
  for (const auto& c : gameObject().components())
    if (auto* col = dynamic_cast<eng::Collider2D*>(c.get())) _colliders.emplace_back(col);
  _rigidbody = gameObject().template GetComponent<eng::Rigidbody2D>();
  _renderer = gameObject().template GetComponent<eng::SpriteRenderer>();
}

template <class Rules>
void PlatformOf<Rules>::Update() {
  // Where the rules have no fall-out limit this test is not compiled in. Below the limit it holds
  // in every frame, and DestroyThis ignores the repeats.
  if constexpr (Rules::kFallsOut)
    if (transform().position().y < Rules::kFallOutBelow) DestroyThis();
}

template <class Rules>
void PlatformOf<Rules>::OnTriggerEnter2D(eng::Collider2D* other) {
  if (other && other->gameObject().tag == "Darkness") DestroyThis();
}

template <class Rules>
void PlatformOf<Rules>::OnTriggerExit2D(eng::Collider2D* other) {
  // PlayerOf::FixedUpdate sets `playerTouched` when the cat's ground probe hits the platform. A
  // cat that only brushed past leaves it hanging.
  if (!playerTouched || !other || other->gameObject().tag != "Player") return;
  DisableColliderCollisions();
  if (eng::Rigidbody2D* rb = _rigidbody.get()) rb->bodyType = eng::Rigidbody2D::Dynamic;
  // Never cleared. ShadowOf::Update fades on it, and DestroyThis uses it to skip the steps already
  // done here.
  falling_ = true;
}

template <class Rules>
void PlatformOf<Rules>::DisableColliderCollisions() {
  // The references are weak, so a collider removed since Awake is passed over.
  for (const auto& c : _colliders)
    if (eng::Collider2D* col = c.get()) col->isTrigger = true;
}

template <class Rules>
void PlatformOf<Rules>::DestroyThis() {
  // The darkness and the fall-out test can both ask for the end; only the first request counts.
  if (_beingDestroyed) return;
  _beingDestroyed = true;
  // A platform that hangs still when it bursts gets the same release as a dropped one.
  if (!falling_) {
    DisableColliderCollisions();
    if (eng::Rigidbody2D* rb = _rigidbody.get()) rb->bodyType = eng::Rigidbody2D::Dynamic;
  }
  // Only the sprite is hidden. The object stays until the sequence ends, which gives its shadows
  // time to see beingDestroyed().
  if (eng::SpriteRenderer* r = _renderer.get()) r->setEnabled(false);
  if (eng::GameObject* burst = explosionParticleContainer.get()) burst->SetActive(true);
  StartCoroutine("Destroy");
}

template <class Rules>
eng::Sequence PlatformOf<Rules>::Destroy() {
  co_await eng::WaitForSeconds(kRemoveAfter);
  eng::engine().Destroy(&gameObject());
}

template <class Rules>
void ShadowOf<Rules>::describe(eng::Describe<ShadowOf>& d) {
  d.field("spriteRenderer", &ShadowOf::spriteRenderer)
      .state("attached", [](const ShadowOf& s) { return eng::Json(static_cast<bool>(s._owner) || s._parentSet); })
      .sequence("FadeOut", &ShadowOf::FadeOut);
}

template <class Rules>
void ShadowOf<Rules>::Awake() {
  // The fades write this red, green and blue back and lower only the alpha.
  if (eng::SpriteRenderer* s = spriteRenderer.get()) _initialColour = s->color;
}

template <class Rules>
eng::GameObject& ShadowOf<Rules>::holder() const {
  eng::GameObject* p = gameObject().parent();
  return p ? *p : gameObject();
}

template <class Rules>
void ShadowOf<Rules>::OnTriggerEnter2D(eng::Collider2D* other) {
  // The first contact wins; later ones are ignored while the shadow is attached.
  if (!other || _owner || _parentSet) return;
  eng::GameObject& o = other->gameObject();
  if (o.tag == "Platform") {
    holder().SetParent(&o, true);
    // Stays null when the object has no platform component of this variant, and the shadow then
    // remains open to another contact.
    _owner = o.GetComponent<PlatformOf<Rules>>();
  } else if (o.tag == "Shadow") {
    holder().SetParent(&o, true);
    // A shadow hung on another shadow has no owner, so Update returns at once and it does not fade
    // by itself.
    _parentSet = true;
  }
}

template <class Rules>
void ShadowOf<Rules>::Update() {
  const PlatformOf<Rules>* owner = _owner.get();
  if (!owner) return;
  // The shadow goes as soon as the burst begins, without waiting for the platform's removal.
  if (owner->beingDestroyed()) {
    eng::engine().Destroy(&holder());
    return;
  }
  eng::SpriteRenderer* s = spriteRenderer.get();
  // The limit is tested before the step, so the last step may end a little below it. At 0.02
  // seconds a frame, each step takes 0.04 off the alpha.
  if (owner->falling() && s && s->color.a > Rules::kShadowFadeStop)
    s->color = {_initialColour.r, _initialColour.g, _initialColour.b, s->color.a - kFadePerSecond * eng::deltaTime()};
}

template <class Rules>
eng::Sequence ShadowOf<Rules>::FadeOut() {
  // The renderer is fetched again after each wait because it may be gone by then. From alpha 1 the
  // values are 0.4 and -0.2, so the loop takes two steps.
  for (eng::SpriteRenderer* s = spriteRenderer.get(); s && s->color.a > 0.3f; s = spriteRenderer.get()) {
    s->color = {_initialColour.r, _initialColour.g, _initialColour.b, s->color.a - 0.6f};
    co_await eng::WaitForEndOfFrame();
  }
  eng::engine().Destroy(&holder());
}

// The member bodies are in this source file, so each variant has to be instantiated here for other
// files to link against it.
template class PlatformOf<RunningRules>;
template class PlatformOf<ClimbingRules>;
template class ShadowOf<RunningRules>;
template class ShadowOf<ClimbingRules>;

void registerPlatformComponents() {
  auto& r = eng::registry();
  // The names are spelled as the C++ namespaces are, "Verical" included. A new variant needs
  // entries here as well as instantiations above.
  r.add<Hoplark::Horizontal::Platform>("Hoplark.Horizontal.Platform");
  r.add<Hoplark::Horizontal::Shadow>("Hoplark.Horizontal.Shadow");
  r.add<Hoplark::Verical::Platform>("Hoplark.Verical.Platform");
  r.add<Hoplark::Verical::Shadow>("Hoplark.Verical.Shadow");
}

}  // namespace jumper
