// The 2D world: components mirrored into Box2D bodies and fixtures, stepped at each fixed step,
// with the step's contacts reported once the world is unlocked again.
#include "platform/physics2d/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

constexpr float kDegPerRad = 57.295779513082323f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Box2D welds points closer than half its linear slop; smaller shapes cannot be simulated.
constexpr float kMinExtent = 0.5f * b2_linearSlop;
constexpr float kLongestCast = 1e6f;
// How far below a one-way top a body may begin touching and still land on it: more than a
// resting body sinks in (a linear slop) and than a fast fall stopped at its time of impact.
constexpr float kOneWayTolerance = 10 * b2_linearSlop;
// How far past a face its neighbour is looked for, and how closely a contact's normal must
// match the face's to be a push on it.
constexpr float kInnerFaceProbe = 0.1f;
constexpr float kSameDirection = 0.999f;
// Slower than this away from a one-way top, a body that has risen clear of it settles onto it.
constexpr float kSettling = 0.1f;

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 toVec(const b2Vec2& v) { return {v.x, v.y}; }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Most bodies sit at the root, where the world pose is the local one: no matrices needed.
Vec3 worldPositionOf(const Transform& t) { return t.parent() ? t.position() : t.localPosition; }
Vec2 xyOf(const Transform& t) {
  const Vec3 p = worldPositionOf(t);
  return {p.x, p.y};
}
float angleOf(const Quat& q) {
  const Vec3 x = q * Vec3(1, 0, 0);
  return std::atan2(x.y, x.x);
}
float angleOf(const Transform& t) { return angleOf(t.rotation()); }

b2BodyType b2TypeOf(int bodyType) {
  switch (bodyType) {
    case Rigidbody2D::Kinematic: return b2_kinematicBody;
    case Rigidbody2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

/// Twice the signed area of the convex hull of `pts` (welded), and its corner count.
std::pair<float, int> hullOf(std::vector<Vec2> pts) {
  std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Vec2> welded;
  for (Vec2 p : pts) {
    bool near = false;
    for (Vec2 q : welded)
      if (glm::length(p - q) < kMinExtent) near = true;
    if (!near) welded.push_back(p);
  }
  if (welded.size() < 3) return {0.f, static_cast<int>(welded.size())};
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<Vec2> h(2 * welded.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < welded.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], welded[i]) <= 0) --k;
    h[k++] = welded[i];
  }
  for (std::size_t i = welded.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(h[k - 2], h[k - 1], welded[i]) <= 0) --k;
    h[k++] = welded[i];
  }
  const int corners = static_cast<int>(k) - 1;
  float area2 = 0;
  for (int i = 0; i < corners; ++i) area2 += h[i].x * h[i + 1].y - h[i + 1].x * h[i].y;
  return {area2, corners};
}

/// Whether the points make a polygon Box2D can take (it falls back to a unit box otherwise).
bool spansArea(const std::vector<Vec2>& pts) {
  if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return false;
  const auto [area2, corners] = hullOf(pts);
  return corners >= 3 && area2 > 2 * kMinExtent * kMinExtent;
}

}  // namespace

// --- Components ----------------------------------------------------------------------------

void Rigidbody2D::describe(Describe<Rigidbody2D>& d) {
  d.field("bodyType", &Rigidbody2D::bodyType)
      .field("mass", &Rigidbody2D::mass)
      .field("gravityScale", &Rigidbody2D::gravityScale)
      .field("linearDrag", &Rigidbody2D::linearDrag)
      .field("angularDrag", &Rigidbody2D::angularDrag)
      .field("freezePositionX", &Rigidbody2D::freezePositionX)
      .field("freezePositionY", &Rigidbody2D::freezePositionY)
      .field("freezeRotation", &Rigidbody2D::freezeRotation)
      .field("velocity", &Rigidbody2D::velocity)
      .field("angularVelocity", &Rigidbody2D::angularVelocity)
      .state("position", [](const Rigidbody2D& r) { return FieldCodec<Vec2>::write(r.position()); })
      .state("rotation", [](const Rigidbody2D& r) { return Json(r.rotation()); });
}

void Rigidbody2D::validate(const ReadContext& ctx) const {
  if (bodyType < Dynamic || bodyType > Static) ctx.fail("bodyType must be 0 (dynamic), 1 (kinematic) or 2 (static)");
  if (!(mass > 0)) ctx.fail("mass must be greater than 0");
  if (linearDrag < 0 || angularDrag < 0) ctx.fail("drag must not be negative");
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
  if (!finite(force)) {
    log().error("Rigidbody2D.AddForce: the force must be finite");
    return;
  }
  if (bodyType != Dynamic) return;
  if (mode == Impulse)
    velocity += force / mass;
  else
    pendingForce_ += force;
}

void Rigidbody2D::MovePosition(Vec2 target) {
  if (!finite(target)) {
    log().error("Rigidbody2D.MovePosition: the position must be finite");
    return;
  }
  if (bodyType == Kinematic)
    moveTarget_ = target;
  else
    setPosition(target);
}

Vec2 Rigidbody2D::position() const { return xyOf(transform()); }

void Rigidbody2D::setPosition(Vec2 p) {
  const Vec3 now = transform().position();
  transform().setPosition({p.x, p.y, now.z});
}

float Rigidbody2D::rotation() const { return angleOf(transform()) * kDegPerRad; }

void Rigidbody2D::setRotation(float degrees) {
  transform().setRotation(glm::angleAxis(degrees / kDegPerRad, Vec3(0, 0, 1)));
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  auto* rb = gameObject().GetComponent<Rigidbody2D>();
  return rb && rb->isActiveAndEnabled() ? rb : nullptr;
}

namespace {
template <class T>
Describe<T>& describeCollider(Describe<T>& d) {
  return d.template field<Vec2>("offset", &T::offset)
      .template field<bool>("isTrigger", &T::isTrigger)
      .template field<float>("friction", &T::friction)
      .template field<float>("bounciness", &T::bounciness)
      .template field<bool>("oneWay", &T::oneWay);
}
void validateCollider(const Collider2D& c, const ReadContext& ctx) {
  if (c.friction < 0) ctx.fail("friction must not be negative");
  if (c.bounciness < 0) ctx.fail("bounciness must not be negative");
}
}  // namespace

