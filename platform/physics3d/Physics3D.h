// The 3D collision layer: box and sphere colliders, trigger reports, rays and presses on colliders.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/System.h"
#include "platform/physics3d/Shapes3D.h"

namespace eng {

class Engine;

/// The common base of 3D colliders: a shape that follows its object's world transform.
class Collider3D : public Component {
 public:
  Vec3 center{0, 0, 0};   // the shape's centre in the object's local space
  bool isTrigger = false;  // reports overlaps instead of being solid

  /// The collider's shape in world space, as the object's transform places it now.
  virtual Shape3D worldShape() const = 0;

  /// A collider that stops taking part (turned off, hidden or destroyed) ends its pairs here.
  void OnDisable() override;
};

/// An oriented box: the object's world rotation, `size` scaled by its lossy scale.
class BoxCollider : public Collider3D {
 public:
  Vec3 size{1, 1, 1};

  static void describe(Describe<BoxCollider>& d);
  void validate(const ReadContext& ctx) const override;
  Shape3D worldShape() const override;
};

/// A sphere whose radius grows with the largest absolute scale component of its object.
class SphereCollider : public Collider3D {
 public:
  float radius = 0.5f;

  static void describe(Describe<SphereCollider>& d);
  void validate(const ReadContext& ctx) const override;
  Shape3D worldShape() const override;
};

/// Registers BoxCollider and SphereCollider with the component registry.
void registerPhysics3DComponents();

/// Whether the two colliders' world shapes touch or overlap.
bool overlaps(const Collider3D& a, const Collider3D& b);

/// After every fixed step, compares the step's trigger overlaps with the last step's and
/// reports what changed: OnTriggerEnter / OnTriggerExit(other collider) on every enabled
/// component of both objects. A pair needs one trigger, two enabled colliders on two different
/// active objects. A side that stops taking part (its collider turned off, its object hidden
/// or destroyed) ends its pairs at that moment with a leave to both sides, its own components
/// hearing it as their last report; a scene going as a whole ends them silently.
class Triggers3DSystem : public System {
 public:
  void fixedStep(Engine& e) override;
  /// Ends every pair of `going` with a leave, as it stops taking part.
  void leave(Engine& e, Collider3D& going);

 private:
  struct Pair {
    Weak<Collider3D> a, b;
  };
  std::vector<Pair> touching_;  // the pairs that overlapped at the last step, in the order they began
};

/// The nearest collider a ray enters.
struct RaycastHit {
  Collider3D* collider = nullptr;  // valid until the end of the frame
  Vec3 point{0, 0, 0};
  float distance = 0;
};

/// The nearest enabled collider on an active object that the ray enters within `maxDistance`;
/// colliders the ray starts inside are not hit. A ray without a usable direction logs one line.
std::optional<RaycastHit> raycast3D(const Ray& ray, float maxDistance, bool hitTriggers = true);

/// Pointer presses on colliders: OnMouseDown on every enabled component of the object whose
/// collider is nearest along the pointer's ray, OnMouseUp on the same object at the release.
/// Where the rays come from (a camera) and what stops a press first (a UI button) are given by
/// whoever installs it, so this layer needs neither; it runs after the UI's press system.
class Presses3DSystem : public System {
 public:
  /// The ray under a window pixel and how far along it a press reaches; none off every view.
  using PointerRay = std::function<std::optional<std::pair<Ray, float>>(Vec2 pixel)>;
  /// Whether something in front of the colliders takes the press at a pixel.
  using Blocked = std::function<bool(Vec2 pixel)>;

  Presses3DSystem(PointerRay ray, Blocked blocked) : ray_(std::move(ray)), blocked_(std::move(blocked)) {}
  void press(Engine& e) override;

 private:
  GameObject* objectUnder(Vec2 pixel) const;
  PointerRay ray_;
  Blocked blocked_;
  Weak<GameObject> pressed_;  // where the press that is still held landed
};

}  // namespace eng
