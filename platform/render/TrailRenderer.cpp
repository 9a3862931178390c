// Recording trail points as the object moves, and ageing them out on the game clock.
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace eng {

// Keeps a queue of timed positions, oldest at the front, and turns it into a ribbon to draw.
// LateUpdate drops expired points and records new ones; ribbon reads the queue without changing it
// and gives each node an age from 0 to 1. That age then picks the colour in colorAt.
void TrailRenderer::describe(Describe<TrailRenderer>& d) {
  d.field("time", &TrailRenderer::time)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("startWidth", &TrailRenderer::startWidth)
      .field("endWidth", &TrailRenderer::endWidth)
      .field("startColor", &TrailRenderer::startColor)
      .field("endColor", &TrailRenderer::endColor)
      .field("material", &TrailRenderer::material)
      .field("emitting", &TrailRenderer::emitting)
      .field("sortingOrder", &TrailRenderer::sortingOrder)
      .field("teleportDistance", &TrailRenderer::teleportDistance)
      .state("positionCount", [](const TrailRenderer& t) { return t.positionCount(); })
      .op("Clear", &TrailRenderer::Clear);
}

void TrailRenderer::validate(const ReadContext& ctx) const {
  if (time < 0) ctx.fail("field 'time': expected 0 or more seconds, got " + jsonExcerpt(Json(time)));
  if (minVertexDistance < 0)
    ctx.fail("field 'minVertexDistance': expected 0 or more, got " + jsonExcerpt(Json(minVertexDistance)));
}

void TrailRenderer::Clear() {
  points_.clear();
  hasLast_ = false;
}

void TrailRenderer::LateUpdate() {
  const double now = engine().clock().time;
  const Vec3 p = transform().position();
  // The jump is measured from the previous frame's position, not from the last point, which stops
  // following the object once emitting is off.
  if (hasLast_ && teleportDistance > 0 && glm::distance(p, last_) > teleportDistance) points_.clear();
  last_ = p;
  hasLast_ = true;
  while (!points_.empty() && now - points_.front().born >= time) points_.pop_front();
  if (!emitting) return;
  // With the default 0.1, an object moving 0.04 a frame in a straight line leaves a point every
  // third frame, at 0.12.
  if (points_.empty() || glm::distance(p, points_.back().position) > minVertexDistance) {
    points_.push_back({p, now});
    if (points_.size() > static_cast<std::size_t>(kMaxPoints)) points_.pop_front();
  }
}

std::vector<TrailRenderer::Node> TrailRenderer::ribbon(double now) const {
  std::vector<Node> nodes;
  if (!(time > 0)) return nodes;
  nodes.reserve(points_.size() + 1);
  for (const Point& pt : points_) {
    // A point born at 10 with time 2 has age 0.75 when read at 11.5. The check on time above keeps
    // this from dividing by zero.
    const float age = static_cast<float>((now - pt.born) / time);
    if (age < 1) nodes.push_back({pt.position, std::max(0.f, age)});
  }
  // The ribbon reaches the object itself, not just its last point.
  if (emitting && !nodes.empty()) {
    const Vec3 head = transform().position();
    if (head != nodes.back().position) nodes.push_back({head, 0});
  }
  return nodes;
}

Color TrailRenderer::colorAt(float age) const {
  auto mix = [age](float a, float b) { return a + (b - a) * age; };
  // Alpha falls twice: going from 1 to 0.5, at age 0.5 it mixes to 0.75, then halves to 0.375,
  // before the material's tint.
  Color c{mix(startColor.r, endColor.r), mix(startColor.g, endColor.g), mix(startColor.b, endColor.b),
          mix(startColor.a, endColor.a) * (1 - age)};
  if (const Material* m = material.get()) c = m->tint(c);
  return c;
}

}  // namespace eng
