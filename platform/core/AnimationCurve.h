// Animation curves: keyframes with in and out tangents, evaluated as cubic Hermite segments.
// Scene files write a curve as a list of keys, each [time, value] (flat tangents) or
// [time, value, inTangent, outTangent].
#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace eng {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key, value per second
  float outTangent = 0;  // slope leaving it
  bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  /// Keys in strictly increasing time.
  explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}

  /// The value at `t`: the first key's value before it, the last key's after it, 0 with no keys.
  float Evaluate(float t) const;
  /// The time of the last key (0 with no keys): where the curve stops changing.
  float lastKeyTime() const { return keys_.empty() ? 0.f : keys_.back().time; }
  const std::vector<Keyframe>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<Keyframe> keys_;
};

template <>
struct FieldCodec<AnimationCurve> {
  static void read(const Json& j, AnimationCurve& v, const ReadContext& c);
  static Json write(const AnimationCurve& v);
};

}  // namespace eng
