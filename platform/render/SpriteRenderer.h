// World-space sprites: an SVG drawn on a quad of the object's transform.
#pragma once

#include "platform/core/AssetPath.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace eng {

class SpriteRenderer : public Component {
 public:
  std::string sprite;  // path under assets/sprites
  Color color;
  Vec2 size{1, 1};  // world units
  Vec2 pivot{0.5f, 0.5f};  // the point of the quad at the object's position: (0, 0) bottom left, (1, 1) top right
  int sortingOrder = 0;
  bool flipX = false;
  bool overUi = false;  // drawn after every canvas: a thing held in the hand stays above the UI
  Weak<Material> material;  // its colour tints the sprite, its offset scrolls the picture

  /// Whether some camera saw it at the last visibility check.
  bool isVisible = false;
  bool visibilityKnown = false;
  /// The raster size last drawn at; small changes of size keep it (breathing, tweens).
  Vec2 rasterSize{0, 0};

  static void describe(Describe<SpriteRenderer>& d) {
    d.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("size", &SpriteRenderer::size)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("pivot", &SpriteRenderer::pivot)
        .field("flipX", &SpriteRenderer::flipX)
        .field("overUi", &SpriteRenderer::overUi)
        .field("material", &SpriteRenderer::material);
  }
  void validate(const ReadContext& ctx) const override { checkAssetField(ctx, "sprite", "sprites", sprite); }

  /// The quad's corners in the object's space: top left, top right, bottom right, bottom left.
  void localCorners(Vec3 out[4]) const {
    const float l = -pivot.x * size.x, r = (1 - pivot.x) * size.x;
    const float b = -pivot.y * size.y, t = (1 - pivot.y) * size.y;
    out[0] = {l, t, 0}, out[1] = {r, t, 0}, out[2] = {r, b, 0}, out[3] = {l, b, 0};
  }
};

}  // namespace eng
