// Colliders in world space, the trigger sweep with its reports, rays and pointer presses.
#include "platform/physics3d/Physics3D.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace eng {

// --- Colliders ---------------------------------------------------------------------------

void BoxCollider::describe(Describe<BoxCollider>& d) {
  d.field<Vec3>("center", &BoxCollider::center)
      .field("size", &BoxCollider::size)
      .field<bool>("isTrigger", &BoxCollider::isTrigger);
}

void BoxCollider::validate(const ReadContext& ctx) const {
  if (size.x < 0 || size.y < 0 || size.z < 0) ctx.fail("size must not be negative");
}

namespace {
// The box axes built from this must be unit vectors, because the overlap and ray tests project
// onto them without dividing by their length. A zero-length rotation becomes the identity here,
// where dividing would fill the axes with NaN.
Quat unitRotation(const Transform& t) {
  const Quat q = t.rotation();
  const float len = glm::length(q);
  return len > 0 ? q / len : Quat(1, 0, 0, 0);
}
}  // namespace

Shape3D BoxCollider::worldShape() const {
  const Transform& t = transform();
  const Quat q = unitRotation(t);
  Box3D b;
  b.center = t.transformPoint(center);
  b.axes = {q * Vec3(1, 0, 0), q * Vec3(0, 1, 0), q * Vec3(0, 0, 1)};
  // The absolute value keeps half extents non-negative under a mirrored scale: size.x 2 with
  // scale.x -3 gives 3, not -3. A negative half would turn the clamp and slab ranges inside out.
  b.half = glm::abs(size * t.lossyScale()) * 0.5f;
  return b;
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
  d.field<Vec3>("center", &SphereCollider::center)
      .field("radius", &SphereCollider::radius)
      .field<bool>("isTrigger", &SphereCollider::isTrigger);
}

void SphereCollider::validate(const ReadContext& ctx) const {
  if (radius < 0) ctx.fail("radius must not be negative");
}

Shape3D SphereCollider::worldShape() const {
  const Transform& t = transform();
  const Vec3 s = glm::abs(t.lossyScale());
  // A sphere can't stretch into an ellipsoid, so the largest scale component wins: radius 0.5
  // under scale (1, -4, 2) becomes 2.
  return Sphere3D{t.transformPoint(center), std::abs(radius) * std::max({s.x, s.y, s.z})};
}

void registerPhysics3DComponents() {
  auto& r = registry();
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
}

bool overlaps(const Collider3D& a, const Collider3D& b) { return overlaps(a.worldShape(), b.worldShape()); }

namespace {

bool takesPart(const Collider3D* c) { return c && c->alive() && c->isActiveAndEnabled(); }

/// Calls `hook` on every enabled component of `o`, re-checking each handle first: a hook may
/// destroy objects, load a scene or add components while the others wait.
void tellObject(GameObject& o, const std::function<void(Component&)>& hook,
                const std::function<bool()>& stillWanted = [] { return true; }) {
  // Weak handles are copied before any hook runs, since a hook that adds or removes components
  // would otherwise disturb the list being walked. Components added by a hook are not told this
  // time.
  std::vector<Weak<Component>> targets;
  targets.reserve(o.components().size());
  for (const auto& c : o.components()) targets.emplace_back(c.get());
  for (const auto& t : targets) {
    // Asked again before each component, so a hook that ends the reason for the report also
    // silences the remaining ones.
    if (!stillWanted()) return;
    Component* c = t.get();
    if (c && c->isActiveAndEnabled()) hook(*c);
  }
}

// --- Triggers ----------------------------------------------------------------------------

using PairKey = std::pair<const Collider3D*, const Collider3D*>;

PairKey keyOf(const Collider3D* a, const Collider3D* b) {
  // std::less gives a total order even for pointers to unrelated objects, which a plain < does not
  // promise. Either order of the same two colliders yields one key.
  return std::less<const Collider3D*>{}(a, b) ? PairKey{a, b} : PairKey{b, a};
}

// One collider's shape and bounds, worked out once per step so the pair loop does not rebuild them
// for each partner. The raw pointer is used only during the sweep, before any handler can destroy
// a collider.
struct Placed {
  Collider3D* collider;
  Shape3D shape;
  Sphere3D bounds;
};

void reportSide(const Weak<Collider3D>& self, const Weak<Collider3D>& other, bool enter) {
  Collider3D* s = self.get();
  if (!s || !other) return;
  tellObject(
      s->gameObject(),
      [&other, enter](Component& c) {
        // Read afresh for each component, so what is passed is the live collider and not a pointer
        // kept from before an earlier hook.
        Collider3D* o = other.get();
        enter ? c.OnTriggerEnter(o) : c.OnTriggerExit(o);
      },
      [&other] { return static_cast<bool>(other); });
}

/// The leave told to the side that is going: its object is being hidden or destroyed, so its
/// components are no longer active, but those still switched on hear it.
void reportGoingSide(GameObject& going, const Weak<Collider3D>& other) {
  std::vector<Weak<Component>> targets;
  targets.reserve(going.components().size());
  for (const auto& c : going.components()) targets.emplace_back(c.get());
  for (const auto& t : targets) {
    Collider3D* o = other.get();
    if (!o) return;
    Component* c = t.get();
    // Tests enabled() alone: isActiveAndEnabled(), which tellObject uses, would silence every
    // component of an object that is being hidden.
    if (c && c->enabled()) c->OnTriggerExit(o);
  }
}

}  // namespace

