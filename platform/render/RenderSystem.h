// Drawing a scene: world sprites, trails and particles through every camera, then the screen
// layers (the UI canvases).
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/System.h"
#include "platform/render/RenderDevice.h"

namespace eng {

/// Draws the current scene of `e` on `device` (between its beginFrame and endFrame).
void drawScene(Engine& e, RenderDevice& device);

/// A system that draws over everything else, fades included (adverts); drawScene calls the
/// first one installed last of all.
class OverlaySystem : public System {
 public:
  virtual void drawOverlay(Engine& e, RenderDevice& device) = 0;
};

/// Tells objects whose sprites and trails have all left the view of every camera
/// (OnBecameInvisible) or one of which has come into the view of one (OnBecameVisible), once, on
/// the frame it happens; needs no drawing.
class VisibilitySystem : public System {
 public:
  void lateUpdate(Engine& e) override;
};

}  // namespace eng
