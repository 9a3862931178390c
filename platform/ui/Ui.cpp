// UI layout, hit testing and presses.
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace eng {
namespace ui {

namespace {
float canvasScale(const Canvas& c, Vec2 screen) {
  const float sx = c.referenceResolution.x > 0 ? screen.x / c.referenceResolution.x : 1;
  const float sy = c.referenceResolution.y > 0 ? screen.y / c.referenceResolution.y : 1;
  return std::min(sx, sy);
}
}  // namespace

const Canvas* canvasOf(const GameObject* o) {
  for (; o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) return c;
  return nullptr;
}

bool rectOf(const GameObject* o, Rect& out) {
  if (!o) return false;
  const Vec2 screen = engine().screenSize();
  if (auto* c = o->GetComponent<Canvas>()) {
    const Rect window{0, 0, screen.x, screen.y};
    out = c->fitPicture ? fitShape(window, c->referenceResolution) : window;
    return true;
  }
  Rect parent;
  if (!rectOf(o->parent(), parent)) return false;
  const Canvas* canvas = canvasOf(o);
  const float s = canvas ? canvasScale(*canvas, screen) : 1;
  const Vec3 lp = o->transform.localPosition;
  const Vec3 sc = o->transform.localScale;
  if (auto* rt = o->GetComponent<RectTransform>()) {
    const Vec2 anchorPt{parent.x + rt->anchor.x * parent.w + lp.x * s, parent.y + rt->anchor.y * parent.h + lp.y * s};
    const Vec2 size{rt->size.x * s * sc.x, rt->size.y * s * sc.y};
    out = {anchorPt.x - rt->pivot.x * size.x, anchorPt.y - rt->pivot.y * size.y, size.x, size.y};
  } else {
    out = {parent.x + lp.x * s, parent.y + lp.y * s, parent.w, parent.h};
  }
  return true;
}

float groupAlpha(const GameObject* o) {
  float a = 1;
  for (; o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) a *= g->alpha;
  return a;
}

namespace {
bool groupsInteractable(const GameObject* o) {
  for (; o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
  return true;
}
}  // namespace

GameObject* pressTargetAt(Vec2 pixel) {
  GameObject* best = nullptr;
  int bestOrder = 0;
  // Later in creation order draws on top; higher canvas sorting order draws on top.
  long bestSerial = -1;
  const auto consider = [&](Component* c) {
    if (!c->alive() || !c->isActiveAndEnabled()) return;
    GameObject* o = &c->gameObject();
    if (!groupsInteractable(o)) return;
    Rect r;
    if (!rectOf(o, r) || !r.contains(pixel)) return;
    const Canvas* cv = canvasOf(o);
    const int order = cv ? cv->sortingOrder : 0;
    const long serial = c->serial();
    if (!best || order > bestOrder || (order == bestOrder && serial > bestSerial)) {
      best = o;
      bestOrder = order;
      bestSerial = serial;
    }
  };
  for (Button* b : engine().componentsOf<Button>())
    if (b->interactable) consider(b);
  for (PointerEvents* p : engine().componentsOf<PointerEvents>()) consider(p);
  return best;
}

Button* buttonAt(Vec2 pixel) {
  GameObject* o = pressTargetAt(pixel);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  return b && b->isActiveAndEnabled() && b->interactable ? b : nullptr;
}

std::vector<GameObject*> raycastAll(Vec2 pixel) {
  std::vector<std::pair<long, GameObject*>> hits;
  const auto under = [&](Component* c) {
    if (!c->alive() || !c->isActiveAndEnabled()) return;
    GameObject* o = &c->gameObject();
    Rect r;
    if (rectOf(o, r) && r.contains(pixel)) hits.emplace_back(c->serial(), o);
  };
  for (Image* img : engine().componentsOf<Image>())
    if (img->raycastTarget && !img->gameObject().GetComponent<Canvas>()) under(img);
  for (Button* b : engine().componentsOf<Button>()) under(b);
  std::sort(hits.begin(), hits.end());
  std::vector<GameObject*> out;
  for (const auto& [serial, o] : hits)
    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  return out;
}

}  // namespace ui

namespace {

Color withAlpha(Color c, float a) {
  c.a *= a;
  return c;
}

void drawObject(Painter& p, const GameObject& o, float scale) {
  Rect r;
  if (!ui::rectOf(&o, r)) return;
  const float alpha = ui::groupAlpha(&o);
  if (alpha <= 0) return;
  const Button* button = o.GetComponent<Button>();
  const Graphic::Place at{r, alpha, button && button->pressedNow ? 0.8f : 1.f, scale};
  for (const auto& c : o.components())
    if (c->enabled())
      if (auto* g = dynamic_cast<const Graphic*>(c.get())) g->draw(p, at);
  for (const GameObject* child : o.children())
    if (child->activeSelf() && !child->destroyPending()) drawObject(p, *child, scale);
}

}  // namespace

// The UI spans the whole window, bands included.
void Canvas::drawLayer(Painter& p) const {
  const Vec2 screen = p.screen();
  drawObject(p, gameObject(), std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y));
}

void Image::draw(Painter& p, const Place& at) const {
  if (gameObject().GetComponent<Canvas>()) return;
  const Rect& r = at.rect;
  Color c = withAlpha(color, at.alpha);
  c.r *= at.shade, c.g *= at.shade, c.b *= at.shade;
  float fill = fillMethod == Horizontal ? static_cast<float>(fillAmount) : 1.f;
  // A draining bar moves a whole pixel at a time, so the frames between look the same and an
  // idle screen need not be drawn again.
  if (fill < 1 && r.w > 0) fill = std::round(r.w * fill) / r.w;
  if (fill <= 0 || c.a <= 0) return;
  const Texture* tex = sprite.empty() ? nullptr : p.sprite(sprite, r.w, r.h);
  if (!sprite.empty() && !tex) return;
  p.draw({r.x, r.y, r.w * fill, r.h}, tex, c, {0, 0, fill, 1});
}

void Text::draw(Painter& p, const Place& at) const {
  if (text.empty()) return;
  const Texture* tex = p.text(text, static_cast<float>(fontSize) * at.scale, bold);
  if (!tex) return;
  const Rect& r = at.rect;
  const float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
  float x = r.x;
  if (alignment == Center) x = r.x + (r.w - tw) * 0.5f;
  if (alignment == Right) x = r.x + r.w - tw;
  p.draw({x, r.y + (r.h - th) * 0.5f, tw, th}, tex, withAlpha(color, at.alpha));
}

void UiPressSystem::press(Engine& e) {
  using namespace ui;
  const Input& in = eng::input(e);
  if (in.pointerPressedThisFrame()) {
    if (GameObject* old = pressed_.get())
      if (auto* b = old->GetComponent<Button>()) b->pressedNow = false;
    GameObject* o = pressTargetAt(in.pointer());
    pressed_ = o;
    if (o) {
      if (auto* b = o->GetComponent<Button>()) b->pressedNow = true;
      if (auto* p = o->GetComponent<PointerEvents>(); p && p->isActiveAndEnabled()) {
        p->held = true;
        p->lastDrag = in.pointer();
        p->onDown.Invoke();
      }
    }
  }
  if (in.pointerHeld() && !in.pointerPressedThisFrame())
    if (GameObject* o = pressed_.get())
      if (auto* p = o->GetComponent<PointerEvents>(); p && p->held) {
        const Canvas* cv = canvasOf(o);
        const Vec2 screen = e.screenSize();
        const float s = cv ? std::min(screen.x / cv->referenceResolution.x, screen.y / cv->referenceResolution.y) : 1;
        if (glm::length(in.pointer() - p->lastDrag) >= p->dragStep * s) {
          p->lastDrag = in.pointer();
          p->onDrag.Invoke();
        }
      }
  if (in.pointerReleasedThisFrame()) {
    GameObject* o = pressed_.get();
    pressed_ = nullptr;
    if (o) {
      if (auto* p = o->GetComponent<PointerEvents>(); p && p->held) {
        p->held = false;
        p->onUp.Invoke();
      }
      if (auto* b = o->GetComponent<Button>()) {
        b->pressedNow = false;
        if (buttonAt(in.pointer()) == b) b->Press();
      }
    }
  }
}

}  // namespace eng
