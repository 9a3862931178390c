// An SDL window with its renderer, the render device on it, and its events.
#include "platform/backend/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/render/SdlRenderDevice.h"

namespace eng {

namespace {

std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown error";
}

void fail(std::string& error, const std::string& what) {
  error = what + ": " + sdlError();
  log().error(error);
}

/// The name of the OpenGL implementation behind `renderer` when it rasterises in software
/// (Mesa's llvmpipe, softpipe or swrast); empty for hardware and for renderers without OpenGL.
std::string softwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0) return {};
  // The renderer's context is current once it is made; GL_RENDERER names the implementation.
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
  if (!name) return {};
  std::string gl(reinterpret_cast<const char*>(name));
  std::string lower = gl;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(soft) != std::string::npos) return gl;
  return {};
}

/// Whether the SDL_VIDEODRIVER list (comma-separated, as SDL reads it) names `driver`.
bool driverAskedFor(const char* driver) {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!hint) return false;
  const std::string list = hint;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (SDL_strcasecmp(list.substr(start, comma - start).c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool SdlWindow::startVideo(int w, int h, std::string& error) {
  if (!RenderDevice::sizeOk(w, h, error)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    fail(error, "Could not start video");
    return false;
  }
  // Gamepads are a bonus: without them the game plays on by touch, mouse and keys.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log().info(std::string("No gamepads: ") + SDL_GetError());
  // Without a display SDL falls back to a driver that draws nowhere, and the window would run
  // unseen for ever; that is only wanted when someone names that driver.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !driverAskedFor(driver)) {
    error = std::string("No display for a window: video fell back to SDL's '") + driver +
            "' driver, which shows nothing; set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=" + driver +
            " to run the window without one";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  return true;
}

bool SdlWindow::open(const std::string& title, int winW, int winH, bool vsync, std::string& error,
                     std::optional<std::array<int, 2>> corner) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  const int x = corner ? (*corner)[0] : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = corner ? (*corner)[1] : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  window_ = SDL_CreateWindow(title.c_str(), x, y, winW, winH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    fail(error, "Could not open a window");
    return false;
  }
  const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // The software renderer shows its frames through the window's framebuffer, which SDL would
  // otherwise hand to OpenGL as a texture: a software rasteriser's work, every frame, for a copy.
  auto software = [&] {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  };
  if (const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER); named && SDL_strcasecmp(named, "software") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
  // OpenGL on a software rasteriser (a virtual display, a machine without a graphics driver)
  // costs several times SDL's own software renderer; real hardware keeps the accelerated one.
  // A renderer named from outside (SDL_RENDER_DRIVER) is left as it is.
  if (const std::string gl = renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? softwareGl(renderer) : std::string();
      !gl.empty()) {
    if (SDL_Renderer* soft = [&] {
          SDL_DestroyRenderer(renderer);
          return software();
        }()) {
      log().info("OpenGL here is a software rasteriser (" + gl + "); drawing with the software renderer");
      renderer = soft;
    } else {
      renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
    }
  }
  if (!renderer) {
    log().info("No hardware renderer (" + sdlError() + "); drawing in software");
    renderer = software();
  }
  if (!renderer || SDL_RenderSetLogicalSize(renderer, width_, height_) != 0) {
    fail(error, "Could not create a renderer");
    if (renderer) SDL_DestroyRenderer(renderer);
    return false;
  }
  device_ = makeWindowDevice(window_, renderer, width_, height_);
  return true;
}

SdlWindow::~SdlWindow() {
  device_.reset();
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindow::touchScreen() const { return SDL_GetNumTouchDevices() > 0; }

void SdlWindow::composeForNewShape() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &w, &h) != 0 || (w == width_ && h == height_)) return;
  std::string why;
  if (!device_->resizePicture(w, h, why)) {
    log().error(why);
    return;
  }
  width_ = w;
  height_ = h;
  input_.setLogical({static_cast<float>(w), static_cast<float>(h)});
}

void SdlWindow::handle(const SDL_Event& e, std::vector<InputEvent>& out) {
  if (takeEvent(e) || input_.translate(e, out)) return;
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && recompose_) composeForNewShape();
      device_->pictureLost();  // shown, uncovered, resized: what is on screen may be gone
      break;
    case SDL_RENDER_TARGETS_RESET:
      device_->pictureLost();
      break;
    case SDL_RENDER_DEVICE_RESET:
      device_->texturesLost();
      break;
    default:
      break;
  }
}

void SdlWindow::collect(const SDL_Event& e) {
  const std::size_t before = waiting_.size();
  handle(e, waiting_);
  // A pointer moving over a window that is away for hours needs only its last place kept.
  const auto moved = [&](std::size_t i) { return waiting_[i].kind == InputEvent::Kind::PointerMove; };
  if (before > 0 && waiting_.size() == before + 1 && moved(before - 1) && moved(before)) {
    waiting_[before - 1] = waiting_[before];
    waiting_.pop_back();
  }
}

void SdlWindow::pollEvents(std::vector<InputEvent>& out) {
  out.insert(out.end(), waiting_.begin(), waiting_.end());
  waiting_.clear();
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, out);
  if (quit_) out.push_back({InputEvent::Kind::Quit, 0, 0, {}});
  quit_ = false;
}

}  // namespace eng
