// The screen-space UI layer: canvases, rectangles, images with fill, text labels and buttons.
// UI rectangles are in reference pixels with the origin at the top left and y pointing down.
// A canvas draws its tree through the render layer's Painter, each control drawing itself.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/AssetPath.h"
#include "platform/core/Component.h"
#include "platform/core/System.h"
#include "platform/i18n/Language.h"
#include "platform/i18n/TextLayout.h"
#include "platform/render/Painter.h"

namespace eng {

/// A float kept within 0..1 on every write.
class UnitFloat {
 public:
  UnitFloat(float v = 1) : v_(clamp(v)) {}
  UnitFloat& operator=(float v) {
    v_ = clamp(v);
    return *this;
  }
  operator float() const { return v_; }

 private:
  static float clamp(float v) { return v != v ? 0.f : std::clamp(v, 0.f, 1.f); }
  float v_;
};

template <>
struct FieldCodec<UnitFloat> {
  static void read(const Json& j, UnitFloat& v, const ReadContext& c) {
    float f = 0;
    FieldCodec<float>::read(j, f, c);
    v = f;
  }
  static Json write(const UnitFloat& v) { return static_cast<float>(v); }
};

/// The root of a UI layer, drawn over the world in order of sortingOrder: its active objects
/// in tree order, each object's controls before its children.
class Canvas : public ScreenLayer {
 public:
  int sortingOrder = 0;
  Vec2 referenceResolution{540, 960};
  /// Lays the UI out in the window's largest centred rectangle of the reference shape, so a
  /// window of any other shape shows the same screen with bands beside or above it; else the
  /// whole window.
  bool fitPicture = true;
  static void describe(Describe<Canvas>& d) {
    d.field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("fitPicture", &Canvas::fitPicture);
  }
  int layerOrder() const override { return sortingOrder; }
  void drawLayer(Painter& p) const override;
};

/// A control that draws itself when its canvas draws (an image, a text label); a new kind of
/// control is a new subclass, and the renderer stays as it is.
class Graphic : public Component {
 public:
  /// Where and how the control's object is drawn this frame.
  struct Place {
    Rect rect;    // window pixels
    float alpha;  // the CanvasGroups' above it, multiplied
    float shade;  // a colour factor: below 1 while a button on the object is held down
    float scale;  // window pixels per reference pixel
  };
  virtual void draw(Painter& p, const Place& at) const = 0;
};

/// Fades a UI subtree and can stop it taking presses.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  static void describe(Describe<CanvasGroup>& d) {
    d.field("alpha", &CanvasGroup::alpha).field("interactable", &CanvasGroup::interactable);
  }
};

/// Where a UI element sits: the anchor is a point of the parent's rectangle (0..1), the object's
/// local position is the offset from it in reference pixels, the pivot a point of its own size.
class RectTransform : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
  /// Where a press counts, in reference pixels from the drawn rectangle's top left corner
  /// ([x, y, w, h]), so a small control still takes a fingertip; 0 wide or high: the drawn
  /// rectangle itself.
  Rect pressArea{0, 0, 0, 0};
  static void describe(Describe<RectTransform>& d) {
    d.field("anchor", &RectTransform::anchor)
        .field("pivot", &RectTransform::pivot)
        .field("size", &RectTransform::size)
        .field("pressArea", &RectTransform::pressArea);
  }
};

class Image : public Graphic {
 public:
  enum FillMethod { None = 0, Horizontal = 1 };
  std::string sprite;  // empty: a flat rectangle of the colour
  Color color;
  UnitFloat fillAmount{1};
  int fillMethod = None;
  bool raycastTarget = true;
  static void describe(Describe<Image>& d) {
    d.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod)
        .field("raycastTarget", &Image::raycastTarget);
  }
  void validate(const ReadContext& ctx) const override {
    checkAssetField(ctx, "sprite", "sprites", sprite);
    if (fillMethod != None && fillMethod != Horizontal) ctx.fail("fillMethod must be 0 (none) or 1 (horizontal)");
  }
  void draw(Painter& p, const Place& at) const override;
};

/// A label. What it shows is `text` in the game's language (from its catalog), fitted into its
/// rectangle: on one line at fontSize if it can, else over more lines (wrap), else smaller, down
/// to minFontSize.
class Text : public Graphic {
 public:
  enum Align { Left = 0, Center = 1, Right = 2 };
  std::string text;  // the English, as set by the scene or the code
  int fontSize = 24;  // reference pixels
  Color color{0.1f, 0.1f, 0.1f, 1};
  int alignment = Center;
  bool bold = false;
  bool translate = true;  // false: a name or a number, shown as it is
  std::string context;    // tells apart one English text that reads otherwise in some language
  /// A catalog text with %s where parts of `text` stand ("Highscore: %s"): the parts are kept
  /// (and translated where the catalog has them) and the rest read in the game's language.
  std::string format;
  bool wrap = true;
  int minFontSize = 0;    // 0: three fifths of fontSize
  std::string language;   // the language the text is written in, for its typeface; empty: the game's

