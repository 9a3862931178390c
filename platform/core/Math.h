// Small value types shared across the engine: glm vectors, colours, rectangles and rays.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

/// Red, green, blue, alpha, each 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

/// The largest rectangle of shape `shape` (width : height) centred in `outer`: the picture of a
/// game made for one shape, with bands beside or above it on any other. `outer` itself when
/// the shape has no size.
inline Rect fitShape(const Rect& outer, Vec2 shape) {
  if (!(shape.x > 0 && shape.y > 0) || !(outer.w > 0 && outer.h > 0)) return outer;
  const float want = shape.x / shape.y;
  if (outer.w / outer.h > want) {
    const float w = outer.h * want;
    return {outer.x + (outer.w - w) * 0.5f, outer.y, w, outer.h};
  }
  const float h = outer.w / want;
  return {outer.x, outer.y + (outer.h - h) * 0.5f, outer.w, h};
}

/// Whether two values made of floats are the same bit for bit (so -0 differs from 0, and a NaN
/// equals itself): for caches, whose answer must be the one a fresh computation gives.
template <class T>
bool sameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
  constexpr std::size_t n = sizeof(T) / 4;
  std::uint32_t x[n], y[n];
  std::memcpy(x, &a, sizeof(T));
  std::memcpy(y, &b, sizeof(T));
  std::uint32_t diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= x[i] ^ y[i];
  return diff == 0;
}

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float d) const { return origin + direction * d; }
};

}  // namespace eng