void BoxCollider2D::describe(Describe<BoxCollider2D>& d) { describeCollider(d).field("size", &BoxCollider2D::size); }

void BoxCollider2D::validate(const ReadContext& ctx) const {
  validateCollider(*this, ctx);
  if (!(size.x > 0 && size.y > 0)) ctx.fail("size must be greater than 0");
}

void BoxCollider2D::geometry(Vec2 scale, std::vector<Vec2>& out) const {
  out.assign({offset * scale, glm::abs(size * scale) * 0.5f});
}

void CircleCollider2D::describe(Describe<CircleCollider2D>& d) {
  describeCollider(d).field("radius", &CircleCollider2D::radius);
}

void CircleCollider2D::validate(const ReadContext& ctx) const {
  validateCollider(*this, ctx);
  if (!(radius > 0)) ctx.fail("radius must be greater than 0");
}

void CircleCollider2D::geometry(Vec2 scale, std::vector<Vec2>& out) const {
  out.assign({offset * scale, Vec2(radius * std::max(std::abs(scale.x), std::abs(scale.y)), 0)});
}

void PolygonCollider2D::describe(Describe<PolygonCollider2D>& d) {
  describeCollider(d).field("points", &PolygonCollider2D::points);
}

void PolygonCollider2D::validate(const ReadContext& ctx) const {
  validateCollider(*this, ctx);
  if (points.size() < 3 || points.size() > b2_maxPolygonVertices) ctx.fail("a polygon needs 3 to 8 points");
  if (!spansArea(points)) ctx.fail("the points must span an area");
}

void PolygonCollider2D::geometry(Vec2 scale, std::vector<Vec2>& out) const {
  out.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = (points[i] + offset) * scale;
}

void registerPhysics2DComponents() {
  auto& r = registry();
  r.add<Rigidbody2D>("Rigidbody2D");
  r.add<BoxCollider2D>("BoxCollider2D");
  r.add<CircleCollider2D>("CircleCollider2D");
  r.add<PolygonCollider2D>("PolygonCollider2D");
}

// --- The world -----------------------------------------------------------------------------

namespace {

struct ShapeSlot;

/// One Box2D body: a Rigidbody2D's, or the static body of a lone collider.
struct BodySlot {
  Physics2DSystem::World* owner = nullptr;
  b2Body* body = nullptr;
  bool lone = false;
  Weak<Rigidbody2D> rb;
  Weak<GameObject> object;
  // The same, for the walk of every step: a slot goes (OnDisable) before what it names does.
  Rigidbody2D* rbNow = nullptr;
  GameObject* objectNow = nullptr;
  std::vector<ShapeSlot*> shapes;
  // The transform's pose as last read or written, so a move by code shows as a difference; its
  // stamp then, so an unmoved transform costs one comparison.
  std::uint64_t stamp = 0;
  Vec2 pose{0, 0};
  Quat rotation{1, 0, 0, 0};
  b2Vec2 solvedPos{0, 0};  // the pose Box2D left at the last write-back
  float solvedAngle = 0;
  // The component's settings as last given to Box2D.
  int type = Rigidbody2D::Dynamic;
  float mass = 1, gravityScale = 1, linearDrag = 0, angularDrag = 0;
  bool freezeX = false, freezeY = false, freezeRotation = false;
  Vec2 velocity{0, 0};
  float angularVelocity = 0;
  bool massDirty = true;
  Vec2 frozenAt{0, 0};
  bool restoreVelocity = false;  // a kinematic MovePosition borrowed the velocity for a step
  Vec2 savedVelocity{0, 0};
  bool awakeBeforeStep = true;  // one asleep before and after a step has not moved
};

struct ShapeSlot {
  Physics2DSystem::World* owner = nullptr;
  b2Fixture* fixture = nullptr;
  Weak<Collider2D> collider;
  Collider2D* colliderNow = nullptr;  // as BodySlot::rbNow
  BodySlot* body = nullptr;
  long serial = 0;             // the collider's, for visiting in creation order
  std::vector<Vec2> geometry;  // as last given to Box2D
  Collider2D::Kind kind = Collider2D::Kind::Box;
  bool trigger = false;
  bool unusable = false;  // the shape could not be simulated (logged once)
  float friction = 0, bounciness = 0;
  bool oneWay = false;
  // What the geometry was made from: the transform's stamp and the collider's own fields.
  std::uint64_t stamp = 0;
  Vec2 offset{0, 0};
  Vec2 size{0, 0};
  float radius = 0;
  std::vector<Vec2> points;
};

ShapeSlot* slotOf(b2Fixture* f) { return reinterpret_cast<ShapeSlot*>(f->GetUserData().pointer); }

/// The highest (or lowest) point of the fixture's shape along `up`, in the world, skin included.
float reachAlong(b2Fixture& f, b2Vec2 up, bool highest) {
  const b2Transform& xf = f.GetBody()->GetTransform();
  const b2Shape* shape = f.GetShape();
  float best = highest ? -FLT_MAX : FLT_MAX;
  auto take = [&](b2Vec2 local) {
    const float d = b2Dot(b2Mul(xf, local), up);
    best = highest ? std::max(best, d) : std::min(best, d);
  };
  if (shape->GetType() == b2Shape::e_circle) {
    take(static_cast<const b2CircleShape*>(shape)->m_p);
  } else if (shape->GetType() == b2Shape::e_polygon) {
    const auto* p = static_cast<const b2PolygonShape*>(shape);
    for (int i = 0; i < p->m_count; ++i) take(p->m_vertices[i]);
  } else {
    return best;
  }
  return highest ? best + shape->m_radius : best - shape->m_radius;
}

/// Whether `other` would pass through the one-way shape `oneWay`: it is not above its top.
bool wouldPass(b2Fixture& oneWay, b2Fixture& other) {
  const b2Vec2 up = b2Mul(oneWay.GetBody()->GetTransform().q, b2Vec2(0, 1));
  return reachAlong(other, up, false) < reachAlong(oneWay, up, true) - kOneWayTolerance;
}

/// Whether a solid contact that has just begun touches a one-way shape from anywhere but
/// above it: such a contact is a pass, not a collision, for as long as it lasts.
bool passesThrough(b2Contact* c) {
  b2Fixture* a = c->GetFixtureA();
  b2Fixture* b = c->GetFixtureB();
  if (a->IsSensor() || b->IsSensor()) return false;
  const ShapeSlot* sa = slotOf(a);
  const ShapeSlot* sb = slotOf(b);
  if (sa && sa->oneWay) return wouldPass(*a, *b);
  if (sb && sb->oneWay) return wouldPass(*b, *a);
  return false;
}

/// Whether the body on the other side of a one-way contact moves away from its top.
bool risingFrom(b2Contact* c) {
  b2Fixture* a = c->GetFixtureA();
  b2Fixture* b = c->GetFixtureB();
  const ShapeSlot* sa = slotOf(a);
  b2Fixture* oneWay = sa && sa->oneWay ? a : b;
  b2Fixture* other = oneWay == a ? b : a;
  const b2Vec2 up = b2Mul(oneWay->GetBody()->GetTransform().q, b2Vec2(0, 1));
  return b2Dot(other->GetBody()->GetLinearVelocity() - oneWay->GetBody()->GetLinearVelocity(), up) > kSettling;
}

/// Whether a solid that `other` cannot pass through holds the point `p`, apart from `self`.
bool solidAt(const b2World& world, b2Vec2 p, const b2Fixture& self, b2Fixture& other) {
  struct Query final : b2QueryCallback {
    b2Vec2 p;
    const b2Fixture* self;
    b2Fixture* other;
    bool found = false;
    bool ReportFixture(b2Fixture* g) override {
      if (g == self || g->IsSensor() || g->GetBody() == other->GetBody() || g->GetBody()->GetType() == b2_dynamicBody ||
          !g->TestPoint(p))
        return true;
      const ShapeSlot* s = slotOf(g);
      if (s && s->oneWay && wouldPass(*g, *other)) return true;
      found = true;
      return false;
    }
  } query;
  query.p = p;
  query.self = &self;
  query.other = &other;
  b2AABB box;
  box.lowerBound = p - b2Vec2(b2_linearSlop, b2_linearSlop);
  box.upperBound = p + b2Vec2(b2_linearSlop, b2_linearSlop);
  world.QueryAABB(&query, box);
  return query.found;
}

/// Whether the contact pushes along a face of a resting polygon that lies flush against another
/// solid: a face inside the solid the two make, which nothing can reach. A box sliding along a
/// row of tiles would otherwise catch on the seam between each two, as if on a step.
bool onInnerFace(const b2World& world, b2Contact* c) {
  b2WorldManifold wm;
  c->GetWorldManifold(&wm);
  for (int side = 0; side < 2; ++side) {
    b2Fixture* f = side == 0 ? c->GetFixtureA() : c->GetFixtureB();
    b2Fixture* other = side == 0 ? c->GetFixtureB() : c->GetFixtureA();
    if (f->GetBody()->GetType() == b2_dynamicBody || f->GetShape()->GetType() != b2Shape::e_polygon) continue;
    const b2Vec2 out = side == 0 ? wm.normal : -wm.normal;  // from this side towards the other
    const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
    const b2Transform& xf = f->GetBody()->GetTransform();
    for (int i = 0; i < poly->m_count; ++i) {
      const b2Vec2 n = b2Mul(xf.q, poly->m_normals[i]);
      if (b2Dot(n, out) < kSameDirection) continue;
      const b2Vec2 mid = b2Mul(xf, 0.5f * (poly->m_vertices[i] + poly->m_vertices[(i + 1) % poly->m_count]));
      if (solidAt(world, mid + kInnerFaceProbe * n, *f, *other)) return true;
    }
  }
  return false;
}

/// A contact that began or ended, for both sides once the world is unlocked.
struct Report {
  Weak<Collider2D> a, b;
  bool begin = false;
  bool trigger = false;
  int count = 0;
  Vec2 points[2]{};
  Vec2 normal{0, 0};  // from a towards b
};

}  // namespace

