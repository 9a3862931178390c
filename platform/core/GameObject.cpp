// Objects, transforms and the component base.
#include "platform/core/GameObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

// --- Transform ---------------------------------------------------------------------------

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform : nullptr; }

namespace {
// Stamps come from one counter, so no two states of any chain ever share one.
std::uint64_t g_lastStamp = 0;
}  // namespace

// Raising the pass number makes every stamp worked out earlier count as stale, so each transform
// is checked once more in this pass. One flag serves all passes, so they do not nest: the first to
// close ends the shortcut.
Transform::StampPass::StampPass() {
  ++lastPass_;
  passOpen_ = true;
}
Transform::StampPass::~StampPass() { passOpen_ = false; }

// Brings local_ up to date by comparing the public local fields with the copy in key_, since
// callers write those fields directly and nothing reports a change. The matrix applies scale
// first, then rotation, then translation.
void Transform::refreshLocal() const {
  if (localStamp_ != 0 && sameBits(localPosition, key_.position) && sameBits(localRotation, key_.rotation) &&
      sameBits(localScale, key_.scale))
    return;
  key_ = {localPosition, localRotation, localScale};
  glm::mat4 m = glm::translate(glm::mat4(1), localPosition);
  m *= glm::mat4_cast(localRotation);
  local_ = glm::scale(m, localScale);
  localStamp_ = ++g_lastStamp;
}

// Works up the chain through the parent's stamp(), so ancestors are refreshed before this
// transform compares itself with them. If the last number given out is 7 and the parent has moved,
// its local stamp becomes 8 and its stamp 9; the child no longer matches the parent stamp it
// remembered and takes 10.
std::uint64_t Transform::freshStamp() const {
  // Pass numbers start at 1, so the 0 stored outside a pass can never match an open one.
  stampPass_ = passOpen_ ? lastPass_ : 0;
  refreshLocal();
  const Transform* p = parent();
  const std::uint64_t ps = p ? p->stamp() : 0;
  if (stamp_ == 0 || p != stampParent_ || ps != stampParentStamp_ || localStamp_ != stampLocal_) {
    stamp_ = ++g_lastStamp;
    stampParent_ = p;
    stampParentStamp_ = ps;
    stampLocal_ = localStamp_;
    worldKnown_ = rotationKnown_ = false;
  }
  return stamp_;
}

glm::mat4 Transform::localMatrix() const {
  refreshLocal();
  return local_;
}

glm::mat4 Transform::worldMatrix() const {
  // Must come before worldKnown_ is read: it clears that flag when anything up the chain changed,
  // and it refreshes the local_ of each ancestor, which the loop below reads directly.
  stamp();
  if (!worldKnown_) {
    // Multiplied from the object outwards, as always, so a kept matrix is the one made afresh.
    glm::mat4 m = local_;
    for (const GameObject* p = owner_.parent_; p; p = p->parent_) m = p->transform.local_ * m;
    world_ = m;
    worldKnown_ = true;
  }
  return world_;
}

Vec3 Transform::position() const { return Vec3(worldMatrix()[3]); }

// Only localPosition is written. Under an unrotated parent at x = 10 with scale 2, world x = 14
// becomes local x = 2. The parent's matrix must be invertible, so none of its scales may be zero.
void Transform::setPosition(Vec3 world) {
  if (auto* p = parent())
    localPosition = Vec3(glm::inverse(p->worldMatrix()) * glm::vec4(world, 1));
  else
    localPosition = world;
}

// Composed from the quaternions rather than taken out of the world matrix, so scale in the chain
// does not disturb it.
Quat Transform::rotation() const {
  stamp();
  if (!rotationKnown_) {
    Quat q = localRotation;
    for (const GameObject* p = owner_.parent_; p; p = p->parent_) q = p->transform.localRotation * q;
    worldRotation_ = q;
    rotationKnown_ = true;
  }
  return worldRotation_;
}

void Transform::setRotation(Quat world) {
  if (auto* p = parent())
    localRotation = glm::inverse(p->rotation()) * world;
  else
    localRotation = world;
}

// Many angle triples describe one rotation, so these may differ from the ones last given to
// setLocalEulerAngles.
Vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation)); }

void Transform::setLocalEulerAngles(Vec3 d) { localRotation = Quat(glm::radians(d)); }

