// Cameras: projection, viewport, and conversions between world and window pixels.
#pragma once

#include <cstdint>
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

  /// The camera's matrices and viewport as they stand: a copy maps many points to window pixels
  /// without looking at the camera again for each (WorldToScreenPoint maps through it).
  struct ScreenMapping {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    Rect pixels{};
    /// Window pixels (x, y) and the depth in front of the camera (z).
    Vec3 operator()(Vec3 world) const;
  };

  /// Whether boxes of world points are seen in the viewport, answered as projecting every point
  /// and boxing them in window pixels answers. Made once a frame: under a plain orthographic view
  /// the points' world bounds are compared with what the viewport shows, and only boxes within
  /// rounding of an edge (or any box under a turned or perspective view) are projected.
  class Sight {
   public:
    explicit Sight(const Camera& cam);
    bool sees(const Vec3* points, int count) const;
    /// The answer by projection, whatever the view.
    bool seesExactly(const Vec3* points, int count) const;

   private:
    struct Axis {
      double scale, offset;  // window pixel (or depth) = scale * world + offset
    };
    ScreenMapping map_;
    bool plain_ = false;
    Axis x_{}, y_{}, depth_{};
  };

  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;
  const ScreenMapping& screenMapping() const { return view(); }
  /// Window pixels (x, y) and the depth in front of the camera (z).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// The point at depth p.z in front of the camera under window pixel (p.x, p.y).
  Vec3 ScreenToWorldPoint(Vec3 p) const;
  Ray ScreenPointToRay(Vec2 pixel) const;
  /// The viewport in window pixels (origin top left).
  Rect pixelRect() const;
  float aspect() const;

 private:
  /// The matrices and viewport as the settings, the pose and the screen are now; kept between
  /// calls and made again when one of them has changed.
  using View = ScreenMapping;
  // What the view was made from: the pose's stamp, then the settings and the screen size.
  struct ViewKey {
    std::uint64_t pose;
    float settings[14];  // an even count: no padding, so the whole key compares bit for bit
  };
  const View& view() const;
  mutable ViewKey viewKey_{};
  mutable View view_;
  mutable bool viewKnown_ = false;
};

}  // namespace eng
