// UI layout, hit testing and presses.
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/i18n/Translator.h"
#include "platform/input/Input.h"

namespace eng {

// Places UI objects on the window, draws them and turns touches into presses. rectOf works out a
// rectangle from the Canvas down through the parents at each call, and drawing and hit testing
// both start from it, so a control without a pressArea is pressed where it is seen. Text keeps its
// translated string and its fitted layout, and the second is checked against the first.
// UiPressSystem::press keeps a Hold for a contact and passes it through grab and letGo, which set
// the pressedNow flag that drawing reads to darken a button.
void Text::describe(Describe<Text>& d) {
  d.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("bold", &Text::bold)
      .field("translate", &Text::translate)
      .field("context", &Text::context)
      .field("format", &Text::format)
      .field("wrap", &Text::wrap)
      .field("minFontSize", &Text::minFontSize)
      .field("language", &Text::language)
      .state("shown", [](const Text& t) { return Json(t.shown()); });
}

void Text::validate(const ReadContext& ctx) const {
  if (fontSize <= 0 || fontSize > 400) ctx.fail("fontSize must be 1..400");
  if (minFontSize < 0 || minFontSize > fontSize) ctx.fail("minFontSize must be 0 (the default) up to fontSize");
  if (alignment < Left || alignment > Right) ctx.fail("alignment must be 0, 1 or 2");
  if (!language.empty() && !i18n::byCode(language)) ctx.fail("language '" + language + "' is not one the game has");
}

namespace {

/// The parts of `text` that stand where `format` has %s, or false when it does not read so.
bool formatParts(const std::string& format, const std::string& text, std::vector<std::string>& parts) {
  // The literal pieces around each %s, one more than there are holes: "Day %s of %s" gives "Day ",
  // " of " and an empty last piece.
  std::vector<std::string> literals;
  for (std::size_t at = 0;;) {
    const std::size_t hole = format.find("%s", at);
    literals.push_back(format.substr(at, hole == std::string::npos ? std::string::npos : hole - at));
    if (hole == std::string::npos) break;
    at = hole + 2;
  }
  const std::string& first = literals.front();
  const std::string& last = literals.back();
  // The size test keeps the first and last pieces from sharing characters: "aba" starts and ends
  // as "ab%sba" asks, but has 3 characters where 4 are needed.
  if (literals.size() < 2 || text.size() < first.size() + last.size() || text.compare(0, first.size(), first) != 0 ||
      text.compare(text.size() - last.size(), last.size(), last) != 0)
    return false;
  std::size_t at = first.size();
  const std::size_t end = text.size() - last.size();
  // Middle pieces match at their earliest place, so "Day 3 of 10 of 12" read by "Day %s of %s"
  // gives "3" and "10 of 12".
  for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
    const std::size_t found = text.find(literals[i], at);
    if (found == std::string::npos || found > end || literals[i].empty()) return false;
    parts.push_back(text.substr(at, found - at));
    at = found + literals[i].size();
  }
  parts.push_back(text.substr(at, end - at));
  return true;
}

}  // namespace

// Returns the raw text when there is no translator or nothing asks for one. Otherwise the result
// is kept in shown_ and reused while text, format, context, language and translator revision stay
// the same. The reference points into this component, so a later call can change what it refers
// to.
const std::string& Text::shown() const {
  const i18n::Translator* t = i18n::Translator::current();
  if (!t || (!translate && format.empty())) return text;
  Shown& c = shown_;
  if (c.revision == t->revision() && c.language == &t->language() && c.source == text && c.format == format &&
      c.context == context)
    return c.text;
  c.source = text;
  c.format = format;
  c.context = context;
  c.language = &t->language();
  c.revision = t->revision();
  std::vector<std::string> parts;
  // The pattern is translated once with its holes, then each part on its own, without the context.
  // Parts fill the holes in their original order, and a hole beyond the last part is left empty.
  if (!format.empty() && formatParts(format, text, parts)) {
    const std::string& f = t->translate(format, context);
    c.text.clear();
    std::size_t at = 0, part = 0;
    for (std::size_t hole; (hole = f.find("%s", at)) != std::string::npos; at = hole + 2) {
      c.text.append(f, at, hole - at);
      if (part < parts.size()) c.text += t->translate(parts[part++]);
    }
    c.text.append(f, at, std::string::npos);
  } else {
    c.text = translate ? t->translate(text, context) : text;
  }
  return c.text;
}

