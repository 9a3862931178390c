// Drawing a scene: world sprites, trails and particles through every camera, then the UI canvases.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/System.h"
#include "platform/render/RenderDevice.h"

namespace eng {

/// Draws the current scene of `e` on `device` (between its beginFrame and endFrame).
void drawScene(Engine& e, RenderDevice& device);

/// Tells objects whose sprites and trails have all left the view of every camera
/// (OnBecameInvisible) or one of which has come into the view of one (OnBecameVisible), once, on
/// the frame it happens; needs no drawing.
class VisibilitySystem : public System {
 public:
  void lateUpdate(Engine& e) override;
};

}  // namespace eng
