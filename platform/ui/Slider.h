// A slider: a value from 0 to 1 set by pressing or dragging along the control, shown by a fill
// and a knob.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Ui.h"

namespace eng {

/// The object's PointerEvents call Grab on press and drag: the value follows the pointer across
/// the object's rectangle. onChanged fires whenever the value changes.
class Slider : public Component {
 public:
  UnitFloat value{1};
  Weak<GameObject> fill;  // an Image whose fillAmount shows the value
  Weak<GameObject> knob;  // moved from knobFrom to knobTo (local x, reference pixels)
  float knobFrom = 0, knobTo = 100;
  float step = 0.05f;  // the value moves in steps of this (0: any value)
  Event onChanged;

  static void describe(Describe<Slider>& d);
  void Start() override { show(); }
  /// Sets the value (kept to 0..1, in steps) and fires onChanged when it changed.
  void SetValue(float v);
  /// Sets the value without firing onChanged (to show a value set elsewhere).
  void Show(float v);
  /// The value under the pointer.
  void Grab();

 private:
  void show();
};

}  // namespace eng
