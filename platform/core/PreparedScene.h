// A scene file checked and built, waiting to be loaded (Engine::prepareScene, loadPrepared).
#pragma once

#include <memory>
#include <string>

namespace eng {

struct BuiltScene;

struct PreparedScene {
  std::string name;
  std::shared_ptr<BuiltScene> built;
};

}  // namespace eng
