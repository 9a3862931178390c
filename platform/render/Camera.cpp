// Camera maths.
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"

namespace eng {

// Turns a camera's settings and pose into a view matrix, a projection and a viewport in window
// pixels, and maps points both ways with them. view() makes the three together and keeps them
// until an input changes; the accessors, WorldToScreenPoint and Sight all read them from there.
// ScreenPointToRay inverts the same matrices, and ScreenToWorldPoint walks along its ray. A Sight
// copies the mapping when it is made, so it goes on answering for the camera as it stood then.
void Camera::describe(Describe<Camera>& d) {
  d.field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("rect", &Camera::rect)
      .field("keepShape", &Camera::keepShape)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("depth", &Camera::depth)
      .field("letterboxColor", &Camera::letterboxColor);
}

Camera* Camera::main() {
  Engine& e = engine();
  Camera* first = nullptr;
  for (Camera* cam : e.componentsOf<Camera>()) {
    if (!cam->alive() || !cam->isActiveAndEnabled()) continue;
    if (cam->gameObject().tag == "MainCamera") return cam;
    // Only a fallback: the loop goes on, since a tagged camera may come later in the list.
    if (!first) first = cam;
  }
  return first;
}

std::vector<Camera*> Camera::allActive() {
  std::vector<Camera*> cams;
  for (Camera* cam : engine().componentsOf<Camera>())
    if (cam->alive() && cam->isActiveAndEnabled()) cams.push_back(cam);
  // The stable sort keeps cameras of equal depth in the order they were listed.
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cams;
}

// Returns a reference to the one kept view, which a later call rewrites in place once an input has
// changed. Copy it to hold on to a moment's mapping.
const Camera::View& Camera::view() const {
  const Vec2 screen = engine().screenSize();
  // Every input used below must be in this key, or changing it would leave a stale view. The last
  // 0 only fills the fourteenth float, which keeps the key free of padding.
  const ViewKey key{transform().stamp(),
                    {orthographic ? 1.f : 0.f, orthographicSize, fieldOfView, nearClipPlane, farClipPlane, rect.x, rect.y,
                     rect.w, rect.h, keepShape.x, keepShape.y, screen.x, screen.y, 0}};
  if (viewKnown_ && sameBits(key, viewKey_)) return view_;
  viewKey_ = key;
  viewKnown_ = true;
  View& v = view_;
  // rect counts y from the bottom and pixels count from the top, hence the flip: on a screen 600
  // high, y 0 and h 0.25 give a top of 450 and a height of 150, before fitShape narrows it to
  // keepShape.
  v.pixels = fitShape({rect.x * screen.x, (1 - rect.y - rect.h) * screen.y, rect.w * screen.x, rect.h * screen.y}, keepShape);
  // Only position and rotation go in, so the camera object's own scale does not stretch the view.
  const glm::mat4 world = glm::translate(glm::mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
  // Our cameras look along +Z; GL-style projections look along -Z.
  v.view = glm::scale(glm::mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
  // The shape comes from the fitted viewport, not the window: 800 by 400 pixels with
  // orthographicSize 5 show 20 by 10 world units. A viewport without height counts as square,
  // which avoids dividing by zero.
  const float a = v.pixels.h > 0 ? v.pixels.w / v.pixels.h : 1;
  if (orthographic)
    v.projection = glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                              nearClipPlane, farClipPlane);
  else
    v.projection = glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
  return v;
}

Rect Camera::pixelRect() const { return view().pixels; }

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.h > 0 ? r.w / r.h : 1;
}

glm::mat4 Camera::viewMatrix() const { return view().view; }

glm::mat4 Camera::projectionMatrix() const { return view().projection; }

Vec3 Camera::ScreenMapping::operator()(Vec3 world) const {
  const glm::vec4 v = view * glm::vec4(world, 1);
  const glm::vec4 c = projection * v;
  // In perspective, w is 0 for a point in the camera's own plane; skipping the division avoids
  // dividing by zero there.
  const Vec3 ndc = c.w != 0 ? Vec3(c) / c.w : Vec3(c);
  const Rect& r = pixels;
  // ndc y points up and pixel y down: ndc (0, 0.5) in an 800 by 600 viewport at the origin gives
  // pixel (400, 150). View space looks along -Z, so negating z makes depth positive in front.
  return {r.x + (ndc.x + 1) * 0.5f * r.w, r.y + (1 - ndc.y) * 0.5f * r.h, -v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return view()(world); }

Camera::Sight::Sight(const Camera& cam) : map_(cam.screenMapping()) {
  const glm::mat4& v = map_.view;
  const glm::mat4& p = map_.projection;
  // Plain: pixel x comes from world x alone, pixel y from y, depth from z, and w stays 1, so each
  // is a line and a box's corners map to the box between its extremes. glm indexes [column][row].
  const bool viewPlain = v[1][0] == 0 && v[2][0] == 0 && v[0][1] == 0 && v[2][1] == 0 && v[0][2] == 0 &&
                         v[1][2] == 0 && v[0][3] == 0 && v[1][3] == 0 && v[2][3] == 0 && v[3][3] == 1;
  const bool projPlain = p[1][0] == 0 && p[2][0] == 0 && p[0][1] == 0 && p[2][1] == 0 && p[0][3] == 0 &&
                         p[1][3] == 0 && p[2][3] == 0 && p[3][3] == 1;
  // plain_ stays false and the axes stay unset, so sees() projects the points instead.
  if (!cam.orthographic || !viewPlain || !projPlain) return;
  const Rect& r = map_.pixels;
  const double vx = v[0][0], tx = v[3][0], vy = v[1][1], ty = v[3][1];
  const double px = p[0][0], ox = p[3][0], py = p[1][1], oy = p[3][1];
  // ndc = p * (v * world + t) + o; pixel x = r.x + (ndc.x + 1) r.w / 2, pixel y = r.y + (1 - ndc.y) r.h / 2.
  x_ = {px * vx * 0.5 * r.w, r.x + (px * tx + ox + 1) * 0.5 * r.w};
  // The scale is negative because pixel y grows downward. With a viewport 600 high at 0,
  // orthographicSize 5 and the camera at height 0, scale is -60 and offset 300, so world y 5 lands
  // on 0, the top edge.
  y_ = {-py * vy * 0.5 * r.h, r.y + (1 - (py * ty + oy)) * 0.5 * r.h};
  depth_ = {-static_cast<double>(v[2][2]), -static_cast<double>(v[3][2])};
  plain_ = true;
}

bool Camera::Sight::seesExactly(const Vec3* points, int count) const {
  // Starting inside out lets the first point set both ends. With no points front stays false, and
  // so does the answer.
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  bool front = false;
  for (int i = 0; i < count; ++i) {
    const Vec3 q = map_(points[i]);
    // One point with positive depth is enough, and points behind still widen the box. The clip
    // planes play no part in this test.
    front = front || q.z > 0;
    lo = glm::min(lo, Vec2(q));
    hi = glm::max(hi, Vec2(q));
  }
  const Rect& r = map_.pixels;
  return front && hi.x >= r.x && lo.x <= r.x + r.w && hi.y >= r.y && lo.y <= r.y + r.h;
}

bool Camera::Sight::sees(const Vec3* points, int count) const {
  // An empty list must leave here, before points[0] is read.
  if (!plain_ || count <= 0) return seesExactly(points, count);
  Vec3 lo = points[0], hi = lo;
  for (int i = 1; i < count; ++i) lo = glm::min(lo, points[i]), hi = glm::max(hi, points[i]);
  // The projection rounds in floats: a box within a margin of that rounding of an edge is left to
  // it. A coordinate that is not finite makes a margin NaN, every comparison false, and also falls
  // through to the projection.
  constexpr double kRounding = 1e-4;  // far above the few float roundings the projection makes
  struct Span {
    double lo, hi, margin;
  };
  auto span = [](const Axis& a, float l, float h, double extra) {
    // A negative scale swaps the ends, so they are put in order again below.
    const double u = a.scale * l + a.offset, w = a.scale * h + a.offset;
    // The margin grows with the numbers that went into the sum, and the 1 keeps it above zero.
    // Scale 40, offset 320, a box from 0 to 10 and extra 800 give 1521, so a margin of about 0.15
    // pixels.
    const double size = std::abs(a.scale) * std::max(std::abs(double(l)), std::abs(double(h))) +
                        std::abs(a.offset) + extra + 1;
    return Span{std::min(u, w), std::max(u, w), size * kRounding};
  };
  const Rect& r = map_.pixels;
  const double extraX = std::abs(double(r.x)) + std::abs(double(r.w));
  const double extraY = std::abs(double(r.y)) + std::abs(double(r.h));
  const Span sx = span(x_, lo.x, hi.x, extraX), sy = span(y_, lo.y, hi.y, extraY), sz = span(depth_, lo.z, hi.z, 0);
  const double x0 = r.x, x1 = double(r.x) + r.w, y0 = r.y, y1 = double(r.y) + r.h;
  const bool in = sx.hi - sx.margin >= x0 && sx.lo + sx.margin <= x1 && sy.hi - sy.margin >= y0 &&
                  sy.lo + sy.margin <= y1 && sz.hi - sz.margin > 0;
  if (in) return true;
  // The first test needs an overlap that survives the margin, this one a gap that does. With a
  // left edge at 0 and a margin of 0.15, a box ending at 0.1 passes neither and is projected.
  const bool out = sx.hi + sx.margin < x0 || sx.lo - sx.margin > x1 || sy.hi + sy.margin < y0 ||
                   sy.lo - sy.margin > y1 || sz.hi + sz.margin <= 0;
  if (out) return false;
  return seesExactly(points, count);
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  const Rect r = pixelRect();
  // Undoes the pixel step of ScreenMapping. A viewport without width or height takes its middle
  // instead of dividing by zero.
  const float nx = r.w > 0 ? (pixel.x - r.x) / r.w * 2 - 1 : 0;
  const float ny = r.h > 0 ? 1 - (pixel.y - r.y) / r.h * 2 : 0;
  const glm::mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
  // In GL's clip space -1 is the near plane and 1 the far one, so the ray starts on the near
  // plane, not at the camera.
  glm::vec4 a = inv * glm::vec4(nx, ny, -1, 1);
  glm::vec4 b = inv * glm::vec4(nx, ny, 1, 1);
  a /= a.w;
  b /= b.w;
  return {Vec3(a), glm::normalize(Vec3(b) - Vec3(a))};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const {
  const Ray ray = ScreenPointToRay({p.x, p.y});
  const Vec3 forward = transform().rotation() * Vec3(0, 0, 1);
  // Depth is measured along the view direction from the camera, as WorldToScreenPoint reports it.
  const Vec3 camPos = transform().position();
  const float originDepth = glm::dot(ray.origin - camPos, forward);
  const float along = glm::dot(ray.direction, forward);
  // The ray already starts at some depth, so only the rest is walked: straight ahead with a near
  // plane of 0.3, depth 10 needs t 9.7. A slanted ray has a smaller along and goes further to
  // reach the same depth.
  const float t = along != 0 ? (p.z - originDepth) / along : 0;
  return ray.GetPoint(t);
}

}  // namespace eng
