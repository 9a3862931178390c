// The draw pass.
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/AssetPath.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ScreenFade.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"

namespace eng {

namespace {

int px(float v) { return std::clamp(static_cast<int>(std::lround(v)), 1, 4096); }

/// The raster size for a sprite drawn `v` pixels wide when it was last rastered at `last`: the
/// exact size, unless it is within 3% of the last one, so a sprite that breathes or tweens reuses
/// its raster instead of making a new one every frame.
int rasterPx(float v, float last) {
  if (last > 0 && std::abs(v - last) <= last * 0.03f) return px(last);
  return px(v);
}

/// The file of sprite `s`; empty, said once, when the name is refused.
const std::string& spritePath(const Engine& e, const std::string& s) {
  // Checking a name looks at the disk for links, and a frame draws the same few sprites again.
  static std::unordered_map<std::string, std::string> paths;
  auto [it, fresh] = paths.try_emplace(e.assetDir().string() + '\0' + s);
  if (fresh) {
    std::string why;
    it->second = assetPath(e.assetDir() / "sprites", s, why).string();
    if (it->second.empty()) log().error("sprite " + jsonExcerpt(Json(s)) + " " + why);
  }
  return it->second;
}

const Texture* spriteTexture(const Engine& e, RenderDevice& d, const std::string& s, int w, int h) {
  const std::string& path = spritePath(e, s);
  return path.empty() ? nullptr : d.svg(path, w, h);
}

void drawSprite(Engine& e, RenderDevice& d, const Camera& cam, SpriteRenderer& s) {
  if (s.sprite.empty() || s.color.a <= 0) return;
  const float hw = s.size.x * 0.5f, hh = s.size.y * 0.5f;
  const Transform& t = s.transform();
  const Vec3 local[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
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
  const Texture* tex = spriteTexture(e, d, s.sprite, static_cast<int>(s.rasterSize.x), static_cast<int>(s.rasterSize.y));
  if (!tex) return;
  Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  if (s.flipX) std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
  d.drawQuad(corners, tex, s.color, uv);
}

void drawParticles(Engine& e, RenderDevice& d, const Camera& cam, const ParticleSystem& ps) {
  if (ps.particles().empty()) return;
  std::vector<Vertex> verts;
  std::vector<int> idx;
  verts.reserve(ps.particles().size() * 4);
  idx.reserve(ps.particles().size() * 6);
  const Vec3 right = cam.transform().rotation() * Vec3(1, 0, 0);
  float maxPx = 1;
  for (const auto& p : ps.particles()) {
    const Vec3 w = ps.worldPosition(p);
    const Vec3 c = cam.WorldToScreenPoint(w);
    if (c.z <= 0) continue;
    const Vec3 edge = cam.WorldToScreenPoint(w + right * (p.size * 0.5f));
    const float r = glm::length(Vec2(edge) - Vec2(c));
    maxPx = std::max(maxPx, r * 2);
    const Color col = ps.colorOf(p);
    const int base = static_cast<int>(verts.size());
    verts.push_back({{c.x - r, c.y - r}, col, {0, 0}});
    verts.push_back({{c.x + r, c.y - r}, col, {1, 0}});
    verts.push_back({{c.x + r, c.y + r}, col, {1, 1}});
    verts.push_back({{c.x - r, c.y + r}, col, {0, 1}});
    for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
  }
  if (verts.empty()) return;
  const Texture* tex = ps.sprite.empty() ? nullptr : spriteTexture(e, d, ps.sprite, px(maxPx), px(maxPx));
  d.drawGeometry(verts, idx, tex);
}

Color withAlpha(Color c, float a) {
  c.a *= a;
  return c;
}

void drawUiObject(Engine& e, RenderDevice& d, const GameObject& o, float scale) {
  Rect r;
  if (!ui::rectOf(&o, r)) return;
  const float alpha = ui::groupAlpha(&o);
  if (alpha <= 0) return;
  const Button* button = o.GetComponent<Button>();
  const float press = button && button->pressedNow ? 0.8f : 1.f;
  for (const auto& cp : o.components()) {
    if (!cp->enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(cp.get())) {
      if (o.GetComponent<Canvas>()) continue;
      Color c = withAlpha(img->color, alpha);
      c.r *= press, c.g *= press, c.b *= press;
      float fill = img->fillMethod == Image::Horizontal ? static_cast<float>(img->fillAmount) : 1.f;
      if (fill <= 0 || c.a <= 0) continue;
      const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w * fill, r.y}, {r.x + r.w * fill, r.y + r.h}, {r.x, r.y + r.h}};
      const Vec2 uv[4] = {{0, 0}, {fill, 0}, {fill, 1}, {0, 1}};
      const Texture* tex = img->sprite.empty() ? nullptr : spriteTexture(e, d, img->sprite, px(r.w), px(r.h));
      if (!img->sprite.empty() && !tex) continue;
      d.drawQuad(corners, tex, c, uv);
    } else if (auto* txt = dynamic_cast<const Text*>(cp.get())) {
      if (txt->text.empty()) continue;
      const Texture* tex = d.text(txt->text, px(static_cast<float>(txt->fontSize) * scale), txt->bold);
      if (!tex) continue;
      const float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
      float x = r.x;
      if (txt->alignment == Text::Center) x = r.x + (r.w - tw) * 0.5f;
      if (txt->alignment == Text::Right) x = r.x + r.w - tw;
      const float y = r.y + (r.h - th) * 0.5f;
      const Vec2 corners[4] = {{x, y}, {x + tw, y}, {x + tw, y + th}, {x, y + th}};
      const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      d.drawQuad(corners, tex, withAlpha(txt->color, alpha), uv);
    }
  }
  for (const GameObject* c : o.children())
    if (c->activeSelf() && !c->destroyPending()) drawUiObject(e, d, *c, scale);
}

}  // namespace