struct Physics2DSystem::World final : b2ContactListener {
  b2World world{b2Vec2(0, -9.81f)};
  std::vector<std::unique_ptr<BodySlot>> bodies;
  std::vector<std::unique_ptr<ShapeSlot>> shapes;  // in the colliders' creation order
  // What came or went since the last sync: bodies and colliders to place or place again. The
  // rest is only compared with what Box2D was last given.
  std::vector<Weak<Component>> pending;
  bool scanned = false;  // the first sync takes every component, however it came
  std::vector<Collider2D*> visit;  // scratch: the colliders that came, in creation order
  std::vector<std::pair<Collider2D*, bool>> order;  // scratch: every collider of one sync
  std::vector<Report> reports;
  // Contacts that a change of body type took apart while they touched. Box2D finds them again
  // at the end of the next step and sees them touch in the one after; if they touch again they
  // simply go on (a block that starts to fall under the ball that landed on it is still one
  // landing), and only if they do not is the end reported.
  struct Resuming {
    Report end;
    int stepsLeft = 2;
  };
  std::vector<Resuming> resuming;
  // Contacts with a one-way shape that are passes: not solved, not reported, until they end or
  // the body has risen clear of the top.
  std::unordered_set<b2Contact*> passing;
  std::vector<Vec2> scratch;
  Engine* engine = nullptr;  // the one whose components these are (set by the first sync)

  World() { world.SetContactListener(this); }
  ~World() override {
    world.SetContactListener(nullptr);
    for (auto& b : bodies)
      if (Rigidbody2D* rb = b->rb.get()) rb->slot_ = nullptr;
    for (auto& s : shapes)
      if (Collider2D* c = s->collider.get()) c->slot_ = nullptr;
  }

