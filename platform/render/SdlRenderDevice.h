// The render device on a window that a backend has made (platform/backend).
#pragma once

#include <memory>
#include <string>

#include "platform/render/RenderDevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng {

/// Draws with `renderer` into `window`, whose picture is w x h logical pixels. The device takes
/// the renderer (it goes with the device), not the window, which must outlive it.
std::unique_ptr<RenderDevice> makeWindowDevice(SDL_Window* window, SDL_Renderer* renderer, int w, int h);

/// The SVG file `path` drawn on a new w x h surface, as sprites are (the caller frees it with
/// SDL_FreeSurface); null, with the reason in `error`, when it cannot be read or drawn.
SDL_Surface* svgSurface(const std::string& path, int w, int h, std::string& error);

}  // namespace eng