// Multiplying on the right turns about the object's own axes; normalizing keeps rounding errors
// from building up over repeated turns.
void Transform::Rotate(Vec3 d) { localRotation = glm::normalize(localRotation * Quat(glm::radians(d))); }

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale;
  for (const GameObject* p = owner_.parent_; p; p = p->parent_) s *= p->transform.localScale;
  return s;
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  const Vec3 f = target - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (glm::length(f) < 1e-6f) return;
  const Vec3 fwd = glm::normalize(f);
  Vec3 right = glm::cross(up, fwd);
  if (glm::length(right) < 1e-6f) right = glm::cross(Vec3(0, 0, 1), fwd);  // looking straight up or down
  right = glm::normalize(right);
  const Vec3 newUp = glm::cross(fwd, right);
  // The columns are where local X, Y and Z end up. With up = +Y and fwd = +Z, right is +X and the
  // result is no rotation.
  setRotation(glm::quat_cast(glm::mat3(right, newUp, fwd)));
}

Vec3 Transform::transformPoint(Vec3 local) const { return Vec3(worldMatrix() * glm::vec4(local, 1)); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(worldMatrix()) * glm::vec4(world, 1));
}

// --- GameObject --------------------------------------------------------------------------

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

bool GameObject::parked() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o->parked_) return true;
  return false;
}

void GameObject::SetActive(bool active) {
  // While parked, the request is only remembered; activeSelf_ stays put and the engine is not
  // told.
  if (parked_) {
    activeBeforePark_ = active;
    return;
  }
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  if (engine_) engine_->notifyActiveChanged(this, was);
}

void GameObject::SetParent(GameObject* p, bool worldPositionStays) {
  if (p == parent_) return;
  for (GameObject* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a cycle
  const bool was = activeInHierarchy();
  const bool wasParked = parked();
  // The world pose has to be read before the links change, because afterwards it would be derived
  // from the new parent.
  const glm::mat4 world = transform.worldMatrix();
  const Quat worldRot = transform.rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (engine_) {
    engine_->removeRoot(this);
  }
  parent_ = p;
  if (p)
    p->children_.push_back(this);
  else if (engine_)
    engine_->adoptRoot(this);
  // Local scale is left alone, so the world scale can change under a scaled parent.
  if (worldPositionStays) {
    transform.setPosition(Vec3(world[3]));
    transform.setRotation(worldRot);
  }
  if (engine_) {
    // The engine hears of the move last, when links and pose are final.
    engine_->notifyActiveChanged(this, was);
    if (parked() != wasParked) engine_->reconcileParked(this);
  }
}

// Takes the first live child with each name and never backtracks: with two children "a", "a/b" is
// looked for under the first only. An empty part, as in "" or "a/", matches only a child whose
// name is empty.
GameObject* GameObject::Find(const std::string& path) const {
  const GameObject* cur = this;
  std::size_t start = 0;
  while (cur && start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const GameObject* next = nullptr;
    for (auto* c : cur->children_)
      if (c->name == part && !c->destroyPending_) {
        next = c;
        break;
      }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur);
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner and type are set before registerComponent, so the engine receives a component that
  // already knows both.
  raw->gameObject_ = this;
  if (!raw->type_) raw->type_ = registry().find(typeid(*raw));
  components_.push_back(std::move(c));
  if (engine_) engine_->registerComponent(raw);
  return raw;
}

// --- Component ---------------------------------------------------------------------------

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  const bool was = enabled_;
  enabled_ = e;
  if (gameObject_ && gameObject_->engine_) gameObject_->engine_->notifyEnabledChanged(this, was);
}

// The sequence is built afresh by the type's factory on each call. An unknown name, or a component
// without a type, logs an error and starts nothing.
void Component::StartCoroutine(const std::string& name) {
  const SequenceInfo* s = type_ ? type_->sequence(name) : nullptr;
  if (!s) {
    log().error("no timed sequence '" + name + "' on " + (type_ ? type_->name : std::string("component")));
    return;
  }
  Engine::current().startSequence(this, name, s->make(*this));
}

void Component::StartCoroutine(const std::string& name, Sequence seq) {
  Engine::current().startSequence(this, name, std::move(seq));
}

// These calls go to the current engine, not the owner's engine_, and identify a sequence by
// component and name together.
void Component::StopCoroutine(const std::string& name) { Engine::current().stopSequence(this, name); }
bool Component::IsRunning(const std::string& name) const { return Engine::current().sequenceRunning(this, name); }
void Component::Invoke(const std::string& name, float delay) { Engine::current().invokeLater(this, name, delay); }

}  // namespace eng