  // Only recorded here: nothing may change the world while it steps.
  void BeginContact(b2Contact* c) override {
    if (passesThrough(c)) {
      passing.insert(c);
      return;
    }
    const ShapeSlot* a = slotOf(c->GetFixtureA());
    const ShapeSlot* b = slotOf(c->GetFixtureB());
    if (a && b) {
      const bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
      auto same = [&](const Resuming& p) {
        const Report& r = p.end;
        return r.trigger == trigger &&
               ((r.a == a->collider && r.b == b->collider) || (r.a == b->collider && r.b == a->collider));
      };
      if (auto it = std::find_if(resuming.begin(), resuming.end(), same); it != resuming.end()) {
        resuming.erase(it);
        return;
      }
    }
    record(c, true);
  }
  void EndContact(b2Contact* c) override {
    if (passing.erase(c) == 0) record(c, false);
  }
  // Box2D enables every contact again before each solve.
  void PreSolve(b2Contact* c, const b2Manifold*) override {
    if (auto it = passing.find(c); it != passing.end()) {
      if (passesThrough(c) || risingFrom(c)) {
        c->SetEnabled(false);
        return;
      }
      // Clear of the top, still touching it and not rising away: from here it stands on it.
      passing.erase(it);
      record(c, true);
    }
    if (onInnerFace(world, c)) c->SetEnabled(false);
  }
  void record(b2Contact* c, bool begin) {
    const ShapeSlot* a = slotOf(c->GetFixtureA());
    const ShapeSlot* b = slotOf(c->GetFixtureB());
    if (!a || !b) return;
    Report r;
    r.a = a->collider;
    r.b = b->collider;
    r.begin = begin;
    r.trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    if (begin && !r.trigger) {
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      r.count = std::min(c->GetManifold()->pointCount, 2);
      for (int i = 0; i < r.count; ++i) r.points[i] = toVec(wm.points[i]);
      r.normal = toVec(wm.normal);
    }
    reports.push_back(r);
  }

  /// Moves the ends recorded since `before` (solid ones, or with `triggersToo` all) to wait
  /// for their pair to touch again.
  void resumeEndsSince(std::size_t before, bool triggersToo) {
    auto waits = [triggersToo](const Report& r) { return !r.begin && (triggersToo || !r.trigger); };
    for (std::size_t i = before; i < reports.size(); ++i)
      if (waits(reports[i])) resuming.push_back({reports[i]});
    reports.erase(std::remove_if(reports.begin() + static_cast<std::ptrdiff_t>(before), reports.end(), waits),
                  reports.end());
  }

  // --- Slots ---

  static void eraseFrom(std::vector<ShapeSlot*>& v, ShapeSlot* s) { std::erase(v, s); }

  template <class T>
  static void removeOwned(std::vector<std::unique_ptr<T>>& v, T* p) {
    auto it = std::find_if(v.begin(), v.end(), [p](const std::unique_ptr<T>& u) { return u.get() == p; });
    if (it == v.end()) return;
    std::swap(*it, v.back());
    v.pop_back();
  }

  /// Takes the shape's fixture out of the world (its touching contacts end through the listener).
  void detachShape(ShapeSlot* s) {
    BodySlot* b = s->body;
    if (!b) return;
    if (s->fixture) b->body->DestroyFixture(s->fixture);
    s->fixture = nullptr;
    s->body = nullptr;
    eraseFrom(b->shapes, s);
    b->massDirty = true;
    if (b->lone) removeBody(b);
  }

  void removeShape(ShapeSlot* s) {
    detachShape(s);
    if (Collider2D* c = s->collider.get()) c->slot_ = nullptr;
    const auto it = std::lower_bound(shapes.begin(), shapes.end(), s->serial,
                                     [](const std::unique_ptr<ShapeSlot>& u, long serial) { return u->serial < serial; });
    for (auto at = it; at != shapes.end() && (*at)->serial == s->serial; ++at)
      if (at->get() == s) {
        shapes.erase(at);
        break;
      }
  }

  /// Destroys the body; its shapes wait to be attached again (as lone static bodies if the
  /// colliders stay).
  void removeBody(BodySlot* b) {
    for (ShapeSlot* s : b->shapes) {
      s->fixture = nullptr;
      s->body = nullptr;
      if (Collider2D* c = s->collider.get()) pending.emplace_back(c);  // a lone body of its own, if it stays
    }
    b->shapes.clear();
    world.DestroyBody(b->body);
    if (Rigidbody2D* rb = b->rb.get()) rb->slot_ = nullptr;
    removeOwned(bodies, b);
  }

