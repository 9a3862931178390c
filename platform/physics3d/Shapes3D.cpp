// Overlap and ray tests between world-space spheres and oriented boxes.
#include "platform/physics3d/Shapes3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {
// Added to the box-box rotation terms so that nearly parallel edges, whose cross product is
// close to zero, cannot produce a false separating axis out of rounding noise.
constexpr float kParallelSlack = 1e-6f;
// Below this a ray runs parallel to a box face pair.
constexpr float kParallelRay = 1e-8f;
}  // namespace

Vec3 closestPoint(const Box3D& box, Vec3 p) {
  const Vec3 d = p - box.center;
  Vec3 q = box.center;
  for (int i = 0; i < 3; ++i) {
    const float along = std::clamp(glm::dot(d, box.axes[i]), -box.half[i], box.half[i]);
    q += along * box.axes[i];
  }
  return q;
}

bool overlaps(const Sphere3D& a, const Sphere3D& b) {
  const Vec3 d = b.center - a.center;
  const float r = a.radius + b.radius;
  return glm::dot(d, d) <= r * r;
}

bool overlaps(const Sphere3D& a, const Box3D& b) {
  const Vec3 d = closestPoint(b, a.center) - a.center;
  return glm::dot(d, d) <= a.radius * a.radius;
}

bool overlaps(const Box3D& a, const Box3D& b) {
  // Everything is expressed in a's frame: r[i][j] turns b's axis j into a's axis i.
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::abs(r[i][j]) + kParallelSlack;
    }
  const Vec3 dw = b.center - a.center;
  const float t[3] = {glm::dot(dw, a.axes[0]), glm::dot(dw, a.axes[1]), glm::dot(dw, a.axes[2])};
  const Vec3& ea = a.half;
  const Vec3& eb = b.half;

  for (int i = 0; i < 3; ++i) {  // a's face normals
    const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::abs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {  // b's face normals
    const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const float d = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(d) > ra + eb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {  // a's edge i crossed with b's edge j
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      const float d = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::abs(d) > ra + rb) return false;
    }
  }
  return true;
}

bool overlaps(const Shape3D& a, const Shape3D& b) {
  struct Visit {
    bool operator()(const Sphere3D& x, const Sphere3D& y) const { return overlaps(x, y); }
    bool operator()(const Sphere3D& x, const Box3D& y) const { return overlaps(x, y); }
    bool operator()(const Box3D& x, const Sphere3D& y) const { return overlaps(y, x); }
    bool operator()(const Box3D& x, const Box3D& y) const { return overlaps(x, y); }
  };
  return std::visit(Visit{}, a, b);
}

std::optional<float> rayDistance(const Ray& ray, const Sphere3D& s) {
  const Vec3 m = ray.origin - s.center;
  const float c = glm::dot(m, m) - s.radius * s.radius;
  if (c <= 0) return std::nullopt;  // starts inside
  const float b = glm::dot(m, ray.direction);
  if (b > 0) return std::nullopt;  // outside and pointing away
  const float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  return std::max(0.f, -b - std::sqrt(disc));
}

std::optional<float> rayDistance(const Ray& ray, const Box3D& box) {
  const Vec3 d = ray.origin - box.center;
  float tEnter = -std::numeric_limits<float>::infinity();
  float tLeave = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(d, box.axes[i]);
    const float dir = glm::dot(ray.direction, box.axes[i]);
    const float h = box.half[i];
    if (std::abs(dir) < kParallelRay) {
      if (std::abs(o) > h) return std::nullopt;
      continue;
    }
    float t1 = (-h - o) / dir, t2 = (h - o) / dir;
    if (t1 > t2) std::swap(t1, t2);
    tEnter = std::max(tEnter, t1);
    tLeave = std::min(tLeave, t2);
    if (tEnter > tLeave) return std::nullopt;
  }
  if (tEnter < 0) return std::nullopt;  // behind the origin, or the origin is inside
  return tEnter;
}

std::optional<float> rayDistance(const Ray& ray, const Shape3D& s) {
  return std::visit([&ray](const auto& shape) { return rayDistance(ray, shape); }, s);
}

Sphere3D boundingSphere(const Shape3D& s) {
  if (const auto* sp = std::get_if<Sphere3D>(&s)) return *sp;
  const auto& b = std::get<Box3D>(s);
  return {b.center, glm::length(b.half)};
}

}  // namespace eng
