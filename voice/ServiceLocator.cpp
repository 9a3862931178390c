// The service registry's lifetime and its passes over the services.
#include "voice/ServiceLocator.h"

namespace Brackwell::Plugins::Core {

std::unique_ptr<ServiceLocator> ServiceLocator::_Instance;

ServiceLocator& ServiceLocator::Instance() {
  if (!_Instance) _Instance = std::make_unique<ServiceLocator>();
  return *_Instance;
}

void ServiceLocator::InitServices() {
  ServiceLocator& self = Instance();
  // By index: a service's Init may look others up, never register, but stay safe if it does.
  for (std::size_t i = 0; i < self.services_.size(); ++i) self.services_[i].service->Init();
}

void ServiceLocator::Update() {
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].service->Update();
}

void ServiceLocator::Dispose() {
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].service->Dispose();
  // The registry goes last: once _Instance lets go, this object no longer exists.
  if (_Instance.get() == this) std::unique_ptr<ServiceLocator> dropped = std::move(_Instance);
}

void ServiceLocator::Reset() { _Instance.reset(); }

}  // namespace Brackwell::Plugins::Core
