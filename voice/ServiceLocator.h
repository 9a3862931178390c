// The service registry: one service per interface type, initialised, updated and disposed in
// the order they were registered.
#pragma once

#include <concepts>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace Brackwell::Plugins::Core {

/// A service of the registry.
class IService {
 public:
  virtual ~IService() = default;
  /// Called once, after every service is registered.
  virtual void Init() = 0;
  /// Called once per frame.
  virtual void Update() = 0;
  /// Called when the registry is dropped.
  virtual void Dispose() = 0;
};

/// An interface a service is registered under: it names itself for error messages.
template <class T>
concept ServiceInterface = requires {
  { T::FullName } -> std::convertible_to<std::string_view>;
};

class ServiceLocator {
 public:
  ServiceLocator() = default;
  ServiceLocator(const ServiceLocator&) = delete;
  ServiceLocator& operator=(const ServiceLocator&) = delete;
  ~ServiceLocator() = default;

  /// The registry, made empty on first use and again after a Dispose (one for the engine).
  static ServiceLocator& Instance();

  /// Adds `service` under interface T and owns it; throws std::runtime_error when T already has
  /// a service (or `service` is null). Returns the service.
  template <ServiceInterface T, class S>
    requires std::derived_from<S, T> && std::derived_from<S, IService>
  static S& Register(std::unique_ptr<S> service) {
    if (!service) throw std::runtime_error(std::string(T::FullName) + ": cannot register no service");
    ServiceLocator& self = Instance();
    if (self.find(typeid(T))) throw std::runtime_error(std::string(T::FullName) + " already registered!");
    S& ref = *service;
    T* asInterface = &ref;
    self.services_.push_back({std::type_index(typeid(T)), asInterface, std::move(service)});
    return ref;
  }

  /// The service registered under T; throws std::runtime_error("<T's full name> not implemented!")
  /// when there is none.
  template <ServiceInterface T>
  static T& Get() {
    const Entry* e = Instance().find(typeid(T));
    if (!e) throw std::runtime_error(std::string(T::FullName) + " not implemented!");
    return *static_cast<T*>(e->asInterface);
  }

  /// Init of every service, in registration order.
  static void InitServices();
  /// Update of every service, in registration order.
  void Update();
  /// Dispose of every service, in registration order, then drops the registry: `this` is gone
  /// when it returns.
  void Dispose();

  /// How many services are registered.
  std::size_t size() const { return services_.size(); }

 private:
  struct Entry {
    std::type_index type;
    void* asInterface;  // the service seen as its interface type, which Get casts back to
    std::unique_ptr<IService> service;
  };
  const Entry* find(const std::type_index& t) const {
    for (const auto& e : services_)
      if (e.type == t) return &e;
    return nullptr;
  }

  std::vector<Entry> services_;  // in registration order, never shrunk
};

}  // namespace Brackwell::Plugins::Core