void VisibilitySystem::lateUpdate(Engine& e) {
  std::vector<const Camera*> cams;
  for (const Camera* cam : e.componentsOf<Camera>())
    if (cam->alive() && cam->isActiveAndEnabled()) cams.push_back(cam);
  std::vector<std::pair<Weak<GameObject>, bool>> changes;
  for (SpriteRenderer* s : e.componentsOf<SpriteRenderer>()) {
    if (!s->alive() || !s->isActiveAndEnabled()) continue;
    const float hw = s->size.x * 0.5f, hh = s->size.y * 0.5f;
    const Vec3 local[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
    bool seen = false;
    for (const Camera* cam : cams) {
      Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
      bool front = false;
      for (const Vec3& l : local) {
        const Vec3 p = cam->WorldToScreenPoint(s->transform().transformPoint(l));
        front = front || p.z > 0;
        lo = glm::min(lo, Vec2(p));
        hi = glm::max(hi, Vec2(p));
      }
      const Rect r = cam->pixelRect();
      if (front && hi.x >= r.x && lo.x <= r.x + r.w && hi.y >= r.y && lo.y <= r.y + r.h) {
        seen = true;
        break;
      }
    }
    // Leaving the view is only news for a sprite that was in it.
    const bool changed = s->visibilityKnown ? seen != s->isVisible : seen;
    s->isVisible = seen;
    s->visibilityKnown = true;
    if (changed) changes.emplace_back(&s->gameObject(), seen);
  }
  // Reported after the walk: a handler may destroy or create objects.
  for (auto& [obj, seen] : changes) {
    GameObject* o = obj.get();
    if (!o) continue;
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (!c->alive() || !c->isActiveAndEnabled()) continue;
      seen ? c->OnBecameVisible() : c->OnBecameInvisible();
    }
  }
}

void drawScene(Engine& e, RenderDevice& d) {
  Camera* cam = Camera::main();
  d.beginFrame(cam ? cam->backgroundColor : Color{0, 0, 0, 1});
  if (cam) {
    // Sorting order first; within one order, creation order.
    struct Item {
      int order;
      long serial;
      SpriteRenderer* sprite;
      const ParticleSystem* particles;
    };
    std::vector<Item> items;
    for (SpriteRenderer* s : e.componentsOf<SpriteRenderer>())
      if (s->alive() && s->isActiveAndEnabled()) items.push_back({s->sortingOrder, s->serial(), s, nullptr});
    for (const ParticleSystem* p : e.componentsOf<ParticleSystem>())
      if (p->alive() && p->isActiveAndEnabled()) items.push_back({p->sortingOrder, p->serial(), nullptr, p});
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.serial < b.serial; });
    for (const auto& it : items) {
      if (it.sprite) drawSprite(e, d, *cam, *it.sprite);
      else drawParticles(e, d, *cam, *it.particles);
    }
  }
  std::vector<const Canvas*> canvases;
  for (const Canvas* cv : e.componentsOf<Canvas>())
    if (cv->alive() && cv->isActiveAndEnabled()) canvases.push_back(cv);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  const Vec2 screen = e.screenSize();
  for (const Canvas* cv : canvases) {
    const float s = std::min(screen.x / cv->referenceResolution.x, screen.y / cv->referenceResolution.y);
    drawUiObject(e, d, cv->gameObject(), s);
  }
  // A fade covers everything, UI included.
  for (const ScreenFade* f : e.componentsOf<ScreenFade>())
    if (f->alive() && f->opacity > 0) {
      Color col = f->color;
      col.a *= f->opacity;
      d.fillRect({0, 0, screen.x, screen.y}, col);
    }
}

}  // namespace eng
