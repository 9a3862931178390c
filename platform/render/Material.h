// Materials: a colour and a texture offset that several renderers can share, so game code
// changes one value and every renderer using it follows.
#pragma once

#include "platform/core/Component.h"

namespace eng {

class Material : public Component {
 public:
  Color color;  // multiplies the renderer's own colour
  /// Shifts the texture across a sprite's quad, in texture sizes: +x moves the picture left, +y
  /// moves it down, and what leaves one edge comes back at the other (scrolling backgrounds).
  Vec2 mainTextureOffset{0, 0};

  /// The offset of a texture property by its name; "_MainTex" is the sprite's picture, the only
  /// texture a material has here, so other names change nothing.
  void SetTextureOffset(const std::string& property, Vec2 offset) {
    if (property == "_MainTex") mainTextureOffset = offset;
  }

  /// `c` times this material's colour.
  Color tint(Color c) const { return {c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a}; }

  static void describe(Describe<Material>& d) {
    d.field("color", &Material::color).field("mainTextureOffset", &Material::mainTextureOffset);
  }
};

}  // namespace eng
