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
  int sortingOrder = 0;
  bool flipX = false;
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
        .field("flipX", &SpriteRenderer::flipX)
        .field("material", &SpriteRenderer::material);
  }
  void validate(const ReadContext& ctx) const override { checkAssetField(ctx, "sprite", "sprites", sprite); }
};

}  // namespace eng
