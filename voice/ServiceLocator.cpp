// The service registry's lifetime and its passes over the services.
#include "voice/ServiceLocator.h"

#include "platform/core/Engine.h"

namespace Brackwell::Plugins::Core {

namespace {
// Where the engine keeps its registry; empty until first used and after a Dispose.
struct Slot : eng::Service {
  std::unique_ptr<ServiceLocator> _Instance;
};
std::unique_ptr<ServiceLocator>& slot() { return eng::engine().service<Slot>()._Instance; }
}  // namespace

ServiceLocator& ServiceLocator::Instance() {
  auto& instance = slot();
  if (!instance) instance = std::make_unique<ServiceLocator>();
  return *instance;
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
  // The registry goes last: once its slot lets go, this object no longer exists.
  auto& instance = slot();
  if (instance.get() == this) std::unique_ptr<ServiceLocator> dropped = std::move(instance);
}

}  // namespace Brackwell::Plugins::Core
