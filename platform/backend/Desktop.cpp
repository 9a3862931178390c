// The desktop window: where the player left it, vsync, frames paced to the rate asked for, held
// still while it is away, full screen on F11 and Alt+Enter, and brought forward when asked.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/backend/Placement.h"
#include "platform/backend/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/input/WindowActivity.h"
#include "platform/render/SdlRenderDevice.h"

namespace eng {

namespace {

constexpr int kDefaultFrameRate = 60;  // for a scene that asks for "as fast as possible"
constexpr int kIconSide = 64;          // what window lists and title bars draw, scaled
// A held window wakes for its events; this only bounds a wait whose wake-up went astray.
constexpr int kHeldWaitMs = 1000;

bool fullscreenKey(const SDL_KeyboardEvent& k) {
  const SDL_Keycode sym = k.keysym.sym;
  return sym == SDLK_F11 ||
         ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT));
}

/// Whether what the window shows may have gone with `e`.
bool losesPicture(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET ||
         e.type == SDL_RENDER_DEVICE_RESET;
}

std::vector<ScreenRect> usableDisplays() {
  std::vector<ScreenRect> out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
      out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

class DesktopWindow final : public SdlWindow {
 public:
  DesktopWindow(int w, int h) : SdlWindow(w, h), raiseEvent_(SDL_RegisterEvents(1)) {}

  bool canFullscreen() const override { return true; }
  bool setFullscreen(bool on) override {
    if (SDL_SetWindowFullscreen(window(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    log().error(std::string("Could not change full screen: ") + SDL_GetError());
    return false;
  }
  bool fullscreen() const override {
    return (SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

  std::optional<WindowState> windowState() const override {
    WindowState s;
    const Uint32 flags = SDL_GetWindowFlags(window());
    s.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    s.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    SDL_GetWindowPosition(window(), &s.rect.x, &s.rect.y);
    SDL_GetWindowSize(window(), &s.rect.w, &s.rect.h);
    return s;
  }

  void requestRaise() override {
    if (raiseEvent_ == static_cast<Uint32>(-1)) return;
    SDL_Event e{};
    e.type = raiseEvent_;
    SDL_PushEvent(&e);
  }

  void maximize() { SDL_MaximizeWindow(window()); }
  /// Where the window was asked to open. A window manager may put its frame, not the window,
  /// there (the window would creep down by its title bar each run), so the first move it
  /// reports is set right; after that the window is the player's to move.
  void openAt(int x, int y) { asked_ = std::array<int, 2>{x, y}; }

  void setIcon(const std::string& svg) {
    std::string why;
    SDL_Surface* icon = svgSurface(svg, kIconSide, kIconSide, why);
    if (!icon) {
      log().warning("The window has no icon: " + why);
      return;
    }
    SDL_SetWindowIcon(window(), icon);
    SDL_FreeSurface(icon);
  }

  int run(FrameLoop& loop) override {
    if (!loop.start()) return 1;
    using clock = std::chrono::steady_clock;
    for (auto start = clock::now(); loop.frame(); start = clock::now()) {
      if (activity_.held() && !quitAsked()) {
        holdWhileAway(loop);
        continue;
      }
      // Paced whatever the renderer: vsync may be missing, and a frame that changed nothing is
      // not even presented, so nothing else would hold the loop back.
      const int asked = loop.frameRate();
      const auto budget =
          std::chrono::duration<double>(1.0 / (asked > 0 ? asked : kDefaultFrameRate));
      const auto spent = clock::now() - start;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    return loop.finish();
  }

 private:
  bool takeEvent(const SDL_Event& e) override {
    if (e.type == raiseEvent_) {
      comeForward();
      return true;
    }
    if (e.type == SDL_WINDOWEVENT) {
      activity_.onEvent(e);
      if (e.window.event == SDL_WINDOWEVENT_MOVED) settle(e.window.data1, e.window.data2);
      return false;  // the window's picture is still looked after
    }
    if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && fullscreenKey(e.key)) {
      if (e.type == SDL_KEYDOWN && !e.key.repeat) setFullscreen(!fullscreen());
      return true;  // not the game's key: Alt+Enter is no "Go on"
    }
    return false;
  }

  /// No frames while the window is away: the loop sleeps on the window's events, so it costs
  /// next to nothing, and draws its picture again only when the window was uncovered.
  void holdWhileAway(FrameLoop& loop) {
    loop.hold(true);
    while (activity_.held() && !quitAsked()) {
      SDL_Event e;
      if (!SDL_WaitEventTimeout(&e, kHeldWaitMs)) continue;
      bool lost = false;
      do {
        lost = lost || losesPicture(e);
        collect(e);
      } while (activity_.held() && !quitAsked() && SDL_PollEvent(&e));
      if (lost && activity_.held() && !activity_.minimized() && !quitAsked()) loop.redraw();
    }
    loop.hold(false);
  }

  void settle(int x, int y) {
    if (!asked_) return;
    const std::array<int, 2> at = *asked_;
    asked_.reset();
    const Uint32 away = SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED;
    if ((x != at[0] || y != at[1]) && !(SDL_GetWindowFlags(window()) & away))
      SDL_SetWindowPosition(window(), at[0], at[1]);
  }

  void comeForward() {
    log().info(
        "Another copy of the game was started on this data folder: this window comes forward");
    if (SDL_GetWindowFlags(window()) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window());
    SDL_RaiseWindow(window());
  }

  Uint32 raiseEvent_;
  WindowActivity activity_;
  std::optional<std::array<int, 2>> asked_;
};

}  // namespace

std::unique_ptr<Backend> Backend::openWindow(const std::string& title, int w, int h,
                                             std::string& error, const WindowSetup& setup) {
  if (!SdlWindow::startVideo(w, h, error)) return nullptr;
  auto window = std::make_unique<DesktopWindow>(w, h);
  // A tall portrait window can exceed a laptop screen: it is made to fit, keeping its shape, as
  // a stored one is kept on a display that still exists.
  const std::vector<ScreenRect> displays = usableDisplays();
  std::optional<std::array<int, 2>> corner;
  int winW = w, winH = h;
  if (!displays.empty()) {
    const ScreenRect at = placeWindow(setup.last.place, w, h, displays);
    winW = at.w;
    winH = at.h;
    if (setup.last.place) corner = std::array<int, 2>{at.x, at.y};
  }
  if (!window->open(title, winW, winH, true, error, corner)) return nullptr;
  if (corner) window->openAt((*corner)[0], (*corner)[1]);
  if (!setup.iconSvg.empty()) window->setIcon(setup.iconSvg);
  if (setup.last.maximized) window->maximize();
  if (setup.last.fullscreen) window->setFullscreen(true);
  return window;
}

void Backend::stopped(int) {}

void Backend::showStartFailure(const std::string& title, const std::string& text) {
  // Without a display there is nobody to show it to; the terminal has had the reason already.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) != 0)
    log().info(std::string("No message box: ") + SDL_GetError());
}

}  // namespace eng
