// Drawing a scene: world sprites and particles through the main camera, then the UI canvases.
#pragma once

#include "platform/core/Engine.h"
#include "platform/render/RenderDevice.h"

namespace eng {

/// Registers the engine's own component types (cameras, sprites, particles, UI, 3D colliders).
void registerEngineComponents();
/// Draws the current scene of `e` on `device` (between its beginFrame and endFrame).
void drawScene(Engine& e, RenderDevice& device);
/// Tells objects whose sprite has left the view of every camera (OnBecameInvisible) or come
/// into the view of one (OnBecameVisible). An engine late system; needs no drawing.
void reportVisibility(Engine& e);
/// Where an object is in window pixels: its UI rectangle's centre, or its position under the
/// main camera (the origin when there is no camera).
Vec2 screenPositionOf(const GameObject* o);

}  // namespace eng
