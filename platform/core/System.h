// Engine systems: the services that take part in every frame at fixed phases (devices, presses,
// physics, visibility, tweens, drawing, automation), and the typed component lists they walk.
//
// A frame, with the phases systems take part in marked [phase] and component moments plain:
//   [input]       queued input applies; device pumps (the microphone)
//                 Start of components that have not started
//   [calls]       operations called from outside (scripts, bots)
//   [press]       presses: UI first, then pressed colliders
//                 per fixed step of 0.02 s: FixedUpdate, then [fixedStep] (physics, triggers)
//                 Update; delayed calls; timed sequences; LateUpdate
//   [lateUpdate]  reports that need the frame's final positions (visibility)
//   [tweens]      timed property animations
//   [render]      drawing
//                 end-of-frame waits
//   [endOfFrame]  what reads the finished frame (dumps, screenshots)
//                 deferred destruction; a scene load asked for during the frame
//   [frameDone]   after the frame is complete (input reset, the stored settings' commit)
// Within a phase, systems run in the order they were added. A system keeps its own state as
// members (never statics keyed by engine) and visits only its own components through
// Engine::componentsOf<T>(), which the engine keeps up to date as components come and go.
#pragma once

namespace eng {

class Engine;

class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System() = default;

  virtual void input(Engine&) {}
  virtual void calls(Engine&) {}
  virtual void press(Engine&) {}
  virtual void fixedStep(Engine&) {}
  virtual void lateUpdate(Engine&) {}
  virtual void tweens(Engine&) {}
  virtual void render(Engine&) {}
  virtual void endOfFrame(Engine&) {}
  virtual void frameDone(Engine&) {}
};

}  // namespace eng
