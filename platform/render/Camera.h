// Cameras: projection, viewport, and conversions between world and window pixels.
#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace eng {

/// Looks along its local +Z with +Y up. Window pixels have their origin at the top left.
class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;  // half the view's height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Rect rect{0, 0, 1, 1};  // viewport, normalised, origin bottom left
  Vec2 keepShape{0, 0};   // when set (width : height), the viewport is the picture of that shape centred in rect
  Color backgroundColor{0.2f, 0.2f, 0.25f, 1};  // fills its viewport before it draws
  float depth = 0;                              // cameras draw from the lowest depth up
  /// The window outside every camera's viewport (letter-boxing); the main camera's is used.
  Color letterboxColor{0, 0, 0, 1};

  static void describe(Describe<Camera>& d);

  /// The camera tagged "MainCamera", else the first active camera; null if none.
  static Camera* main();
  /// The active cameras in drawing order: by depth, then creation order.
  static std::vector<Camera*> allActive();

  /// The camera's matrices and viewport as they stand, to map many points to window pixels
  /// without working those out again for each one (WorldToScreenPoint maps through one).
  struct ScreenMapping {
    glm::mat4 view, projection;
    Rect viewport;
    /// Window pixels (x, y) and the depth in front of the camera (z).
    Vec3 operator()(Vec3 world) const;
  };

  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;
  ScreenMapping screenMapping() const;
  /// Window pixels (x, y) and the depth in front of the camera (z).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// The point at depth p.z in front of the camera under window pixel (p.x, p.y).
  Vec3 ScreenToWorldPoint(Vec3 p) const;
  Ray ScreenPointToRay(Vec2 pixel) const;
  /// The viewport in window pixels (origin top left).
  Rect pixelRect() const;
  float aspect() const;
};

}  // namespace eng