void Triggers3DSystem::fixedStep(Engine& e) {
  using TriggerPair = Pair;
  std::vector<TriggerPair>& touching = touching_;
  // Once a collider is gone its address may be reused, so its pairs must not survive as keys.
  std::erase_if(touching, [](const TriggerPair& p) { return !p.a || !p.b; });

  std::vector<Placed> placed;
  for (Collider3D* col : e.componentsOf<Collider3D>()) {
    if (!takesPart(col)) continue;
    Shape3D shape = col->worldShape();
    const Sphere3D bounds = boundingSphere(shape);
    placed.push_back({col, std::move(shape), bounds});
  }

  std::vector<TriggerPair> now;
  std::set<PairKey> nowKeys;
  // Starting j at i + 1 visits each pair once and never tests a collider against itself.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const Placed& x = placed[i];
      const Placed& y = placed[j];
      if (!x.collider->isTrigger && !y.collider->isTrigger) continue;
      if (&x.collider->gameObject() == &y.collider->gameObject()) continue;
      // The sphere test is cheap and rejects distant pairs before the exact test, which for two
      // boxes may try 15 axes.
      if (!overlaps(x.bounds, y.bounds) || !overlaps(x.shape, y.shape)) continue;
      now.push_back({x.collider, y.collider});
      nowKeys.insert(keyOf(x.collider, y.collider));
    }
  }

  struct Change {
    TriggerPair pair;
    bool enter;
  };
  std::vector<Change> changes;
  std::vector<TriggerPair> next;
  std::set<PairKey> before;
  // Sorts pairs into kept, ended and begun. If A-B and B-C touched before and B-C and C-D touch
  // now, B-C is kept silently, A-B gets an exit and C-D an enter. Kept pairs go first, so the list
  // stays in the order they began.
  for (const TriggerPair& p : touching) {
    const PairKey k = keyOf(p.a.get(), p.b.get());
    before.insert(k);
    if (nowKeys.count(k))
      next.push_back(p);
    else
      changes.push_back({p, false});
  }
  for (const TriggerPair& p : now) {
    if (before.count(keyOf(p.a.get(), p.b.get()))) continue;
    next.push_back(p);
    changes.push_back({p, true});
  }
  // Must be stored before any handler runs. A handler may disable a collider, which calls leave()
  // and edits this same list; assigning afterwards would bring the removed pair back.
  touching = std::move(next);

  // The sweep is over; handlers may now change the world freely.
  for (const Change& ch : changes) {
    reportSide(ch.pair.a, ch.pair.b, ch.enter);
    reportSide(ch.pair.b, ch.pair.a, ch.enter);
  }
}

