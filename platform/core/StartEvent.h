// Wired events at an object's moments: scene set-up that needs no control pressed.
#pragma once

#include "platform/core/Component.h"

namespace eng {

/// Fires when its object starts.
class StartEvent : public Component {
 public:
  Event onStart;
  static void describe(Describe<StartEvent>& d) { d.field("onStart", &StartEvent::onStart); }
  void Start() override { onStart.Invoke(); }
};

/// Fires each time its object is shown (and at load when it starts shown) and each time it is
/// hidden or goes: something that must run exactly while a part of the scene is on screen.
class ShownEvents : public Component {
 public:
  Event onShown;
  Event onHidden;
  static void describe(Describe<ShownEvents>& d) {
    d.field("onShown", &ShownEvents::onShown).field("onHidden", &ShownEvents::onHidden);
  }
  void OnEnable() override { onShown.Invoke(); }
  void OnDisable() override { onHidden.Invoke(); }
};

}  // namespace eng
