// Fuzz target: any bytes as a scene file must load or be refused with a SceneError, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/GameComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    app::registerGameComponents();
    return true;
  }();
  (void)registered;
  eng::log().clear();
  eng::Engine engine;
  try {
    engine.loadSceneFromText("Fuzz", std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    for (int i = 0; i < 3; ++i) engine.frame(1.f / 60.f);
  } catch (const eng::SceneError&) {
  }
  return 0;
}