void Triggers3DSystem::leave(Engine& e, Collider3D& going) {
  if (e.unloading()) return;  // the next step drops the dead pairs
  std::vector<Weak<Collider3D>> partners;
  // Pairs are removed before anyone is told. If a handler then disables the partner, its own
  // leave() no longer finds the pair, so the exit is not reported twice.
  std::erase_if(touching_, [&](const Pair& p) {
    const bool isA = p.a.get() == &going;
    if (!isA && p.b.get() != &going) return false;
    partners.push_back(isA ? p.b : p.a);
    return true;
  });
  // Both sides may have components that change the world; each handle is read when used.
  const Weak<Collider3D> self(&going);
  for (const auto& other : partners) {
    reportSide(other, self, false);
    // The partner's handlers ran just before and may have destroyed the going collider, so its
    // handle is checked again before its object is used.
    if (Collider3D* s = self.get()) reportGoingSide(s->gameObject(), other);
  }
}

void Collider3D::OnDisable() {
  // Components can be disabled when no engine is current; there are then no pairs to look up.
  if (!Engine::hasCurrent()) return;
  Engine& e = Engine::current();
  if (auto* t = e.system<Triggers3DSystem>()) t->leave(e, *this);
}

// --- Rays --------------------------------------------------------------------------------

std::optional<RaycastHit> raycast3D(const Ray& ray, float maxDistance, bool hitTriggers) {
  if (!Engine::hasCurrent()) return std::nullopt;
  const float len = glm::length(ray.direction);
  const bool finiteOrigin = std::isfinite(ray.origin.x) && std::isfinite(ray.origin.y) && std::isfinite(ray.origin.z);
  // Written as !(len > 0) so that a NaN length is refused along with zero.
  if (!(len > 0) || !std::isfinite(len) || !finiteOrigin) {
    log().error("raycast3D: a ray needs a finite origin and a non-zero direction");
    return std::nullopt;
  }
  // The negated test also turns away a NaN distance. Zero is allowed.
  if (!(maxDistance >= 0)) return std::nullopt;
  // rayDistance expects a unit direction, and this makes its result a world distance: direction
  // (0, 0, 5) with maxDistance 10 reaches 10 units, not 50.
  const Ray unit{ray.origin, ray.direction / len};
  std::optional<RaycastHit> best;
  for (Collider3D* col : engine().componentsOf<Collider3D>()) {
    if (!takesPart(col) || (col->isTrigger && !hitTriggers)) continue;
    const auto d = rayDistance(unit, col->worldShape());
    // A hit exactly at maxDistance counts. On equal distances the collider found first stays.
    if (!d || *d > maxDistance || (best && *d >= best->distance)) continue;
    best = RaycastHit{col, unit.GetPoint(*d), *d};
  }
  return best;
}

// --- Presses -----------------------------------------------------------------------------

GameObject* Presses3DSystem::objectUnder(Vec2 pixel) const {
  // Either callback may be empty: without blocked_ nothing stops a press, and without ray_ nothing
  // is ever hit.
  if (blocked_ && blocked_(pixel)) return nullptr;
  const auto ray = ray_ ? ray_(pixel) : std::nullopt;
  if (!ray) return nullptr;
  const auto hit = raycast3D(ray->first, ray->second);
  return hit ? &hit->collider->gameObject() : nullptr;
}

void Presses3DSystem::press(Engine& e) {
  const Input& in = eng::input(e);
  if (in.pointerPressedThisFrame()) {
    GameObject* o = objectUnder(in.pointer());
    // Recorded before the hooks run, as a weak handle, so an object destroyed in OnMouseDown gets
    // no OnMouseUp. A press on empty space clears it.
    pressed_ = o;
    if (o) tellObject(*o, [](Component& c) { c.OnMouseDown(); });
  }
  // Not an else: a press and release within one frame deliver both calls, down first. The release
  // goes to the pressed object wherever the pointer is now.
  if (in.pointerReleasedThisFrame()) {
    const Weak<GameObject> target = std::exchange(pressed_, nullptr);
    if (GameObject* o = target.get()) tellObject(*o, [](Component& c) { c.OnMouseUp(); });
  }
}

}  // namespace eng
