// Camera maths.
#include "platform/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"

namespace eng {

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
    if (!first) first = cam;
  }
  return first;
}

std::vector<Camera*> Camera::allActive() {
  std::vector<Camera*> cams;
  for (Camera* cam : engine().componentsOf<Camera>())
    if (cam->alive() && cam->isActiveAndEnabled()) cams.push_back(cam);
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cams;
}

const Camera::View& Camera::view() const {
  const Vec2 screen = engine().screenSize();
  const ViewKey key{transform().stamp(),
                    {orthographic ? 1.f : 0.f, orthographicSize, fieldOfView, nearClipPlane, farClipPlane, rect.x, rect.y,
                     rect.w, rect.h, keepShape.x, keepShape.y, screen.x, screen.y, 0}};
  if (viewKnown_ && sameBits(key, viewKey_)) return view_;
  viewKey_ = key;
  viewKnown_ = true;
  View& v = view_;
  v.pixels = fitShape({rect.x * screen.x, (1 - rect.y - rect.h) * screen.y, rect.w * screen.x, rect.h * screen.y}, keepShape);
  const glm::mat4 world = glm::translate(glm::mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
  // Our cameras look along +Z; GL-style projections look along -Z.
  v.view = glm::scale(glm::mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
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
  const Vec3 ndc = c.w != 0 ? Vec3(c) / c.w : Vec3(c);
  const Rect& r = pixels;
  return {r.x + (ndc.x + 1) * 0.5f * r.w, r.y + (1 - ndc.y) * 0.5f * r.h, -v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return view()(world); }

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  const Rect r = pixelRect();
  const float nx = r.w > 0 ? (pixel.x - r.x) / r.w * 2 - 1 : 0;
  const float ny = r.h > 0 ? 1 - (pixel.y - r.y) / r.h * 2 : 0;
  const glm::mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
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
  const float t = along != 0 ? (p.z - originDepth) / along : 0;
  return ray.GetPoint(t);
}

}  // namespace eng
