/*
 * Evaluates a keyed curve by cubic Hermite interpolation, and converts its keys from and to JSON.
 * Times outside the keys hold the nearest end value. Evaluation depends on keys in rising time,
 * which the JSON reader enforces.
 */
#include "platform/core/AnimationCurve.h"

#include <algorithm>

namespace eng {

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (!(t > keys_.front().time)) return keys_.front().value;  // NaN lands here too
  if (t >= keys_.back().time) return keys_.back().value;
  // The first key after t; the one before it starts the segment.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](float x, const Keyframe& k) { return x < k.time; });
  // The two early returns leave t strictly between the end times, so `next` is neither the first
  // key nor the end.
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float span = b.time - a.time;
  const float s = (t - a.time) / span, s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2,
              h11 = s3 - s2;
  // Tangents are slopes per unit of time, hence the scaling by `span`. Keys (0, 0) and (2, 10)
  // with zero tangents give 1.5625 at t = 0.5.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

void FieldCodec<AnimationCurve>::read(const Json& j, AnimationCurve& v, const ReadContext& c) {
  if (!j.is_array())
    c.fail("expected a list of keys [time, value] or [time, value, in, out], got " +
           jsonExcerpt(j));
  std::vector<Keyframe> keys;
  for (const Json& k : j) {
    // A two-number key keeps zero tangents, so the curve is flat there.
    float f[4] = {0, 0, 0, 0};
    if (!k.is_array() || (k.size() != 2 && k.size() != 4))
      c.fail("a key is [time, value] or [time, value, in, out], got " + jsonExcerpt(k));
    detail::readFloats(k, f, k.size(), k.size(), c);
    if (!keys.empty() && !(f[0] > keys.back().time))
      c.fail("keys must be in increasing time, got " + jsonExcerpt(k) + " after time " +
             std::to_string(keys.back().time));
    keys.push_back({f[0], f[1], f[2], f[3]});
  }
  v = AnimationCurve(std::move(keys));
}

Json FieldCodec<AnimationCurve>::write(const AnimationCurve& v) {
  Json out = Json::array();
  for (const Keyframe& k : v.keys())
    out.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
  return out;
}

}  // namespace eng
