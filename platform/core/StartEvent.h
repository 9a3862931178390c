// Wired events at an object's moments: scene set-up that needs no control pressed.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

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
/// With a delay, onShown waits that many real seconds and is called off if the object is hidden
/// first (a scripted moment that should follow what the object shows).
class ShownEvents : public Component {
 public:
  float delay = 0;  // real seconds
  Event onShown;
  Event onHidden;
  static void describe(Describe<ShownEvents>& d) {
    d.field("delay", &ShownEvents::delay)
        .field("onShown", &ShownEvents::onShown)
        .field("onHidden", &ShownEvents::onHidden);
  }
  void validate(const ReadContext& ctx) const override {
    if (!(delay >= 0 && delay <= 3600)) ctx.fail("delay must be 0 to 3600 seconds");
  }
  void OnEnable() override {
    if (delay <= 0)
      onShown.Invoke();
    else
      StartCoroutine("shown", showLater());
  }
  void OnDisable() override { onHidden.Invoke(); }

 private:
  Sequence showLater() {
    co_await WaitForSecondsRealtime(delay);
    onShown.Invoke();
  }
};

}  // namespace eng
