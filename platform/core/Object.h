// Base of everything the scene owns, and the weak handle that reads as none once it is destroyed.
#pragma once

#include <memory>

namespace eng {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  /// False once the engine has destroyed this object (at the end of the frame it was destroyed in).
  bool alive() const { return alive_ != nullptr; }

 protected:
  void markDestroyed() { alive_.reset(); }

 private:
  template <class T>
  friend class Weak;
  std::shared_ptr<char> alive_ = std::make_shared<char>('\0');
};

/// A reference to an object or component that never dangles: get() is null once the target is
/// destroyed. Copy freely; it owns nothing.
template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(std::nullptr_t) {}
  Weak(T* target) : ptr_(target) {
    if (target) token_ = static_cast<const Object*>(target)->alive_;
  }
  template <class U>
  Weak(const Weak<U>& other) : Weak(static_cast<T*>(other.get())) {}

  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Weak& o) const { return get() == o.get(); }

 private:
  std::weak_ptr<char> token_;
  T* ptr_ = nullptr;
};

}  // namespace eng
