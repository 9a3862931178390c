// The service registry: lookup and registration errors, the passes in registration order, disposal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "voice/ServiceLocator.h"
#include "voice/VoiceDetectionManager.h"

using namespace Brackwell::Plugins;
using Core::ServiceLocator;

namespace {

// Two small services write their calls into this log, so the order of each pass over the registry
// can be compared as a plain list of strings. The registry belongs to the fixture's engine and
// starts afresh with each test, but the log is a global and lasts until the fixture's SetUp clears
// it. Registry errors are compared by their full text.
std::vector<std::string> g_calls;

class IFirst {
 public:
  static constexpr std::string_view FullName = "Tests.IFirst";
  virtual ~IFirst() = default;
};
class ISecond {
 public:
  static constexpr std::string_view FullName = "Tests.ISecond";
  virtual ~ISecond() = default;
};

class Logged : public Core::IService {
 public:
  explicit Logged(std::string n) : name(std::move(n)) {}
  void Init() override { g_calls.push_back(name + ".Init"); }
  void Update() override { g_calls.push_back(name + ".Update"); }
  void Dispose() override { g_calls.push_back(name + ".Dispose"); }
  std::string name;
};
struct First : IFirst, Logged {
  First() : Logged("first") {}
};
struct Second : ISecond, Logged {
  Second() : Logged("second") {}
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  eng::Engine engine;  // its registry starts empty
};

// Only std::runtime_error is turned into text; an exception of another type passes through and
// fails the test. A normal return gives a marker that matches no registry message, so a missing
// error shows up in the comparison.
std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST_F(RegistryTest, LookupAndDuplicateErrorsNameTheInterface) {
  EXPECT_EQ(errorOf([] { ServiceLocator::Get<SpeechRepeater::IVoiceDetectionManager>(); }),
            "Brackwell.Plugins.SpeechRepeater.IVoiceDetectionManager not implemented!");
  ServiceLocator::Register<IFirst>(std::make_unique<First>());
  EXPECT_EQ(errorOf([] { ServiceLocator::Register<IFirst>(std::make_unique<First>()); }), "Tests.IFirst already registered!");
  EXPECT_EQ(ServiceLocator::Instance().size(), 1u) << "the refused service is not added";
  EXPECT_EQ(errorOf([] { ServiceLocator::Get<ISecond>(); }), "Tests.ISecond not implemented!");
}

TEST_F(RegistryTest, PassesRunInRegistrationOrderAndDisposeDropsTheRegistry) {
  // ISecond goes in before IFirst on purpose: a registry that walked its services by name would
  // put "Tests.IFirst" ahead and fail the order check below.
  auto& second = ServiceLocator::Register<ISecond>(std::make_unique<Second>());
  ServiceLocator::Register<IFirst>(std::make_unique<First>());
  EXPECT_EQ(&ServiceLocator::Get<ISecond>(), static_cast<ISecond*>(&second));
  ServiceLocator::InitServices();
  ServiceLocator::Instance().Update();
  ServiceLocator::Instance().Dispose();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"second.Init", "first.Init", "second.Update", "first.Update",
                                               "second.Dispose", "first.Dispose"}));
  EXPECT_EQ(ServiceLocator::Instance().size(), 0u);
  // Had the old entry for IFirst outlived Dispose, this would throw "already registered".
  EXPECT_NO_THROW(ServiceLocator::Register<IFirst>(std::make_unique<First>())) << "a fresh registry";
}
