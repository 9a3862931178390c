// World-space shapes of the 3D collision layer and the tests between them: overlaps and ray hits.
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "platform/core/Math.h"

namespace eng {

/// A sphere in world space.
struct Sphere3D {
  Vec3 center{0, 0, 0};
  float radius = 0;
};

/// An oriented box in world space: its centre, three unit axes and the half extents along them.
struct Box3D {
  Vec3 center{0, 0, 0};
  std::array<Vec3, 3> axes{Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  Vec3 half{0, 0, 0};
};

using Shape3D = std::variant<Sphere3D, Box3D>;

/// The point of the box (surface or inside) nearest to `p`.
Vec3 closestPoint(const Box3D& box, Vec3 p);

// Touching counts as overlapping: a trigger reports the moment two surfaces meet.
/// Whether two spheres touch or overlap.
bool overlaps(const Sphere3D& a, const Sphere3D& b);
/// Whether a sphere and a box touch or overlap.
bool overlaps(const Sphere3D& a, const Box3D& b);
/// Whether two boxes touch or overlap (separating axis test over all 15 axes).
bool overlaps(const Box3D& a, const Box3D& b);
/// Whether two shapes of any kind touch or overlap.
bool overlaps(const Shape3D& a, const Shape3D& b);

/// How far along the ray (unit direction) it enters the shape's surface; none when it misses or
/// starts inside the shape.
std::optional<float> rayDistance(const Ray& ray, const Sphere3D& s);
/// The same for an oriented box (slabs along its three axes).
std::optional<float> rayDistance(const Ray& ray, const Box3D& b);
/// The same for a shape of either kind.
std::optional<float> rayDistance(const Ray& ray, const Shape3D& s);

/// The centre and radius of a sphere around the shape (a cheap first test).
Sphere3D boundingSphere(const Shape3D& s);

}  // namespace eng