  BodySlot* addBody(GameObject& o, Rigidbody2D* rb) {
    auto slot = std::make_unique<BodySlot>();
    BodySlot* b = slot.get();
    b->owner = this;
    b->lone = rb == nullptr;
    b->rb = rb;
    b->object = &o;
    b->rbNow = rb;
    b->objectNow = &o;
    b->pose = xyOf(o.transform);
    b->rotation = o.transform.rotation();
    b->frozenAt = b->pose;
    b2BodyDef def;
    def.position = toB2(b->pose);
    def.angle = angleOf(b->rotation);
    def.userData.pointer = reinterpret_cast<uintptr_t>(b);
    if (rb) {
      b->type = rb->bodyType;
      b->mass = rb->mass;
      b->gravityScale = rb->gravityScale;
      b->linearDrag = rb->linearDrag;
      b->angularDrag = rb->angularDrag;
      b->freezeX = rb->freezePositionX;
      b->freezeY = rb->freezePositionY;
      b->freezeRotation = rb->freezeRotation;
      b->velocity = rb->velocity;
      b->angularVelocity = rb->angularVelocity;
      def.type = b2TypeOf(rb->bodyType);
      def.linearVelocity = toB2(rb->velocity);
      def.angularVelocity = rb->freezeRotation ? 0 : rb->angularVelocity / kDegPerRad;
      def.linearDamping = rb->linearDrag;
      def.angularDamping = rb->angularDrag;
      def.gravityScale = rb->gravityScale;
      def.fixedRotation = rb->freezeRotation;
      rb->slot_ = b;
    }
    b->body = world.CreateBody(&def);
    b->solvedPos = b->body->GetPosition();
    b->solvedAngle = b->body->GetAngle();
    b->stamp = o.transform.stamp();
    bodies.push_back(std::move(slot));
    if (rb)  // its colliders leave the lone bodies they may have had
      for (const auto& c : o.components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get())) pending.emplace_back(col);
    return b;
  }

  /// Builds the shape's fixture from `scratch` (its current geometry) on its body.
  void buildFixture(ShapeSlot* s, Collider2D& c) {
    s->geometry = scratch;
    s->kind = c.kind();
    keepFields(*s, c);
    s->trigger = c.isTrigger;
    s->friction = c.friction;
    s->bounciness = c.bounciness;
    s->oneWay = c.oneWay;
    s->unusable = false;
    b2PolygonShape polygon;
    b2CircleShape circle;
    b2Shape* shape = nullptr;
    const auto& g = s->geometry;
    bool ok = std::all_of(g.begin(), g.end(), finite);
    if (ok && s->kind == Collider2D::Kind::Box) {
      ok = g[1].x >= kMinExtent && g[1].y >= kMinExtent;
      if (ok) polygon.SetAsBox(g[1].x, g[1].y, toB2(g[0]), 0);
      shape = &polygon;
    } else if (ok && s->kind == Collider2D::Kind::Circle) {
      ok = g[1].x >= kMinExtent;
      circle.m_p = toB2(g[0]);
      circle.m_radius = g[1].x;
      shape = &circle;
    } else if (ok) {
      ok = spansArea(g);
      if (ok) {
        b2Vec2 pts[b2_maxPolygonVertices];
        for (std::size_t i = 0; i < g.size(); ++i) pts[i] = toB2(g[i]);
        polygon.Set(pts, static_cast<int32>(g.size()));
      }
      shape = &polygon;
    }
    if (!ok) {
      s->unusable = true;
      log().error(c.type().name + " on '" + pathOf(&c.gameObject()) + "' is too small or flat to simulate");
      return;
    }
    b2FixtureDef def;
    def.shape = shape;
    def.density = 1;  // the body's mass is set from its component afterwards
    def.friction = c.friction;
    def.restitution = c.bounciness;
    def.isSensor = c.isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(s);
    s->fixture = s->body->body->CreateFixture(&def);
    s->body->massDirty = true;
  }

  /// The collider's own fields that its geometry comes from, as last read.
  static void keepFields(ShapeSlot& s, const Collider2D& c) {
    s.stamp = c.transform().stamp();
    s.offset = c.offset;
    s.trigger = c.isTrigger;
    switch (s.kind) {
      case Collider2D::Kind::Box: s.size = static_cast<const BoxCollider2D&>(c).size; break;
      case Collider2D::Kind::Circle: s.radius = static_cast<const CircleCollider2D&>(c).radius; break;
      case Collider2D::Kind::Polygon: s.points = static_cast<const PolygonCollider2D&>(c).points; break;
    }
  }
  static bool sameFields(const ShapeSlot& s, const Collider2D& c) {
    if (c.offset != s.offset || c.isTrigger != s.trigger || c.transform().stamp() != s.stamp) return false;
    switch (s.kind) {
      case Collider2D::Kind::Box: return static_cast<const BoxCollider2D&>(c).size == s.size;
      case Collider2D::Kind::Circle: return static_cast<const CircleCollider2D&>(c).radius == s.radius;
      case Collider2D::Kind::Polygon: return static_cast<const PolygonCollider2D&>(c).points == s.points;
    }
    return false;
  }

  /// A placed shape, with nothing come or gone around it: what code changed, if anything.
  void checkShape(ShapeSlot& s) {
    Collider2D& c = *s.colliderNow;
    if (!sameFields(s, c)) {
      const Vec3 scale = c.transform().lossyScale();
      c.geometry({scale.x, scale.y}, scratch);
      if (scratch != s.geometry || c.isTrigger != s.trigger) {
        placeShape(c, false);  // rebuilt as a changed shape is, keeping what it touches
        return;
      }
      keepFields(s, c);
    }
    if (!s.fixture) return;  // unusable until its shape changes
    if (c.friction != s.friction) s.fixture->SetFriction(s.friction = c.friction);
    if (c.bounciness != s.bounciness) s.fixture->SetRestitution(s.bounciness = c.bounciness);
    s.oneWay = c.oneWay;
  }

  /// The collider's fixture on the body it belongs to now, rebuilt when its shape changed. One
  /// already placed, with nothing come or gone around it (`settled`), only has its fields compared.
  void placeShape(Collider2D& c, bool settled) {
    ShapeSlot* s = static_cast<ShapeSlot*>(c.slot_);
    if (settled && s && s->body) {
      checkShape(*s);
      return;
    }
    if (!s) {
      auto slot = std::make_unique<ShapeSlot>();
      s = slot.get();
      s->owner = this;
      s->collider = &c;
      s->colliderNow = &c;
      s->serial = c.serial();
      c.slot_ = s;
      const auto at = std::upper_bound(shapes.begin(), shapes.end(), s->serial,
                                       [](long serial, const std::unique_ptr<ShapeSlot>& u) { return serial < u->serial; });
      shapes.insert(at, std::move(slot));
    }
    Rigidbody2D* rb = c.gameObject().GetComponent<Rigidbody2D>();
    BodySlot* want = rb ? static_cast<BodySlot*>(rb->slot_) : nullptr;
    if (s->body && (s->body->lone ? want != nullptr : s->body != want)) detachShape(s);
    const Vec3 scale = c.transform().lossyScale();
    c.geometry({scale.x, scale.y}, scratch);
    if (s->body && (c.isTrigger != s->trigger || c.kind() != s->kind)) detachShape(s);
    if (s->body && scratch != s->geometry) {
      // A new size or shape (a body squashed for a moment) is the same collider where it was: its
      // contacts wait to see if they touch again.
      const std::size_t before = reports.size();
      detachShape(s);
      resumeEndsSince(before, true);
    }
    if (!s->body) {
      s->body = want ? want : addBody(c.gameObject(), nullptr);
      s->body->shapes.push_back(s);
      buildFixture(s, c);
      return;
    }
    keepFields(*s, c);
    if (!s->fixture) return;  // unusable until its shape changes
    if (c.friction != s->friction) s->fixture->SetFriction(s->friction = c.friction);
    if (c.bounciness != s->bounciness) s->fixture->SetRestitution(s->bounciness = c.bounciness);
    s->oneWay = c.oneWay;
  }

  // --- Before and after the step ---

  void applyMass(BodySlot& b) {
    b.massDirty = false;
    if (b.body->GetType() != b2_dynamicBody) return;
    b.body->ResetMassData();  // density 1: the mass is the area
    b2MassData md;
    b.body->GetMassData(&md);
    const float area = md.mass;
    md.mass = b.mass;
    md.I = area > 0 ? md.I * (b.mass / area) : 0;
    if (area <= 0) md.center.SetZero();
    b.body->SetMassData(&md);
  }

  /// A lone collider is a static body, except one made of trigger volumes only: Box2D pairs a
  /// static body with dynamic ones alone, and a trigger set in the scene must also hear a
  /// kinematic body (a resting platform) come into it. Such a body moves nowhere: it has no
  /// gravity, and sensors take no push.
  static void keepLoneTriggerAwake(BodySlot& b) {
    const bool sensorsOnly = !b.shapes.empty() && std::all_of(b.shapes.begin(), b.shapes.end(), [](const ShapeSlot* s) {
      return s->trigger;
    });
    const b2BodyType want = sensorsOnly ? b2_dynamicBody : b2_staticBody;
    b2Body& body = *b.body;
    if (body.GetType() == want) return;
    body.SetType(want);
    if (want == b2_dynamicBody) {
      body.SetGravityScale(0);
      body.SetFixedRotation(true);
      body.SetSleepingAllowed(false);
      body.SetLinearVelocity(b2Vec2(0, 0));
    }
  }

  void push(BodySlot& b, float dt) {
    const GameObject* o = b.objectNow;
    b2Body& body = *b.body;
    if (const std::uint64_t stamp = o->transform.stamp(); stamp != b.stamp) {
      b.stamp = stamp;
      const Vec2 p = xyOf(o->transform);
      const Quat q = o->transform.rotation();
      if (p != b.pose || q != b.rotation) {
        body.SetTransform(toB2(p), angleOf(q));
        if (body.GetType() != b2_staticBody) body.SetAwake(true);
        b.pose = p;
        b.rotation = q;
        b.frozenAt = p;
        b.solvedPos = body.GetPosition();
        b.solvedAngle = body.GetAngle();
      }
    }
    if (b.lone) {
      keepLoneTriggerAwake(b);
      return;
    }
    Rigidbody2D& rb = *b.rbNow;
    if (rb.bodyType != b.type) {
      const std::size_t before = reports.size();
      body.SetType(b2TypeOf(rb.bodyType));
      // SetType ends the body's contacts; those that touched wait to see if they touch again.
      resumeEndsSince(before, false);
      b.type = rb.bodyType;
      b.massDirty = true;
    }
    if (rb.gravityScale != b.gravityScale) {
      body.SetGravityScale(b.gravityScale = rb.gravityScale);
      body.SetAwake(true);
    }
    if (rb.linearDrag != b.linearDrag) body.SetLinearDamping(b.linearDrag = rb.linearDrag);
    if (rb.angularDrag != b.angularDrag) body.SetAngularDamping(b.angularDrag = rb.angularDrag);
    if (rb.freezeRotation != b.freezeRotation) {
      body.SetFixedRotation(b.freezeRotation = rb.freezeRotation);
      b.massDirty = true;
    }
    if (rb.freezePositionX != b.freezeX || rb.freezePositionY != b.freezeY) {
      b.freezeX = rb.freezePositionX;
      b.freezeY = rb.freezePositionY;
      b.frozenAt = toVec(body.GetPosition());
    }
    if (rb.mass != b.mass && rb.mass > 0) {
      b.mass = rb.mass;
      b.massDirty = true;
    }
    if (b.massDirty) applyMass(b);
    if (rb.velocity != b.velocity && finite(rb.velocity)) body.SetLinearVelocity(toB2(b.velocity = rb.velocity));
    if (rb.angularVelocity != b.angularVelocity && std::isfinite(rb.angularVelocity))
      body.SetAngularVelocity((b.angularVelocity = rb.angularVelocity) / kDegPerRad);
    // Box2D still turns a body of fixed rotation by its angular velocity.
    if (b.freezeRotation && body.GetAngularVelocity() != 0) body.SetAngularVelocity(0);
    if (b.freezeX || b.freezeY) {
      b2Vec2 v = body.GetLinearVelocity();
      if (b.freezeX) v.x = 0;
      if (b.freezeY) v.y = 0;
      body.SetLinearVelocity(v);
    }
    if (rb.pendingForce_ != Vec2(0, 0)) {
      if (body.GetType() == b2_dynamicBody) body.ApplyForceToCenter(toB2(rb.pendingForce_), true);
      rb.pendingForce_ = {0, 0};
    }
    if (rb.moveTarget_) {
      if (body.GetType() == b2_kinematicBody && dt > 0) {
        b.savedVelocity = toVec(body.GetLinearVelocity());
        b.restoreVelocity = true;
        body.SetLinearVelocity(toB2((*rb.moveTarget_ - toVec(body.GetPosition())) / dt));
      }
      rb.moveTarget_.reset();
    }
    b.awakeBeforeStep = body.IsAwake();
  }

  void pull(BodySlot& b) {
    if (b.lone) return;
    b2Body& body = *b.body;
    // Asleep through the step, and given what it had: nothing to bring back.
    Rigidbody2D* rb = b.rbNow;
    if (!b.awakeBeforeStep && !body.IsAwake() && body.GetType() != b2_staticBody && !b.restoreVelocity &&
        rb->velocity == b.velocity && rb->angularVelocity == b.angularVelocity)
      return;
    GameObject* o = b.objectNow;
    if (body.GetType() == b2_staticBody) {
      rb->velocity = b.velocity = {0, 0};
      rb->angularVelocity = b.angularVelocity = 0;
      return;
    }
    if (b.restoreVelocity) {
      body.SetLinearVelocity(toB2(b.savedVelocity));
      b.restoreVelocity = false;
    }
    b2Vec2 p = body.GetPosition();
    if ((b.freezeX && p.x != b.frozenAt.x) || (b.freezeY && p.y != b.frozenAt.y)) {
      // Contacts may still push along a frozen axis; hold it where it was.
      if (b.freezeX) p.x = b.frozenAt.x;
      if (b.freezeY) p.y = b.frozenAt.y;
      body.SetTransform(p, body.GetAngle());
      b2Vec2 v = body.GetLinearVelocity();
      if (b.freezeX) v.x = 0;
      if (b.freezeY) v.y = 0;
      body.SetLinearVelocity(v);
    }
    const float a = body.GetAngle();
    if (p != b.solvedPos || a != b.solvedAngle) {
      Transform& t = o->transform;
      if (p != b.solvedPos) t.setPosition({p.x, p.y, worldPositionOf(t).z});
      if (a != b.solvedAngle) t.setRotation(glm::angleAxis(a, Vec3(0, 0, 1)));
      b.solvedPos = p;
      b.solvedAngle = a;
      b.pose = xyOf(t);
      b.rotation = t.rotation();
      b.stamp = t.stamp();
    }
    rb->velocity = b.velocity = toVec(body.GetLinearVelocity());
    rb->angularVelocity = b.angularVelocity = body.GetAngularVelocity() * kDegPerRad;
  }

  // --- Reports ---

  /// Tells every enabled component of `self`'s object; each handle is checked again before
  /// each call, since a handler may destroy objects or load a scene.
  static void tell(const Weak<Collider2D>& self, const Weak<Collider2D>& other, const Report& r, bool selfIsA) {
    Collider2D* s = self.get();
    if (!s || !other || s->gameObject().destroyPending()) return;
    std::vector<Weak<Component>> targets;
    targets.reserve(s->gameObject().components().size());
    for (const auto& c : s->gameObject().components()) targets.emplace_back(c.get());
    for (const auto& t : targets) {
      Component* c = t.get();
      Collider2D* o = other.get();
      if (!o || !self) return;
      if (!c || !c->isActiveAndEnabled()) continue;
      if (r.trigger) {
        r.begin ? c->OnTriggerEnter2D(o) : c->OnTriggerExit2D(o);
        continue;
      }
      Collision2D col;
      col.collider = o;
      col.ownCollider = self.get();
      col.gameObject = &o->gameObject();
      col.normal = selfIsA ? -r.normal : r.normal;
      col.pointCount = r.count;
      col.points[0] = r.points[0];
      col.points[1] = r.points[1];
      r.begin ? c->OnCollisionEnter2D(col) : c->OnCollisionExit2D(col);
    }
  }

  /// Delivers what was recorded; the side on `leaving` (an object whose collider or body just
  /// went) is not told, only the side that stays. A scene going as a whole ends its contacts
  /// silently: nothing of it stays to care.
  void deliver(const GameObject* leaving = nullptr) {
    if (reports.empty()) return;
    if (leaving && engine && engine->unloading()) {
      reports.clear();
      return;
    }
    const std::vector<Report> batch = std::exchange(reports, {});
    for (const Report& r : batch) {
      // The first side's handlers may end the second: read each handle only when it is used.
      if (const Collider2D* a = r.a.get(); a && &a->gameObject() != leaving) tell(r.a, r.b, r, true);
      if (const Collider2D* b = r.b.get(); b && &b->gameObject() != leaving) tell(r.b, r.a, r, false);
    }
  }
};

