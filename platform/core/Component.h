// The base of all behaviour: the engine calls a component at fixed moments of the frame.
#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace eng {

class Collider3D;
class Collider2D;
struct Collision2D;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const { return gameObject_->transform; }
  const ComponentType& type() const { return *type_; }

  /// Whether the component's hooks run (its object must be active too).
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }
  /// Between its OnEnable and its OnDisable: OnDisable comes before the component goes.
  bool hooked() const { return enableNotified_; }
  /// Creation order within its engine: a later component has a larger serial.
  long serial() const { return serial_; }

  // Moments, in the order the engine calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Reports from physics, input and cameras.
  virtual void OnTriggerEnter(Component* /*other collider*/) {}
  virtual void OnTriggerExit(Component* /*other collider*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*contact*/) {}
  virtual void OnCollisionExit2D(const Collision2D& /*contact*/) {}
  virtual void OnTriggerEnter2D(Collider2D* /*other collider*/) {}
  virtual void OnTriggerExit2D(Collider2D* /*other collider*/) {}
  virtual void OnMouseDown() {}
  virtual void OnMouseUp() {}
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}

  /// Starts the timed sequence registered under `name` from its beginning.
  void StartCoroutine(const std::string& name);
  /// Starts a sequence given directly, under a name so it can be stopped.
  void StartCoroutine(const std::string& name, Sequence seq);
  void StopCoroutine(const std::string& name);
  bool IsRunning(const std::string& name) const;
  /// Calls the operation `name` (no argument) after `delay` scaled seconds.
  void Invoke(const std::string& name, float delay);

  /// Rejects scene values the component cannot work with (throws SceneError via ctx).
  virtual void validate(const ReadContext& /*ctx*/) const {}

 private:
  friend class Engine;
  friend struct SceneBuilder;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  long serial_ = 0;
  bool enableNotified_ = false;  // OnEnable ran and OnDisable has not: hooks never run twice
  bool listed_ = false;          // in the engine's lists (not parked)
};

template <class C>
Json FieldCodec<Weak<C>, std::enable_if_t<std::is_base_of_v<Component, C>>>::write(const Weak<C>& v) {
  return v ? Json(pathOf(&v->gameObject())) : Json(nullptr);
}

template <class T>
T* GameObject::AddComponent() {
  return static_cast<T*>(addComponent(std::make_unique<T>()));
}

template <class T, class Match>
T* GameObject::FindComponentInChildren(const Match& match) const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && match(*t)) return t;
  for (auto* c : children_)
    if (auto* t = c->FindComponentInChildren<T>(match)) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
  return FindComponentInChildren<T>([](const T&) { return true; });
}

}  // namespace eng
