// Scene objects: name, tag, layer, active state, a transform in a parent/child hierarchy, and
// the components that give them behaviour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {

class Component;
class GameObject;
class Engine;
struct SceneBuilder;

/// Position, rotation and scale, local to the parent; world values are derived. The derived
/// matrices are kept and made again only when a local value up the parent chain has changed (bit
/// for bit), so asking twice costs a few comparisons and the answer is the one a fresh
/// computation gives.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  Vec3 localPosition{0, 0, 0};
  Quat localRotation{1, 0, 0, 0};
  Vec3 localScale{1, 1, 1};

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;
  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const;

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  /// Local rotation as Euler angles in degrees (x, y, z).
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 degrees);
  /// Turns by Euler angles in degrees about the object's own axes (after its current rotation).
  void Rotate(Vec3 degrees);
  /// World scale, ignoring any shear from rotated parents.
  Vec3 lossyScale() const;
  /// Turns so that the local forward axis (+Z) points at `target`.
  void LookAt(Vec3 target, Vec3 up = {0, 1, 0});
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  /// A number that changes whenever the world pose may have: a local value of this transform
  /// or of one up its chain, or the chain itself. Equal stamps mean equal world matrices.
  std::uint64_t stamp() const { return passOpen_ && stampPass_ == lastPass_ ? stamp_ : freshStamp(); }
  /// While one is open, each transform's stamp is worked out once: for a walk over many objects
  /// that share parents, during which nothing moves anything.
  class StampPass {
   public:
    StampPass();
    ~StampPass();
    StampPass(const StampPass&) = delete;
    StampPass& operator=(const StampPass&) = delete;
  };

 private:
  struct Local {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  void refreshLocal() const;
  std::uint64_t freshStamp() const;
  static inline std::uint64_t lastPass_ = 0;
  static inline bool passOpen_ = false;

  GameObject& owner_;
  // What was derived, and from what.
  mutable Local key_{};
  mutable glm::mat4 local_{1};
  mutable std::uint64_t localStamp_ = 0;  // 0: never derived
  mutable std::uint64_t stamp_ = 0;
  mutable const Transform* stampParent_ = nullptr;
  mutable std::uint64_t stampParentStamp_ = 0;
  mutable std::uint64_t stampLocal_ = 0;
  mutable std::uint64_t stampPass_ = 0;  // the pass the stamp was last worked out in
  mutable glm::mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable bool worldKnown_ = false;
  mutable bool rotationKnown_ = false;
};

class GameObject : public Object {
 public:
  explicit GameObject(std::string n) : name(std::move(n)) {}
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  Transform transform{*this};

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  /// Shows or hides the object; enable and disable hooks run for what changes.
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(int i) const { return i >= 0 && i < static_cast<int>(children_.size()) ? children_[i] : nullptr; }
  /// Moves this object under `p` (null: to the root), keeping its world position if asked.
  void SetParent(GameObject* p, bool worldPositionStays = true);
  /// A descendant by "a/b/c" names, null when absent.
  GameObject* Find(const std::string& path) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const;
  /// The first T on this object or below it (depth first, children in order) for which
  /// `match` holds; null when none does.
  template <class T, class Match>
  T* FindComponentInChildren(const Match& match) const;
  template <class T>
  T* AddComponent();
  /// Adds an already-built component (the scene loader's path).
  Component* addComponent(std::unique_ptr<Component> c);

  bool destroyPending() const { return destroyPending_; }
  /// Taken out of play by Engine::Park, this object or one above it.
  bool parked() const;
  /// The engine whose scene holds this object, null before it is placed in one.
  Engine* ownerEngine() const { return engine_; }

 private:
  friend class Engine;
  friend struct SceneBuilder;
  friend class Component;
  friend class Transform;
  Engine* engine_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool awoken_ = false;
  bool destroyPending_ = false;
  bool wakePending_ = false;  // made during a frame; wakes at the engine's next wake point
  bool keep_ = false;
  std::size_t ownedIndex_ = 0;  // its place in the engine's list of what it owns
  bool parked_ = false;
  bool activeBeforePark_ = true;  // what SetActive asked for while parked, shown on Unpark
};

}  // namespace eng