// The text's own language decides first, so a label can name another language in its own script;
// an unknown code falls back to the current one.
i18n::Face Text::face() const {
  if (!language.empty())
    if (const i18n::Language* l = i18n::byCode(language)) return l->face;
  const i18n::Translator* t = i18n::Translator::current();
  return t ? t->language().face : i18n::Face::Latin;
}

int Text::smallestSize() const {
  // The default is three fifths of fontSize rounded up: 24 gives (72 + 4) / 5 = 15.
  return minFontSize > 0 ? minFontSize : std::max(1, (fontSize * 3 + 4) / 5);
}

// The layout is refitted only when an input differs. The measure m is not compared: bold and face
// stand for it, so a caller has to build m from those two, as draw does.
const i18n::TextFit& Text::fit(const i18n::TextMeasure& m, float w, float h, float scale) const {
  const std::string& s = shown();
  const i18n::Face f = face();
  Fitted& c = fitted_;
  if (c.text == s && c.w == w && c.h == h && c.scale == scale && c.fontSize == fontSize &&
      c.minFontSize == minFontSize && c.wrap == wrap && c.bold == bold && c.face == f)
    return c.fit;
  c = {s, w, h, scale, fontSize, minFontSize, wrap, bold, f, {}};
  // Sizes become whole pixels, at least 1: size 25 at scale 0.5 is 12.5 and rounds to 13.
  const auto px = [&](int size) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale))); };
  c.fit = i18n::fitText(s, m, w, h, px(fontSize), px(smallestSize()), wrap);
  return c.fit;
}

