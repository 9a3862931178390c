// The desktop window: sized to fit the display, vsync, and frames paced to the rate asked for.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/backend/SdlWindow.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

constexpr int kDefaultFrameRate = 60;  // for a scene that asks for "as fast as possible"

class DesktopWindow final : public SdlWindow {
 public:
  DesktopWindow(int w, int h) : SdlWindow(w, h) {}

  bool canFullscreen() const override { return true; }
  bool setFullscreen(bool on) override {
    if (SDL_SetWindowFullscreen(window(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    log().error(std::string("Could not change full screen: ") + SDL_GetError());
    return false;
  }
  bool fullscreen() const override {
    return (SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

  int run(FrameLoop& loop) override {
    if (!loop.start()) return 1;
    using clock = std::chrono::steady_clock;
    for (auto start = clock::now(); loop.frame(); start = clock::now()) {
      // Paced whatever the renderer: vsync may be missing, and a frame that changed nothing is
      // not even presented, so nothing else would hold the loop back.
      const int asked = loop.frameRate();
      const auto budget = std::chrono::duration<double>(1.0 / (asked > 0 ? asked : kDefaultFrameRate));
      const auto spent = clock::now() - start;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    return loop.finish();
  }
};

}  // namespace

std::unique_ptr<Backend> Backend::openWindow(const std::string& title, int w, int h, std::string& error) {
  if (!SdlWindow::startVideo(w, h, error)) return nullptr;
  auto window = std::make_unique<DesktopWindow>(w, h);
  // A tall portrait window can exceed a laptop screen; shrink it, keeping the game's shape.
  int winW = w, winH = h;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    const int room = usable.h - usable.h / 16;  // leave space for the title bar
    if (winH > room) {
      winH = std::max(1, room);
      winW = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * winH / h)));
    }
  }
  if (!window->open(title, winW, winH, true, error)) return nullptr;
  return window;
}

void Backend::stopped(int) {}

}  // namespace eng
