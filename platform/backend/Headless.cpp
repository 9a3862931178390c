// No window: the picture drawn in memory, no input of its own, frames back to back.
#include "platform/backend/Backend.h"

namespace eng {

namespace {

class Headless final : public Backend {
 public:
  explicit Headless(std::unique_ptr<RenderDevice> device) : device_(std::move(device)) {}
  RenderDevice& device() override { return *device_; }
  void pollEvents(std::vector<InputEvent>&) override {}
  int run(FrameLoop& loop) override {
    if (!loop.start()) return 1;
    while (loop.frame()) {
    }
    return loop.finish();
  }

 private:
  std::unique_ptr<RenderDevice> device_;
};

}  // namespace

std::unique_ptr<Backend> Backend::headless(int w, int h, std::string& error) {
  auto device = RenderDevice::createHeadless(w, h, error);
  if (!device) return nullptr;
  return std::make_unique<Headless>(std::move(device));
}

}  // namespace eng
