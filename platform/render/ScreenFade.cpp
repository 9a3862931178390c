// Scene transitions through a full-screen colour.
#include "platform/render/ScreenFade.h"

#include <algorithm>

namespace eng {

namespace {
// Drives a scene change as a small state machine: FadeTo finds or creates the fade and sets it to
// Out, then Update raises opacity to 1, asks for the scene load once and lowers opacity until the
// phase is Idle again.
const char* phaseName(ScreenFade::Phase p) {
  switch (p) {
    case ScreenFade::Phase::Out: return "out";
    case ScreenFade::Phase::In: return "in";
    default: return "idle";
  }
}
}  // namespace

void ScreenFade::describe(Describe<ScreenFade>& d) {
  d.state("opacity", &ScreenFade::opacity)
      .state("scene", &ScreenFade::scene)
      .state("color", &ScreenFade::color)
      .state("phase", [](const ScreenFade& f) { return Json(phaseName(f.phase)); });
}

ScreenFade* ScreenFade::active() {
  for (ScreenFade* f : engine().componentsOf<ScreenFade>())
    if (f->alive() && f->phase != Phase::Idle) return f;
  return nullptr;
}

void ScreenFade::FadeTo(const std::string& scene, Color color, float rate) {
  Engine& e = engine();
  ScreenFade* f = nullptr;
  // A living fade is reused and its opacity kept, so a call made at opacity 0.4 with rate 2 turns
  // opaque after another 0.3 seconds, with no jump.
  for (ScreenFade* s : e.componentsOf<ScreenFade>())
    if (s->alive()) f = s;
  if (!f) {
    GameObject* o = e.CreateObject("[ScreenFade]");
    e.DontDestroyOnLoad(o);
    f = o->AddComponent<ScreenFade>();
  }
  f->color = color;
  // At a rate of zero or less the fade would never turn opaque, so the scene would never load.
  f->rate = rate > 0 ? rate : 1;
  f->scene = scene;
  f->phase = Phase::Out;
  f->loadAsked = false;
}

void ScreenFade::Update() {
  const float step = rate * engine().clock().unscaledDeltaTime;
  if (phase == Phase::Out) {
    opacity = std::min(1.f, opacity + step);
    if (opacity >= 1 && !loadAsked) {
      loadAsked = true;
      engine().LoadScene(scene);
      phase = Phase::In;  // the load happens at the end of this frame, under a black screen
    }
  } else if (phase == Phase::In) {
    opacity = std::max(0.f, opacity - step);
    if (opacity <= 0) phase = Phase::Idle;
  }
}

}  // namespace eng