// --- The system ------------------------------------------------------------------------------

Physics2DSystem::Physics2DSystem() : world_(std::make_unique<World>()) {}
Physics2DSystem::~Physics2DSystem() = default;

Vec2 Physics2DSystem::gravity() const { return toVec(world_->world.GetGravity()); }

void Physics2DSystem::setGravity(Vec2 g) {
  if (!finite(g)) {
    log().error("Physics2D: gravity must be finite");
    return;
  }
  world_->world.SetGravity(toB2(g));
  for (auto& b : world_->bodies) b->body->SetAwake(true);
}

void Physics2DSystem::sync(Engine& e) {
  World& w = *world_;
  w.engine = &e;
  if (!w.scanned) {
    w.scanned = true;
    for (Rigidbody2D* rb : e.componentsOf<Rigidbody2D>()) w.pending.emplace_back(rb);
    for (Collider2D* c : e.componentsOf<Collider2D>()) w.pending.emplace_back(c);
  }
  auto usable = [](const Component* c) {
    return c && c->alive() && c->hooked() && c->isActiveAndEnabled() && !c->gameObject().destroyPending();
  };
  auto bySerial = [](const Component* a, const Component* b) { return a->serial() < b->serial(); };
  // What came or went: bodies first, as their colliders go onto them.
  std::vector<Collider2D*>& fresh = w.visit;
  fresh.clear();
  if (!w.pending.empty()) {
    std::vector<Rigidbody2D*> bodies;
    auto take = [&](std::vector<Weak<Component>>& from) {
      for (const auto& p : from) {
        Component* c = p.get();
        if (!usable(c)) continue;
        if (auto* rb = dynamic_cast<Rigidbody2D*>(c)) bodies.push_back(rb);
        else if (auto* col = dynamic_cast<Collider2D*>(c)) fresh.push_back(col);
      }
      from.clear();
    };
    std::vector<Weak<Component>> batch = std::exchange(w.pending, {});
    take(batch);
    std::sort(bodies.begin(), bodies.end(), bySerial);
    for (Rigidbody2D* rb : bodies)
      if (!rb->slot_ && usable(rb)) w.addBody(rb->gameObject(), rb);
    take(w.pending);
    std::sort(fresh.begin(), fresh.end(), bySerial);
    fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
  }
  // Nothing moves an object from here to the end of the sync.
  const Transform::StampPass pass;
  // Every placed collider and every fresh one, in creation order, as a walk of all of them would
  // meet them; only the fresh ones are placed anew.
  if (fresh.empty()) {
    // Placing may rebuild a shape, never add or remove one: the list stays as it is.
    for (const auto& slot : w.shapes) {
      if (slot->body) w.checkShape(*slot);
      else w.placeShape(*slot->colliderNow, true);
    }
  } else {
    std::vector<std::pair<Collider2D*, bool>>& order = w.order;
    order.clear();
    std::size_t f = 0;
    for (const auto& slot : w.shapes) {
      Collider2D* c = slot->colliderNow;
      for (; f < fresh.size() && fresh[f]->serial() < slot->serial; ++f) order.emplace_back(fresh[f], false);
      if (f < fresh.size() && fresh[f] == c) {
        order.emplace_back(c, false);
        ++f;
      } else {
        order.emplace_back(c, true);
      }
    }
    for (; f < fresh.size(); ++f) order.emplace_back(fresh[f], false);
    for (const auto& [c, settled] : order)
      if (settled || usable(c)) w.placeShape(*c, settled);
  }
  const float dt = e.clock().fixedDeltaTime;
  for (auto& b : w.bodies) w.push(*b, dt);
}

