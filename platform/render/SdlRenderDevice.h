// The render device on a window that a backend has made (platform/backend).
#pragma once

#include <memory>

#include "platform/render/RenderDevice.h"

struct SDL_Window;
struct SDL_Renderer;

namespace eng {

/// Draws with `renderer` into `window`, whose picture is w x h logical pixels. The device takes
/// the renderer (it goes with the device), not the window, which must outlive it.
std::unique_ptr<RenderDevice> makeWindowDevice(SDL_Window* window, SDL_Renderer* renderer, int w, int h);

}  // namespace eng
