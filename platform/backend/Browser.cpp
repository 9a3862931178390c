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
// A phone's page, or a desktop's with a touch screen.
EM_JS(int, pageHasTouch, (), { return (navigator.maxTouchPoints || 0) > 0 || 'ontouchstart' in window ? 1 : 0; });
// The page has no terminal: a game that stops before its first frame says so there too.
EM_JS(void, tellPageGameStopped, (int rc), {
  if (Module.onGameStopped) Module.onGameStopped(rc);
});

class PageCanvas final : public SdlWindow {
 public:
  // A phone turned round reshapes the canvas; the picture is composed again for the new shape,
  // with its bands where that shape puts them, rather than the old one scaled into it.
  PageCanvas(int w, int h) : SdlWindow(w, h, true) {}
  bool touchScreen() const override { return pageHasTouch() != 0; }

  // The browser owns the loop and calls a frame per display refresh, after run() has returned
  // (no simulated endless loop: leaving by a throw would unwind the callers' destructors under
  // native wasm exceptions). When the run ends (its frames have run, or the page asks), its
  // outputs are written as on the desktop and the page hears of it, with the median time a
  // frame's work took.
  int run(FrameLoop& loop) override {
    loop_ = &loop;
    running = this;
    emscripten_set_main_loop_arg([](void* self) { static_cast<PageCanvas*>(self)->frame(); }, this, 0, 0);
    return kRunsOn;
  }

  /// The canvas whose loop runs, for the page's own calls.
  static PageCanvas* running;
  bool store() { return loop_->store(); }

 private:
  void frame() {
    // The page stays responsive through the start: the set-up ran in the task that began the
    // loop, the first scene loads in the loop's first call, its first picture is drawn in the
    // calls after that until every raster it needs is made, and the first frame runs next.
    if (!started_) {
      started_ = true;
      if (loop_->start()) {
        // The first picture is made in slices, in tasks that follow one another without
        // waiting for the display, while the loading screen shows.
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        return;
      }
      emscripten_cancel_main_loop();
      running = nullptr;
      tellPageGameStopped(1);
      return;
    }
    if (!warmed_) {
      warmed_ = loop_->warm(kWarmSliceMs);
      if (warmed_) emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
      return;
    }
    const double start = emscripten_get_now();
    if (!pageAsksToEnd() && loop_->frame()) {
      frameMs_.push_back(emscripten_get_now() - start);
      tellPageFramesRun(static_cast<double>(frameMs_.size()));
      return;
    }
    emscripten_cancel_main_loop();
    running = nullptr;
    const int rc = loop_->finish();
    double median = 0;
    if (!frameMs_.empty()) {
      std::nth_element(frameMs_.begin(), frameMs_.begin() + static_cast<long>(frameMs_.size() / 2), frameMs_.end());
      median = frameMs_[frameMs_.size() / 2];
    }
    tellPageGameEnded(rc, static_cast<double>(frameMs_.size()), median);
  }

  // A slice short enough that a phone four times slower still keeps a task under 50 ms.
  static constexpr double kWarmSliceMs = 8;

  FrameLoop* loop_ = nullptr;
  bool started_ = false;
  bool warmed_ = false;
  std::vector<double> frameMs_;  // each frame's work, for the page's report
};

PageCanvas* PageCanvas::running = nullptr;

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

/// The page is being hidden (another tab, a locked phone): what the game holds is stored now,
/// before the browser may end the page unasked. 1 when it is.
extern "C" EMSCRIPTEN_KEEPALIVE int mimicat_store() {
  return eng::PageCanvas::running && eng::PageCanvas::running->store() ? 1 : 0;
}