void Physics2DSystem::measure(bool on) {
  measuring_ = on;
  times_ = {};
}

int Physics2DSystem::bodyCount() const { return world_->world.GetBodyCount(); }

int Physics2DSystem::awakeBodyCount() const {
  int n = 0;
  for (const b2Body* b = world_->world.GetBodyList(); b; b = b->GetNext())
    if (b->IsAwake() && b->GetType() != b2_staticBody) ++n;
  return n;
}

void Physics2DSystem::fixedStep(Engine& e) {
  using Steady = std::chrono::steady_clock;
  auto now = [this] { return measuring_ ? Steady::now() : Steady::time_point{}; };
  auto seconds = [](Steady::duration d) { return std::chrono::duration<double>(d).count(); };
  World& w = *world_;
  const Steady::time_point start = now();
  sync(e);
  const Steady::time_point stepStart = now();
  w.world.Step(e.clock().fixedDeltaTime, kVelocityIterations, kPositionIterations);
  if (measuring_) times_.box2d += seconds(Steady::now() - stepStart);
  // What a change of body type took apart and did not join again in time has ended.
  for (auto& r : w.resuming)
    if (--r.stepsLeft == 0) w.reports.push_back(r.end);
  std::erase_if(w.resuming, [](const World::Resuming& r) { return r.stepsLeft == 0; });
  for (auto& b : w.bodies) w.pull(*b);
  w.deliver();
  if (measuring_) {
    times_.total += seconds(Steady::now() - start);
    ++times_.steps;
  }
}

