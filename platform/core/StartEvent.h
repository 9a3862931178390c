// Fires a wired event when its object starts: scene set-up that needs no control pressed.
#pragma once

#include "platform/core/Component.h"

namespace eng {

class StartEvent : public Component {
 public:
  Event onStart;
  static void describe(Describe<StartEvent>& d) { d.field("onStart", &StartEvent::onStart); }
  void Start() override { onStart.Invoke(); }
};

}  // namespace eng
