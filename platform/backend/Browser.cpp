// The page's canvas in a browser: a picture in device pixels, and frames called by the page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/backend/SdlWindow.h"

namespace eng {

namespace {

EM_JS(void, tellPageGameEnded, (int rc, double frames, double medianMs), {
  if (Module.onGameEnd) Module.onGameEnd(rc, frames, medianMs);
});
// The frames run so far, so a script can wait on frames rather than on the clock.
EM_JS(void, tellPageFramesRun, (double frames), { Module.mimicatFrames = frames; });
// True once the page has asked the run to end (Module.mimicatEndRun()), as --frames would.
EM_JS(int, pageAsksToEnd, (), { return Module.mimicatEndAsked ? 1 : 0; });
// The page has no terminal: a game that stops before its first frame says so there too.
EM_JS(void, tellPageGameStopped, (int rc), {
  if (Module.onGameStopped) Module.onGameStopped(rc);
});

class PageCanvas final : public SdlWindow {
 public:
  PageCanvas(int w, int h) : SdlWindow(w, h) {}

  // The browser owns the loop and calls a frame per display refresh. Simulating an endless loop
  // leaves run() by a JavaScript throw that runs no destructors, so what the run made on the
  // heap lives on; its stack does not. When the run ends (its frames have run, or the page
  // asks), its outputs are written as on the desktop and the page hears of it, with the median
  // time a frame's work took.
  int run(FrameLoop& loop) override {
    loop_ = &loop;
    emscripten_set_main_loop_arg([](void* self) { static_cast<PageCanvas*>(self)->frame(); }, this, 0, 1);
    return 0;  // not reached
  }

 private:
  void frame() {
    const double start = emscripten_get_now();
    if (!pageAsksToEnd() && loop_->frame()) {
      frameMs_.push_back(emscripten_get_now() - start);
      tellPageFramesRun(static_cast<double>(frameMs_.size()));
      return;
    }
    emscripten_cancel_main_loop();
    const int rc = loop_->finish();
    double median = 0;
    if (!frameMs_.empty()) {
      std::nth_element(frameMs_.begin(), frameMs_.begin() + static_cast<long>(frameMs_.size() / 2), frameMs_.end());
      median = frameMs_[frameMs_.size() / 2];
    }
    tellPageGameEnded(rc, static_cast<double>(frameMs_.size()), median);
  }

  FrameLoop* loop_ = nullptr;
  std::vector<double> frameMs_;  // each frame's work, for the page's report
};

}  // namespace

std::unique_ptr<Backend> Backend::openWindow(const std::string& title, int w, int h, std::string& error,
                                             const WindowSetup&) {
  if (!SdlWindow::startVideo(w, h, error)) return nullptr;
  auto canvas = std::make_unique<PageCanvas>(w, h);
  // The page asks for the picture in device pixels, so it is sharp on dense screens; the
  // window, the canvas on the page, is measured in the page's pixels.
  const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
  const int winW = std::max(1, static_cast<int>(std::lround(w / ratio)));
  const int winH = std::max(1, static_cast<int>(std::lround(h / ratio)));
  // The page's loop already runs once per display refresh; asking SDL for vsync as well only
  // makes it complain that the loop does not exist yet.
  if (!canvas->open(title, winW, winH, false, error)) return nullptr;
  return canvas;
}

void Backend::stopped(int rc) { tellPageGameStopped(rc); }

void Backend::showStartFailure(const std::string&, const std::string&) {}

}  // namespace eng
