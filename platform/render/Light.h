// Lights: a point of light with a colour, an intensity and a reach. The game is drawn flat, so a
// light is a soft glow added onto what lies below it; switching the component off puts it out.
#pragma once

#include "platform/core/AssetPath.h"
#include "platform/core/Component.h"

namespace eng {

class Light : public Component {
 public:
  Color color{1, 0.9f, 0.7f, 1};
  /// 1 draws the glow at full strength; 0 draws nothing. Above 1 the glow also reaches further.
  float intensity = 1;
  float range = 3;                        // radius of the glow in world units at intensity 1
  std::string sprite = "light_glow.svg";  // the glow's falloff, white on transparent
  int sortingOrder = 3;

  static void describe(Describe<Light>& d) {
    d.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("sprite", &Light::sprite)
        .field("sortingOrder", &Light::sortingOrder);
  }
  void validate(const ReadContext& ctx) const override {
    if (!(range >= 0)) ctx.fail("field 'range' must be 0 or more");
    checkAssetField(ctx, "sprite", "sprites", sprite);
  }

  /// The glow's radius in world units and its strength (0..1) for the current intensity.
  float glowRadius() const { return range * (intensity > 1 ? 1 + 0.25f * (intensity - 1) : 1.f); }
  float glowStrength() const { return intensity > 0 ? (intensity < 1 ? intensity : 1.f) : 0.f; }
};

}  // namespace eng
