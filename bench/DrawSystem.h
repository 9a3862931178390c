// A system that draws the scene on a given device every frame, for benchmarks that time the
// picture as a window would make it.
#pragma once

#include "platform/core/System.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"

namespace benchsupport {

class Draw : public eng::System {
 public:
  explicit Draw(eng::RenderDevice& d) : device_(d) {}
  void render(eng::Engine& e) override {
    eng::drawScene(e, device_);
    device_.endFrame();
  }

 private:
  eng::RenderDevice& device_;
};

}  // namespace benchsupport
