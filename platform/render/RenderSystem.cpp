// The draw pass: every camera into its viewport, the screen layers (the UI) over the whole window,
// then the fade.
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Painter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ScreenFade.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace eng {

namespace {

/// The raster size for a sprite drawn `v` pixels wide when it was last rastered at `last`: the
/// exact size, unless it is within 3% of the last one, so a sprite that breathes or tweens reuses
/// its raster instead of making a new one every frame.
int rasterPx(float v, float last) {
  if (last > 0 && std::abs(v - last) <= last * 0.03f) return rasterSide(last);
  return rasterSide(v);
}

/// A quad whose texture is shifted by `offset` (in texture sizes) and wraps: up to four pieces,
/// each an upright copy when the quad is upright.
void drawScrolled(RenderDevice& d, const Vec2 q[4], const Texture* tex, Color tint, Vec2 offset, bool flipX) {
  struct Span {
    float a, b;    // part of the quad, 0..1
    float t0, t1;  // part of the texture it shows
  };
  auto spans = [](float start, Span out[2]) {
    if (!(start > 0 && start < 1)) {
      out[0] = {0, 1, 0, 1};
      return 1;
    }
    out[0] = {0, 1 - start, start, 1};
    out[1] = {1 - start, 1, 0, start};
    return 2;
  };
  auto frac = [](float v) { return v - std::floor(v); };
  Span xs[2], ys[2];
  const int nx = spans(frac(offset.x), xs);
  const int ny = spans(frac(-offset.y), ys);  // texture rows run downwards, the offset upwards
  auto at = [q](float fx, float fy) { return q[0] + (q[1] - q[0]) * fx + (q[3] - q[0]) * fy; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      float a = xs[i].a, b = xs[i].b, u0 = xs[i].t0, u1 = xs[i].t1;
      if (flipX) {
        a = 1 - xs[i].b;
        b = 1 - xs[i].a;
        std::swap(u0, u1);
      }
      const Span& y = ys[j];
      const Vec2 corners[4] = {at(a, y.a), at(b, y.a), at(b, y.b), at(a, y.b)};
      const Vec2 uv[4] = {{u0, y.t0}, {u1, y.t0}, {u1, y.t1}, {u0, y.t1}};
      d.drawQuad(corners, tex, tint, uv);
    }
}

void drawSprite(Painter& painter, const Camera& cam, SpriteRenderer& s) {
  if (s.sprite.empty() || s.color.a <= 0) return;
  Color tint = s.color;
  Vec2 offset{0, 0};
  if (const Material* m = s.material.get()) {
    tint = m->tint(tint);
    offset = m->mainTextureOffset;
    if (tint.a <= 0) return;
  }
  const Transform& t = s.transform();
  Vec3 local[4];
  s.localCorners(local);
  Vec2 corners[4];
  for (int i = 0; i < 4; ++i) {
    const Vec3 p = cam.WorldToScreenPoint(t.transformPoint(local[i]));
    if (p.z <= 0) return;  // behind the camera
    corners[i] = {p.x, p.y};
  }
  const float w = glm::length(corners[1] - corners[0]);
  const float h = glm::length(corners[3] - corners[0]);
  if (w < 0.5f || h < 0.5f) return;
  s.rasterSize = {static_cast<float>(rasterPx(w, s.rasterSize.x)), static_cast<float>(rasterPx(h, s.rasterSize.y))};
  const Texture* tex = painter.sprite(s.sprite, s.rasterSize.x, s.rasterSize.y);
  if (!tex) return;
  if (offset != Vec2(0, 0)) {
    drawScrolled(painter.device(), corners, tex, tint, offset, s.flipX);
    return;
  }
  Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  if (s.flipX) std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
  painter.device().drawQuad(corners, tex, tint, uv);
}

/// The ribbon as one triangle strip: each node a pair of vertices across the line's direction.
void drawTrail(RenderDevice& d, const Camera& cam, const TrailRenderer& t, double now) {
  const std::vector<TrailRenderer::Node> nodes = t.ribbon(now);
  const std::size_t n = nodes.size();
  if (n < 2) return;
  const Vec3 right = cam.transform().rotation() * Vec3(1, 0, 0);
  std::vector<Vec2> at(n);
  std::vector<float> half(n);
  std::vector<bool> front(n);
  const Camera::ScreenMapping toScreen = cam.screenMapping();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 c = toScreen(nodes[i].position);
    const Vec3 edge = toScreen(nodes[i].position + right * (t.widthAt(nodes[i].age) * 0.5f));
    at[i] = Vec2(c);
    half[i] = glm::length(Vec2(edge) - Vec2(c));
    front[i] = c.z > 0;
  }
  std::vector<Vertex> verts;
  std::vector<int> idx;
  verts.reserve(n * 2);
  idx.reserve((n - 1) * 6);
  Vec2 dir{1, 0};
  for (std::size_t i = 0; i < n; ++i) {
    // Across the mean of the two neighbouring segments, so joints neither gap nor spike.
    const Vec2 along = at[std::min(i + 1, n - 1)] - at[i > 0 ? i - 1 : 0];
    if (glm::length(along) > 1e-4f) dir = glm::normalize(along);
    const Vec2 across = Vec2(-dir.y, dir.x) * half[i];
    const Color col = t.colorAt(nodes[i].age);
    verts.push_back({at[i] + across, col, {0, 0}});
    verts.push_back({at[i] - across, col, {0, 1}});
    if (i > 0 && front[i] && front[i - 1]) {
      const int k = static_cast<int>(2 * (i - 1));
      for (int v : {k, k + 1, k + 2, k + 1, k + 3, k + 2}) idx.push_back(v);
    }
  }
  if (!idx.empty()) d.drawGeometry(verts, idx, nullptr);
}

void drawParticles(Painter& p, const Camera& cam, const ParticleSystem& ps) {
  if (ps.particles().empty()) return;
  std::vector<Vertex> verts;
  std::vector<int> idx;
  verts.reserve(ps.particles().size() * 4);
  idx.reserve(ps.particles().size() * 6);
  const Vec3 right = cam.transform().rotation() * Vec3(1, 0, 0);
  // Thousands of particles: the matrices are the same for all of them.
  const Camera::ScreenMapping toScreen = cam.screenMapping();
  const glm::mat4 toWorld = ps.localSpace ? ps.transform().worldMatrix() : glm::mat4(1);
  float maxPx = 1;
  for (const auto& particle : ps.particles()) {
    const Vec3 w = ps.worldPosition(particle, toWorld);
    const Vec3 c = toScreen(w);
    if (c.z <= 0) continue;
    const Vec3 edge = toScreen(w + right * (particle.size * 0.5f));
    const float r = glm::length(Vec2(edge) - Vec2(c));
    maxPx = std::max(maxPx, r * 2);
    const Color col = ps.colorOf(particle);
    const int base = static_cast<int>(verts.size());
    verts.push_back({{c.x - r, c.y - r}, col, {0, 0}});
    verts.push_back({{c.x + r, c.y - r}, col, {1, 0}});
    verts.push_back({{c.x + r, c.y + r}, col, {1, 1}});
    verts.push_back({{c.x - r, c.y + r}, col, {0, 1}});
    for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
  }
  if (verts.empty()) return;
  const Texture* tex = ps.sprite.empty() ? nullptr : p.sprite(ps.sprite, maxPx, maxPx);
  p.device().drawGeometry(verts, idx, tex);
}

void drawLight(Painter& p, const Camera& cam, const Light& l) {
  const float strength = l.glowStrength();
  if (strength <= 0 || l.sprite.empty()) return;
  const Vec3 w = l.transform().position();
  const Vec3 c = cam.WorldToScreenPoint(w);
  if (c.z <= 0) return;
  const Vec3 right = cam.transform().rotation() * Vec3(1, 0, 0);
  const float r = glm::length(Vec2(cam.WorldToScreenPoint(w + right * l.glowRadius())) - Vec2(c));
  if (r < 0.5f) return;
  // Rastered at a size rounded up to 8 pixels, so a glow that grows reuses a few textures, and
  // drawn at exactly that size: a scaled copy costs a temporary surface per frame in software.
  const float side = std::ceil(r * 2 / 8) * 8;
  const Texture* tex = p.sprite(l.sprite, side, side);
  if (!tex) return;
  const float half = static_cast<float>(tex->width) * 0.5f;
  p.device().drawGlow({std::round(c.x - half), std::round(c.y - half), half * 2, half * 2}, *tex,
                      {l.color.r, l.color.g, l.color.b, l.color.a * strength});
}

/// Whether some camera sees any of `corners` (a box around what is drawn) inside its viewport.
bool seenByAny(const std::vector<Camera::Sight>& sights, const Vec3* corners, int count) {
  for (const Camera::Sight& sight : sights)
    if (sight.sees(corners, count)) return true;
  return false;
}

bool spriteSeen(const std::vector<Camera::Sight>& cams, const SpriteRenderer& s) {
  Vec3 local[4];
  s.localCorners(local);
  // As transformPoint maps, with the world matrix looked up once.
  const glm::mat4 toWorld = s.transform().worldMatrix();
  Vec3 corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = Vec3(toWorld * glm::vec4(local[i], 1));
  return seenByAny(cams, corners, 4);
}

bool trailSeen(const std::vector<Camera::Sight>& cams, const TrailRenderer& t, double now) {
  const std::vector<TrailRenderer::Node> nodes = t.ribbon(now);
  if (nodes.size() < 2) return false;
  Vec3 lo = nodes[0].position, hi = lo;
  for (const auto& n : nodes) lo = glm::min(lo, n.position), hi = glm::max(hi, n.position);
  const Vec3 pad(std::max(t.startWidth, t.endWidth) * 0.5f);
  lo -= pad, hi += pad;
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
  return seenByAny(cams, corners, 8);
}

/// The camera's viewport in whole window pixels, inside the window.
Rect viewportOf(const Camera& cam, Vec2 screen) {
  const Rect r = cam.pixelRect();
  const float x0 = std::round(std::clamp(r.x, 0.f, screen.x)), x1 = std::round(std::clamp(r.x + r.w, 0.f, screen.x));
  const float y0 = std::round(std::clamp(r.y, 0.f, screen.y)), y1 = std::round(std::clamp(r.y + r.h, 0.f, screen.y));
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace

void VisibilitySystem::lateUpdate(Engine& e) {
  const auto& sprites = e.componentsOf<SpriteRenderer>();
  const auto& trails = e.componentsOf<TrailRenderer>();
  if (sprites.empty() && trails.empty()) return;
  std::vector<Camera::Sight> cams;
  for (const Camera* cam : Camera::allActive()) cams.emplace_back(*cam);
  const double now = e.clock().time;
  // An object is seen while any of its renderers is; it hears once when that changes.
  struct Seen {
    Weak<GameObject> object;
    bool before = false, known = false, now = false;
  };
  std::vector<Seen> objects;
  objects.reserve(sprites.size() + trails.size());
  std::unordered_map<const GameObject*, std::size_t> indexOf;
  indexOf.reserve(sprites.size() + trails.size());
  auto note = [&](const Component& r, bool& isVisible, bool& visibilityKnown, bool seen) {
    auto [it, fresh] = indexOf.try_emplace(&r.gameObject(), objects.size());
    if (fresh) objects.push_back({&r.gameObject()});
    Seen& o = objects[it->second];
    o.before = o.before || (visibilityKnown && isVisible);
    o.known = o.known || visibilityKnown;
    o.now = o.now || seen;
    isVisible = seen;
    visibilityKnown = true;
  };
  for (SpriteRenderer* s : sprites)
    if (s->alive() && s->isActiveAndEnabled()) note(*s, s->isVisible, s->visibilityKnown, spriteSeen(cams, *s));
  for (TrailRenderer* t : trails)
    if (t->alive() && t->isActiveAndEnabled()) note(*t, t->isVisible, t->visibilityKnown, trailSeen(cams, *t, now));
  // Reported after the walk: a handler may destroy or create objects.
  for (const Seen& s : objects) {
    // Leaving the view is only news for an object that was in it.
    if (s.known ? s.before == s.now : !s.now) continue;
    GameObject* o = s.object.get();
    if (!o) continue;
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (!c->alive() || !c->isActiveAndEnabled()) continue;
      s.now ? c->OnBecameVisible() : c->OnBecameInvisible();
    }
  }
}

void drawScene(Engine& e, RenderDevice& d) {
  Painter painter(e, d);
  const std::vector<Camera*> cams = Camera::allActive();
  const Vec2 screen = e.screenSize();
  auto wholeWindow = [screen](const Rect& r) { return r.x <= 0 && r.y <= 0 && r.w >= screen.x && r.h >= screen.y; };
  // One camera over the whole window (the usual case) clears the frame itself: no bands to draw.
  const bool firstCovers = !cams.empty() && wholeWindow(viewportOf(*cams[0], screen));
  const Camera* mainCam = Camera::main();
  d.beginFrame(firstCovers ? cams[0]->backgroundColor : mainCam ? mainCam->letterboxColor : Color{0, 0, 0, 1});
  // Sorting order first; within one order, creation order.
  struct Item {
    int order;
    long serial;
    SpriteRenderer* sprite;
    const ParticleSystem* particles;
    const TrailRenderer* trail;
    const Light* light = nullptr;
  };
  std::vector<Item> items, overUi;
  if (!cams.empty()) {
    for (SpriteRenderer* s : e.componentsOf<SpriteRenderer>())
      if (s->alive() && s->isActiveAndEnabled())
        (s->overUi ? overUi : items).push_back({s->sortingOrder, s->serial(), s, nullptr, nullptr});
    for (const ParticleSystem* p : e.componentsOf<ParticleSystem>())
      if (p->alive() && p->isActiveAndEnabled()) items.push_back({p->sortingOrder, p->serial(), nullptr, p, nullptr});
    for (const TrailRenderer* t : e.componentsOf<TrailRenderer>())
      if (t->alive() && t->isActiveAndEnabled()) items.push_back({t->sortingOrder, t->serial(), nullptr, nullptr, t});
    for (const Light* l : e.componentsOf<Light>())
      if (l->alive() && l->isActiveAndEnabled()) items.push_back({l->sortingOrder, l->serial(), nullptr, nullptr, nullptr, l});
    auto byOrder = [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.serial < b.serial; };
    std::sort(items.begin(), items.end(), byOrder);
    std::sort(overUi.begin(), overUi.end(), byOrder);
  }
  const double now = e.clock().time;
  // Each camera draws `list` into its viewport; the first pass also clears the viewports.
  auto cameraPass = [&](const std::vector<Item>& list, bool clear) {
    for (std::size_t c = 0; c < cams.size(); ++c) {
      const Camera& cam = *cams[c];
      const Rect view = viewportOf(cam, screen);
      if (view.w <= 0 || view.h <= 0) continue;
      const bool whole = wholeWindow(view);
      if (clear && (c > 0 || !firstCovers)) d.clearRect(view, cam.backgroundColor);
      if (!clear && list.empty()) continue;
      if (!whole) d.setClip(view);
      for (const auto& it : list) {
        if (it.sprite) drawSprite(painter, cam, *it.sprite);
        else if (it.particles) drawParticles(painter, cam, *it.particles);
        else if (it.light) drawLight(painter, cam, *it.light);
        else drawTrail(d, cam, *it.trail, now);
      }
      if (!whole) d.clearClip();
    }
  };
  cameraPass(items, true);
  std::vector<const ScreenLayer*> layers;
  for (const ScreenLayer* l : e.componentsOf<ScreenLayer>())
    if (l->alive() && l->isActiveAndEnabled()) layers.push_back(l);
  std::stable_sort(layers.begin(), layers.end(),
                   [](const ScreenLayer* a, const ScreenLayer* b) { return a->layerOrder() < b->layerOrder(); });
  for (const ScreenLayer* l : layers) l->drawLayer(painter);
  if (!overUi.empty()) cameraPass(overUi, false);
  // A fade covers everything, UI included.
  for (const ScreenFade* f : e.componentsOf<ScreenFade>())
    if (f->alive() && f->opacity > 0) {
      Color col = f->color;
      col.a *= f->opacity;
      d.fillRect({0, 0, screen.x, screen.y}, col);
    }
  if (auto* overlay = e.system<OverlaySystem>()) overlay->drawOverlay(e, d);
}

}  // namespace eng
