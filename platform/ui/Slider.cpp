// Sliders.
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace eng {

// Turns a pointer position into a stepped value and shows it: Grab measures along the object's
// rectangle, and SetValue stores through Show before it decides whether onChanged fires.
void Slider::describe(Describe<Slider>& d) {
  d.field("value", &Slider::value)
      .field("fill", &Slider::fill)
      .field("knob", &Slider::knob)
      .field("knobFrom", &Slider::knobFrom)
      .field("knobTo", &Slider::knobTo)
      .field("step", &Slider::step)
      .field("onChanged", &Slider::onChanged)
      .op("SetValue", &Slider::SetValue)
      .op("Grab", &Slider::Grab);
}

void Slider::Show(float v) {
  // Snaps to the nearest multiple: with step 0.05, 0.43 / 0.05 is 8.6, which rounds to 9 and gives
  // 0.45.
  if (step > 0 && std::isfinite(v)) v = std::round(v / step) * step;
  value = v;
  show();
}

void Slider::SetValue(float v) {
  const float before = value;
  Show(v);
  // A drag that snaps to the value already held fires nothing.
  if (value != before) onChanged.Invoke();
}

void Slider::Grab() {
  Rect r;
  if (!ui::rectOf(&gameObject(), r) || r.w <= 0) return;
  SetValue((input(engine()).pointer().x - r.x) / r.w);
}

void Slider::show() {
  if (GameObject* f = fill.get())
    if (auto* img = f->GetComponent<Image>()) img->fillAmount = value;
  if (GameObject* k = knob.get())
    k->transform.localPosition.x = knobFrom + (knobTo - knobFrom) * value;
}

}  // namespace eng
