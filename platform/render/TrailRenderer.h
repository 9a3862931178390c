// Trails: a ribbon through the places its object has been, narrowing and fading with age.
#pragma once

#include <deque>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace eng {

class TrailRenderer : public Component {
 public:
  // Past this many points the oldest go: a long-lived trail on a fast object costs frames otherwise.
  static constexpr int kMaxPoints = 4096;

  float time = 1;                  // game seconds a point lives
  float minVertexDistance = 0.1f;  // world units the object moves before a new point
  float startWidth = 0.2f;         // world units, at the object
  float endWidth = 0;              // world units, at the oldest end
  Color startColor;                // times the material's colour, at the object...
  Color endColor;                  // ...and at the oldest end; alpha also fades to 0 with age
  Weak<Material> material;         // none: white
  bool emitting = true;            // off: no new points, the ribbon plays out
  int sortingOrder = 0;
  /// A jump further than this within one frame is a teleport: the trail starts afresh there
  /// instead of streaking across the view. 0: never.
  float teleportDistance = 5;

  /// Whether some camera saw it at the last visibility check.
  bool isVisible = false;
  bool visibilityKnown = false;

  struct Point {
    Vec3 position;
    double born = 0;  // game time
  };
  /// A vertex of the ribbon as drawn now: oldest first, the object's own position last while emitting.
  struct Node {
    Vec3 position;
    float age = 0;  // 0..1 of `time`
  };

  static void describe(Describe<TrailRenderer>& d);
  void validate(const ReadContext& ctx) const override;

  void LateUpdate() override;
  void OnDisable() override { Clear(); }

  /// Forgets every point (after moving the object somewhere new, say).
  void Clear();
  const std::deque<Point>& points() const { return points_; }
  int positionCount() const { return static_cast<int>(points_.size()); }
  /// The ribbon at game time `now`; fewer than two nodes draw nothing.
  std::vector<Node> ribbon(double now) const;
  float widthAt(float age) const { return startWidth + (endWidth - startWidth) * age; }
  Color colorAt(float age) const;

 private:
  std::deque<Point> points_;
  Vec3 last_{0, 0, 0};  // the object's position at the previous LateUpdate
  bool hasLast_ = false;
};

}  // namespace eng
