// The drawing API of what draws itself in window pixels (the UI's controls, through their
// canvas): sprites by name, lines of text and flat colour, onto the frame being drawn; and the
// screen layers the scene's drawing calls on.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/RenderDevice.h"

namespace eng {

class Engine;

/// A raster side for a size of `v` pixels: whole, 1 to 4096.
inline int rasterSide(float v) { return std::clamp(static_cast<int>(std::lround(v)), 1, 4096); }

class Painter {
 public:
  Painter(const Engine& e, RenderDevice& d) : engine_(e), device_(d) {}

  /// The window's size in pixels.
  Vec2 screen() const;
  /// The sprite file `name` (under the sprites folder) rastered at w x h pixels (each a
  /// rasterSide); null when it cannot be drawn, which is said once.
  const Texture* sprite(const std::string& name, float w, float h);
  /// Text laid out by i18n::fitText in `face`, its lines about the middle of `box`, each aligned
  /// in it (0 left, 1 centred, 2 right), tinted.
  void text(const i18n::TextFit& fit, bool bold, i18n::Face face, const Rect& box, int align, Color tint);
  /// The part `uv` (in texture sizes) of `tex` over the upright rectangle `r`, tinted; with
  /// `tex` null a flat rectangle of the tint.
  void draw(const Rect& r, const Texture* tex, Color tint, const Rect& uv = {0, 0, 1, 1});
  /// For shapes the calls above do not draw.
  RenderDevice& device() { return device_; }

 private:
  const Engine& engine_;
  RenderDevice& device_;
};

/// What draws in window pixels over the world, after its sprites and before those held over it
/// (a UI canvas): each draws itself, in order of layerOrder() and then of creation, so the
/// renderer knows no kind of layer or control.
class ScreenLayer : public Component {
 public:
  virtual int layerOrder() const = 0;
  virtual void drawLayer(Painter& p) const = 0;
};

}  // namespace eng
