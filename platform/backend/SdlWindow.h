// What the desktop window and the page's canvas share: an SDL window, the render device on it
// and its events.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/input/SdlInput.h"

struct SDL_Window;

namespace eng {

class SdlWindow : public Backend {
 public:
  /// Starts SDL's video for a picture of w x h logical pixels; false, with the reason in
  /// `error`, when the size is wrong or there is no display to show it on.
  static bool startVideo(int w, int h, std::string& error);

  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Opens the window, winW x winH screen units with its corner at `corner` (centred without
  /// one), and its renderer (with vsync when asked); after startVideo. False, with the reason in
  /// `error`, on failure.
  bool open(const std::string& title, int winW, int winH, bool vsync, std::string& error,
            std::optional<std::array<int, 2>> corner = std::nullopt);

  RenderDevice& device() override { return *device_; }
  void pollEvents(std::vector<InputEvent>& out) override;
  bool touchScreen() const override;

 protected:
  SDL_Window* window() const { return window_; }
  /// A backend's own events (its keys, its calls), taken before they are the game's input;
  /// true when `e` is used up.
  virtual bool takeEvent(const SDL_Event& e) {
    (void)e;
    return false;
  }
  /// Handles `e` outside a frame: what it means to the game waits for the next pollEvents.
  void collect(const SDL_Event& e);
  /// The window has been closed, and the next pollEvents says so.
  bool quitAsked() const { return quit_; }
  /// For a picture of w x h logical pixels; video must have started (it stops with the window).
  /// With `recompose`, a window that changes shape gets its picture composed again at its new
  /// size in pixels (the page's canvas on a phone turned round); else the picture is scaled.
  SdlWindow(int w, int h, bool recompose = false)
      : input_({static_cast<float>(w), static_cast<float>(h)}), width_(w), height_(h), recompose_(recompose) {}

 private:
  /// What `e` means: the game's input into `out`, the window's own business done here.
  void handle(const SDL_Event& e, std::vector<InputEvent>& out);
  void composeForNewShape();

  SdlInput input_;
  std::vector<InputEvent> waiting_;  // collected outside a frame
  bool quit_ = false;
  int width_, height_;
  bool recompose_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<RenderDevice> device_;  // before the window goes
};

}  // namespace eng