namespace ui {

namespace {
// The smaller ratio wins, so the whole reference area fits: 800x600 on a 1600x900 screen gives 2
// and 1.5, hence 1.5.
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

// Climbs to the nearest Canvas and applies each level's offset on the way back; false when no
// Canvas is above. localScale changes only the object's own size: children anchor to the scaled
// rectangle but keep their own size.
bool rectOf(const GameObject* o, Rect& out) {
  if (!o) return false;
  const Vec2 screen = engine().screenSize();
  // A Canvas ends the climb, so even one nested under another starts from the window.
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
  // At scale 2 in a 1600x900 parent at 0,0, anchor and pivot 0.5, position 10,0 and size 100x40
  // put the anchor point at 820,450 and the rectangle at 720,410 with size 200x80.
  if (auto* rt = o->GetComponent<RectTransform>()) {
    const Vec2 anchorPt{parent.x + rt->anchor.x * parent.w + lp.x * s, parent.y + rt->anchor.y * parent.h + lp.y * s};
    const Vec2 size{rt->size.x * s * sc.x, rt->size.y * s * sc.y};
    out = {anchorPt.x - rt->pivot.x * size.x, anchorPt.y - rt->pivot.y * size.y, size.x, size.y};
  } else {
    out = {parent.x + lp.x * s, parent.y + lp.y * s, parent.w, parent.h};
  }
  return true;
}

bool pressRectOf(const GameObject* o, Rect& out) {
  if (!rectOf(o, out)) return false;
  const auto* rt = o->GetComponent<RectTransform>();
  if (!rt || rt->pressArea.w <= 0 || rt->pressArea.h <= 0) return true;
  const Canvas* canvas = canvasOf(o);
  const float s = canvas ? canvasScale(*canvas, engine().screenSize()) : 1;
  // pressArea is offset from the corner of the drawn rectangle and takes the canvas scale, but not
  // the object's localScale.
  const Rect& a = rt->pressArea;
  out = {out.x + a.x * s, out.y + a.y * s, a.w * s, a.h * s};
  return true;
}

// Nested groups multiply: 0.5 inside 0.5 gives 0.25. Disabled groups are passed over.
float groupAlpha(const GameObject* o) {
  float a = 1;
  for (; o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) a *= g->alpha;
  return a;
}

namespace {
// One enabled group that is not interactable blocks everything below it; an inner group cannot
// lift that.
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
    if (!pressRectOf(o, r) || !r.contains(pixel)) return;
    const Canvas* cv = canvasOf(o);
    const int order = cv ? cv->sortingOrder : 0;
    const long serial = c->serial();
    // Testing best first lets a control on a canvas with a negative sortingOrder be chosen,
    // although bestOrder starts at 0.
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
  // Checked again because the object may have been hit through its PointerEvents while its Button
  // is off.
  return b && b->isActiveAndEnabled() && b->interactable ? b : nullptr;
}

// Lists hits from the earliest created to the latest, regardless of canvas sorting order. Unlike
// pressTargetAt it ignores CanvasGroup and counts buttons that are not interactable.
std::vector<GameObject*> raycastAll(Vec2 pixel) {
  std::vector<std::pair<long, GameObject*>> hits;
  const auto under = [&](Component* c) {
    if (!c->alive() || !c->isActiveAndEnabled()) return;
    GameObject* o = &c->gameObject();
    Rect r;
    if (pressRectOf(o, r) && r.contains(pixel)) hits.emplace_back(c->serial(), o);
  };
  for (Image* img : engine().componentsOf<Image>())
    if (img->raycastTarget && !img->gameObject().GetComponent<Canvas>()) under(img);
  for (Button* b : engine().componentsOf<Button>()) under(b);
  std::sort(hits.begin(), hits.end());
  std::vector<GameObject*> out;
  // An object hit through both its Image and its Button keeps only its earlier place.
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
  // Leaving here skips the children too, whose alpha includes this object's groups.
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
  // A named sprite without a texture is skipped, because a null texture is what an Image with no
  // sprite passes on.
  if (!sprite.empty() && !tex) return;
  p.draw({r.x, r.y, r.w * fill, r.h}, tex, c, {0, 0, fill, 1});
}

// at.shade is not applied, so a label keeps its colour while its button is held.
void Text::draw(Painter& p, const Place& at) const {
  if (shown().empty()) return;
  const i18n::Face f = face();
  p.text(fit(DeviceTextMeasure(p.device(), bold, f), at.rect.w, at.rect.h, at.scale), bold, f, at.rect, alignment,
         withAlpha(color, at.alpha));
}

// Callers test o for null first, since null would match the holds that have no target.
int UiPressSystem::holders(const GameObject* o) const {
  int n = 0;
  for (const Hold& h : holds_) n += h.target.get() == o ? 1 : 0;
  return n;
}

void UiPressSystem::grab(Hold& h, GameObject* o, Vec2 at) {
  if (!o) return;
  // Counted before h.target is set, or this hold would count itself and onDown would never fire.
  const bool first = holders(o) == 0;
  h.target = o;
  if (auto* b = o->GetComponent<Button>()) b->pressedNow = true;
  if (auto* p = o->GetComponent<PointerEvents>(); p && p->isActiveAndEnabled()) {
    p->lastDrag = at;
    if (first) {
      p->held = true;
      p->onDown.Invoke();
    }
  }
}

void UiPressSystem::letGo(Hold& h, Vec2 at, bool click) {
  GameObject* o = h.target.get();
  // Cleared before counting, so only other fingers keep the control down; the last one to leave
  // brings onUp and the click.
  h.target = nullptr;
  if (!o || holders(o) > 0) return;
  if (auto* p = o->GetComponent<PointerEvents>(); p && p->held) {
    p->held = false;
    p->onUp.Invoke();
  }
  if (auto* b = o->GetComponent<Button>()) {
    b->pressedNow = false;
    // The click counts only if this button is still the top target at the lifting point, and it
    // comes after onUp.
    if (click && ui::buttonAt(at) == b) b->Press();
  }
}

// A finger may first touch in the middle of a scene, so the label follows from then on.
void TouchText::Update() {
  Text* t = gameObject().GetComponent<Text>();
  // shown_ makes this a single write, so a text set later by other code stays.
  if (!t || shown_ || !eng::input(engine()).touchScreen()) return;
  t->text = touchText;
  shown_ = true;
}

// A Hold with no target stays listed until its contact ends: the finger came down on nothing or
// slid off, and may still slide onto a pad.
void UiPressSystem::press(Engine& e) {
  using namespace ui;
  const Input& in = eng::input(e);
  const auto& touches = in.touches();
  const auto findHold = [&](int id) {
    return std::find_if(holds_.begin(), holds_.end(), [id](const Hold& h) { return h.id == id; });
  };
  // A contact that is gone without a lift seen here (a new engine's input) holds nothing.
  for (auto it = holds_.begin(); it != holds_.end();) {
    const int id = it->id;
    if (std::any_of(touches.begin(), touches.end(), [id](const Input::Touch& t) { return t.id == id; })) {
      ++it;
      continue;
    }
    // Copied and erased before letGo runs handlers, which then find the list without it. The
    // position is unused because click is false.
    Hold gone = *it;
    it = holds_.erase(it);
    letGo(gone, {0, 0}, false);
  }
  const Vec2 screen = e.screenSize();
  for (const Input::Touch& t : touches) {
    auto it = findHold(t.id);
    if (t.began && it != holds_.end()) {  // down again in the frame it lifted: the old press ends first
      Hold old = *it;
      holds_.erase(it);
      letGo(old, t.position, !t.swallowed);
      it = holds_.end();
    }
    if (t.swallowed) {
      if (it != holds_.end()) {
        Hold old = *it;
        holds_.erase(it);
        letGo(old, t.position, false);
      }
      continue;
    }
    if (t.began) {
      // Listed even when nothing is hit. The target is sought at downAt, since the finger may
      // already have moved on within the frame.
      holds_.push_back({t.id, nullptr});
      grab(holds_.back(), pressTargetAt(t.downAt), t.downAt);
      it = findHold(t.id);
    }
    if (it == holds_.end()) continue;  // a contact that came down on an advert
    if (GameObject* o = it->target.get()) {
      auto* p = o->GetComponent<PointerEvents>();
      Rect r;
      // A PointerEvents that is not a pad keeps its finger outside the rectangle, so a slider can
      // be dragged past its ends.
      const bool on = o->activeInHierarchy() && pressRectOf(o, r) && r.contains(t.position);
      // A control that went away lets go; a pad or a button lets go of a finger that slides off.
      if (!o->activeInHierarchy() || (!on && (!p || p->pad))) {
        letGo(*it, t.position, false);
      } else if (p && p->held && !t.began) {
        const Canvas* cv = canvasOf(o);
        const float s = cv ? std::min(screen.x / cv->referenceResolution.x, screen.y / cv->referenceResolution.y) : 1;
        // lastDrag moves only when a drag fires, so slow movement adds up. With dragStep 4 at
        // scale 1.5, onDrag fires 6 pixels from the last point.
        if (glm::length(t.position - p->lastDrag) >= p->dragStep * s) {
          p->lastDrag = t.position;
          p->onDrag.Invoke();
        }
      }
    }
    it = findHold(t.id);
    // Runs after the release above, so a finger sliding between pads gives onUp on one and onDown
    // on the next in the same frame.
    if (it != holds_.end() && !it->target.get() && !t.ended)
      if (GameObject* o = pressTargetAt(t.position))
        if (auto* p = o->GetComponent<PointerEvents>(); p && p->pad) grab(*it, o, t.position);
    it = findHold(t.id);
    if (t.ended && it != holds_.end()) {
      // A contact that began and ended in one frame also comes through here after its grab, so a
      // quick tap still clicks.
      Hold done = *it;
      holds_.erase(it);
      letGo(done, t.position, true);
    }
  }
}

}  // namespace eng
