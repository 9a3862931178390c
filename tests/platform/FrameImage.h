// A finished frame of the headless render device read back as RGBA bytes, for pixel checks.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <array>
#include <memory>
#include <string>

#include "platform/render/RenderDevice.h"

namespace testsupport {

class FrameImage {
 public:
  /// Saves `device`'s last frame as the PNG `png` and reads it back; false with `error` set.
  bool load(eng::RenderDevice& device, const std::string& png, std::string& error) {
    if (!device.savePNG(png, error)) return false;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) {
      error = IMG_GetError();
      return false;
    }
    surface_.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
    SDL_FreeSurface(loaded);
    if (!surface_) error = SDL_GetError();
    return static_cast<bool>(surface_);
  }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  /// Red, green, blue and alpha at a pixel.
  std::array<int, 4> at(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  std::unique_ptr<SDL_Surface, Free> surface_;
};

}  // namespace testsupport
