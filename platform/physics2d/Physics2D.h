// 2D rigid-body physics: bodies and colliders as components, a world stepped at each fixed
// step, contact and trigger reports after the step, and line casts. The solver stays inside
// Physics2D.cpp; game code only sees these types.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/System.h"

namespace eng {

class Engine;
class Physics2DSystem;
class Collider2D;

/// Every layer, for masks.
inline constexpr int kAllLayers = -1;

/// A body that moves under forces and contacts (dynamic), by its velocity only (kinematic) or
/// not at all (static). Its colliders are the 2D colliders on the same object; the body's
/// pose is the object's world x, y and rotation about z. Moving the object by code (setting its
/// transform, a restart) moves the body too, at the next step or query.
class Rigidbody2D : public Component {
 public:
  enum BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };
  enum ForceMode { Force = 0, Impulse = 1 };

  int bodyType = Dynamic;  // may change at run time
  float mass = 1;          // spread over the colliders by their areas
  float gravityScale = 1;
  float linearDrag = 0;
  float angularDrag = 0.05f;
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezeRotation = false;
  Vec2 velocity{0, 0};        // world units per second; read after each step, set at any time
  float angularVelocity = 0;  // degrees per second, counter-clockwise

  /// Force: acts during the next step only (call it every step for a steady push).
  /// Impulse: changes the velocity at once by impulse / mass.
  void AddForce(Vec2 force, ForceMode mode = Force);
  /// Kinematic: moves to `target` during the next step, pushing what is in the way.
  /// Otherwise the body is placed there at once, keeping its velocity.
  void MovePosition(Vec2 target);
  /// The object's world x and y; setting them is a teleport (velocity kept).
  Vec2 position() const;
  void setPosition(Vec2 p);
  /// Rotation about z in degrees.
  float rotation() const;
  void setRotation(float degrees);
  /// Whether the body is passing through the one-way collider `c`: it met it from below or
  /// from a side, and they have not parted yet.
  bool passingThrough(const Collider2D& c) const;

  static void describe(Describe<Rigidbody2D>& d);
  void validate(const ReadContext& ctx) const override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics2DSystem;
  Vec2 pendingForce_{0, 0};
  std::optional<Vec2> moveTarget_;
  void* slot_ = nullptr;  // the system's record of the body, while it has one
};

/// The common base of 2D colliders. A collider on an object without an enabled Rigidbody2D
/// is a static body of its own.
class Collider2D : public Component {
 public:
  Vec2 offset{0, 0};  // the shape's centre in the object's local space
  bool isTrigger = false;
  float friction = 0.4f;    // pairs mix as the square root of the product
  float bounciness = 0;     // pairs take the larger; slow impacts (under 1 unit/s) never bounce
  /// Solid only to what comes down onto it along the object's up: a body that meets it from
  /// below or from a side passes through until the two part or the body has risen clear of its
  /// top, and that passage reports no collision. Casts still hit it.
  bool oneWay = false;

  /// The body this collider belongs to, null for a lone static collider.
  Rigidbody2D* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

  enum class Kind { Box, Circle, Polygon };
  virtual Kind kind() const = 0;
  /// The shape in the object's frame, scaled by `scale`: a box as {centre, half size}, a
  /// circle as {centre, (radius, 0)}, a polygon as its points.
  virtual void geometry(Vec2 scale, std::vector<Vec2>& out) const = 0;

 private:
  friend class Physics2DSystem;
  friend class Rigidbody2D;
  void* slot_ = nullptr;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  static void describe(Describe<BoxCollider2D>& d);
  void validate(const ReadContext& ctx) const override;
  Kind kind() const override { return Kind::Box; }
  void geometry(Vec2 scale, std::vector<Vec2>& out) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;  // grows with the larger of the object's x and y scales
  static void describe(Describe<CircleCollider2D>& d);
  void validate(const ReadContext& ctx) const override;
  Kind kind() const override { return Kind::Circle; }
  void geometry(Vec2 scale, std::vector<Vec2>& out) const override;
};

/// A convex polygon of 3 to 8 points (their convex hull, in any order).
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
  static void describe(Describe<PolygonCollider2D>& d);
  void validate(const ReadContext& ctx) const override;
  Kind kind() const override { return Kind::Polygon; }
  void geometry(Vec2 scale, std::vector<Vec2>& out) const override;
};

/// What a solid contact reports to each side.
struct Collision2D {
  Collider2D* collider = nullptr;     // the other side's collider
  Collider2D* ownCollider = nullptr;  // this side's collider
  GameObject* gameObject = nullptr;   // the other side's object
  Vec2 normal{0, 0};                  // unit, from the other side towards this one (begin only)
  int pointCount = 0;                 // world contact points (begin only)
  Vec2 points[2]{};
};

/// The first collider a cast meets.
struct RaycastHit2D {
  Collider2D* collider = nullptr;  // valid until the end of the frame
  Vec2 point{0, 0};
  Vec2 normal{0, 0};  // the surface's, facing the cast
  float distance = 0;
  float fraction = 0;  // along the cast, 0..1
};

/// Queries and world settings of the current engine's 2D physics.
namespace Physics2D {
Vec2 gravity();
void setGravity(Vec2 g);
/// The first collider on a layer in `layerMask` that the segment a→b enters. Triggers are
/// skipped unless asked for; a segment that starts inside a shape does not hit it.
std::optional<RaycastHit2D> Linecast(Vec2 a, Vec2 b, int layerMask = kAllLayers, bool hitTriggers = false);
std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask = kAllLayers,
                                    bool hitTriggers = false);
}  // namespace Physics2D

/// Registers Rigidbody2D and the 2D colliders.
void registerPhysics2DComponents();

/// The 2D world of one engine. At each fixed step (after FixedUpdate): bodies for new
/// components, what code changed (poses, velocities, settings, shapes) into the world, one
/// step of the fixed length, poses and velocities back into the components, then the step's
/// contact reports to every enabled component of both objects: OnCollisionEnter2D/Exit2D for
/// solid pairs, OnTriggerEnter2D/Exit2D when either side is a trigger. A pair needs at least
/// one dynamic body, or a lone trigger collider (one on an object without a body) and a
/// kinematic body. A collider or body that goes (disabled, hidden, destroyed) ends its
/// contacts at once: the other side hears the exit then, naming it while it still exists. A
/// scene replaced as a whole (or the engine closing) ends its contacts silently.
class Physics2DSystem : public System {
 public:
  Physics2DSystem();
  ~Physics2DSystem() override;

  void fixedStep(Engine& e) override;

  Vec2 gravity() const;
  void setGravity(Vec2 g);
  /// Brings the world up to date with the components without stepping (queries call it).
  void sync(Engine& e);
  /// A body or collider that came, or came back: placed at the next sync.
  void placeLater(Component* c);
  std::optional<RaycastHit2D> linecast(Engine& e, Vec2 a, Vec2 b, int layerMask, bool hitTriggers);

  /// What the fixed steps cost while measuring (benchmarks): the whole step, and Box2D's own
  /// step of the world inside it, in seconds.
  struct StepTimes {
    double total = 0;
    double box2d = 0;
    long steps = 0;
  };
  /// Starts (afresh) or stops measuring.
  void measure(bool on);
  const StepTimes& stepTimes() const { return times_; }
  /// Bodies in the world, and how many of them Box2D is simulating (awake).
  int bodyCount() const;
  int awakeBodyCount() const;

  struct World;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  std::unique_ptr<World> world_;
  bool measuring_ = false;
  StepTimes times_;
};

}  // namespace eng