std::optional<RaycastHit2D> Physics2DSystem::linecast(Engine& e, Vec2 a, Vec2 b, int layerMask, bool hitTriggers) {
  if (!finite(a) || !finite(b)) {
    log().error("Physics2D: a cast needs finite points");
    return std::nullopt;
  }
  if (a == b) return std::nullopt;
  sync(e);

  struct Cast final : b2RayCastCallback {
    int mask;
    bool triggers;
    Collider2D* best = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      if (f->IsSensor() && !triggers) return -1;
      const ShapeSlot* s = slotOf(f);
      Collider2D* c = s ? s->collider.get() : nullptr;
      if (!c) return -1;
      const int layer = c->gameObject().layer;
      if (layer < 0 || layer > 31 || !((static_cast<unsigned>(mask) >> layer) & 1u)) return -1;
      best = c;
      point = p;
      normal = n;
      fraction = fr;
      return fr;  // only nearer fixtures from here on
    }
  } cast;
  cast.mask = layerMask;
  cast.triggers = hitTriggers;
  world_->world.RayCast(&cast, toB2(a), toB2(b));
  if (!cast.best) return std::nullopt;
  RaycastHit2D hit;
  hit.collider = cast.best;
  hit.point = toVec(cast.point);
  hit.normal = toVec(cast.normal);
  hit.fraction = cast.fraction;
  hit.distance = cast.fraction * glm::length(b - a);
  return hit;
}

bool Rigidbody2D::passingThrough(const Collider2D& c) const {
  const auto* b = static_cast<const BodySlot*>(slot_);
  const auto* s = static_cast<const ShapeSlot*>(c.slot_);
  if (!b || !s || !s->fixture) return false;
  for (const b2ContactEdge* e = b->body->GetContactList(); e; e = e->next)
    if ((e->contact->GetFixtureA() == s->fixture || e->contact->GetFixtureB() == s->fixture) &&
        b->owner->passing.count(e->contact))
      return true;
  return false;
}
namespace {
/// Tells the world of `c`'s engine that it came (or came back).
void placeLater(Component* c) {
  if (Engine* e = c->gameObject().ownerEngine())
    if (Physics2DSystem* s = e->system<Physics2DSystem>()) s->placeLater(c);
}
}  // namespace

void Physics2DSystem::placeLater(Component* c) { world_->pending.emplace_back(c); }

void Rigidbody2D::OnEnable() { placeLater(this); }
void Collider2D::OnEnable() { placeLater(this); }

void Rigidbody2D::OnDisable() {
  auto* b = static_cast<BodySlot*>(slot_);
  if (!b) return;
  Physics2DSystem::World* w = b->owner;
  w->removeBody(b);
  w->deliver(&gameObject());
}

void Collider2D::OnDisable() {
  auto* s = static_cast<ShapeSlot*>(slot_);
  if (!s) return;
  Physics2DSystem::World* w = s->owner;
  w->removeShape(s);
  w->deliver(&gameObject());
}

// --- Queries -------------------------------------------------------------------------------

namespace {
Physics2DSystem* currentSystem(const char* what) {
  Physics2DSystem* s = Engine::hasCurrent() ? engine().system<Physics2DSystem>() : nullptr;
  if (!s) log().error(std::string("Physics2D.") + what + ": this engine has no 2D physics");
  return s;
}
}  // namespace

namespace Physics2D {

Vec2 gravity() {
  const Physics2DSystem* s = currentSystem("gravity");
  return s ? s->gravity() : Vec2(0, -9.81f);
}

void setGravity(Vec2 g) {
  if (Physics2DSystem* s = currentSystem("setGravity")) s->setGravity(g);
}

std::optional<RaycastHit2D> Linecast(Vec2 a, Vec2 b, int layerMask, bool hitTriggers) {
  Physics2DSystem* s = currentSystem("Linecast");
  return s ? s->linecast(engine(), a, b, layerMask, hitTriggers) : std::nullopt;
}

std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask, bool hitTriggers) {
  const float len = glm::length(direction);
  if (!(len > 0) || !std::isfinite(len) || !finite(origin) || std::isnan(distance)) {
    log().error("Physics2D.Raycast: a ray needs a finite origin and a non-zero direction");
    return std::nullopt;
  }
  if (!(distance > 0)) return std::nullopt;
  const Vec2 end = origin + direction / len * std::min(distance, kLongestCast);
  return Linecast(origin, end, layerMask, hitTriggers);
}

}  // namespace Physics2D

}  // namespace eng