  static void describe(Describe<Text>& d);
  void validate(const ReadContext& ctx) const override;

  /// What the player reads: the text in the game's language.
  const std::string& shown() const;
  /// The typeface it is drawn in.
  i18n::Face face() const;
  /// The smallest size it may shrink to, in reference pixels.
  int smallestSize() const;
  /// Laid out in a box of `w` x `h` pixels at `scale` pixels per reference pixel; kept while
  /// nothing it depends on changes.
  const i18n::TextFit& fit(const i18n::TextMeasure& m, float w, float h, float scale) const;
  void draw(Painter& p, const Place& at) const override;

 private:
  struct Shown {
    std::string source, format, context;
    const void* language = nullptr;
    unsigned revision = ~0u;
    std::string text;
  };
  struct Fitted {
    std::string text;
    float w = -1, h = -1, scale = 0;
    int fontSize = 0, minFontSize = 0;
    bool wrap = false, bold = false;
    i18n::Face face = i18n::Face::Latin;
    i18n::TextFit fit;
  };
  mutable Shown shown_;
  mutable Fitted fitted_;
};

/// A press and release over the button fires onClick.
class Button : public Component {
 public:
  Event onClick;
  bool interactable = true;
  static void describe(Describe<Button>& d) {
    d.field("onClick", &Button::onClick).field("interactable", &Button::interactable).op("Press", &Button::Press);
  }
  /// Fires onClick as a tap would.
  void Press() {
    if (interactable) onClick.Invoke();
  }
  bool pressedNow = false;  // held down by the pointer (drawn darker)
};

/// Press and release on a UI element, for gestures that start on it and end anywhere: onDown
/// when a press begins over it, onUp when that press is released, wherever the pointer is.
/// A `pad` (a run's on-screen controls) follows the finger instead: a finger that slides onto it
/// presses it and one that slides off lets it go. Several fingers may hold one: onDown comes
/// with the first, onUp once the last has gone.
class PointerEvents : public Component {
 public:
  Event onDown;
  Event onUp;
  Event onDrag;         // while held, each time the pointer has moved dragStep pixels
  float dragStep = 12;  // reference pixels
  bool pad = false;
  bool held = false;
  Vec2 lastDrag{0, 0};
  static void describe(Describe<PointerEvents>& d) {
    d.field("onDown", &PointerEvents::onDown)
        .field("onUp", &PointerEvents::onUp)
        .field("onDrag", &PointerEvents::onDrag)
        .field("dragStep", &PointerEvents::dragStep)
        .field("pad", &PointerEvents::pad)
        .state("held", &PointerEvents::held);
  }
};

/// A label that speaks to the hands in use: on a touch screen it shows `touchText` instead of
/// the text it was given (which names keys).
class TouchText : public Component {
 public:
  std::string touchText;
  static void describe(Describe<TouchText>& d) { d.field("touchText", &TouchText::touchText); }
  void Update() override;

 private:
  bool shown_ = false;  // touchText is on the label
};

namespace ui {
/// The object's rectangle in window pixels, if it is part of a canvas.
bool rectOf(const GameObject* o, Rect& out);
/// Where a press on the object counts, in window pixels: its rectangle, or its pressArea.
bool pressRectOf(const GameObject* o, Rect& out);
/// The canvas an object belongs to, null if none.
const Canvas* canvasOf(const GameObject* o);
/// Opacity from the CanvasGroups above the object.
float groupAlpha(const GameObject* o);
/// The top active button under the pointer, null if none.
Button* buttonAt(Vec2 pixel);
/// The top active object with a Button or PointerEvents under the pointer, null if none.
GameObject* pressTargetAt(Vec2 pixel);
/// Every active UI object under the pixel that a pointer ray hits: images that are raycast
/// targets and buttons, in creation order, each once.
std::vector<GameObject*> raycastAll(Vec2 pixel);
}  // namespace ui

/// Turns presses, drags and releases into button clicks and pointer events, for every contact
/// on its own: each holds the control it came down on until it lifts, slides off a pad or a
/// button, or is taken by an advert.
class UiPressSystem : public System {
 public:
  void press(Engine& e) override;

 private:
  struct Hold {
    int id;                   // the contact's (Input::Touch::id)
    Weak<GameObject> target;  // what it holds; none once it has let go
  };
  void grab(Hold& h, GameObject* o, Vec2 at);
  /// Lets go of what `h` holds; a button is clicked when `click` and the contact is still on it.
  void letGo(Hold& h, Vec2 at, bool click);
  int holders(const GameObject* o) const;

  std::vector<Hold> holds_;
};

}  // namespace eng
