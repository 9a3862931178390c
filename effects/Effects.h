// Decorative effects: lights that breathe, spinning and growing vortices, rotors, scrolling
// textures, timed spawners, a viewer that steps through effects, and a fading scene exit.
// Scenes set every field; no other code calls these.
#pragma once

#include <string>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/render/Light.h"
#include "platform/render/SpriteRenderer.h"

namespace fx {

using eng::AnimationCurve;
using eng::Color;
using eng::Vec2;
using eng::Vec3;
using eng::Weak;

/// Turns its object by `Speed` (Euler degrees, about its own axes) every physics step.
class Spin : public eng::Component {
 public:
  Vec3 Speed{0, 1, 0};
  static void describe(eng::Describe<Spin>& d) { d.field("Speed", &Spin::Speed); }
  void FixedUpdate() override;
};

/// A vortex that grows from one scale to another, spins its three quads ever faster, and is gone
/// `destroyTime` seconds after it starts.
class AccelerateBlackHole : public eng::Component {
 public:
  float Speed = 0.01f;
  std::vector<Weak<Spin>> Quads;
  Vec2 scaleRange{0.1f, 3};
  float scaleTime = 3;
  float destroyTime = 1;
  bool bStartScale = false;
  float startScaleTime = 0;
  float startTime = 0;

  static void describe(eng::Describe<AccelerateBlackHole>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Start() override;
  void Update() override;
  /// One grow step; it books the next one a physics step later until the end scale is reached.
  void StartScale();
};

/// Drives the intensity of the light on its object along a curve, once or over and over.
class LightAnimation : public eng::Component {
 public:
  AnimationCurve lightIntenseCurve;
  float m_DefaultIntensity = 0;
  bool disableOnAnimEnd = false;
  bool m_LoopAnimation = false;
  float lightIntenseAnimTime = 0;
  float delay = 0;
  Weak<eng::Light> m_Light;

  static void describe(eng::Describe<LightAnimation>& d);
  void Awake() override;
  void Update() override;
  /// Switches the light on (booked by Awake when there is a delay).
  void LightOn();
};

/// Removes a one-shot effect once its sound and particles have finished.
class Particle_Controller : public eng::Component {
 public:
  bool destoryAfterEndPlay = false;
  static void describe(eng::Describe<Particle_Controller>& d) {
    d.field("destoryAfterEndPlay", &Particle_Controller::destoryAfterEndPlay);
  }
  void Update() override;
};

/// Turns about the vertical axis by `speed` degrees a frame, scaled by the curve over time.
class Rotator : public eng::Component {
 public:
  AnimationCurve curve;
  float speed = 0;
  float time = 0;
  static void describe(eng::Describe<Rotator>& d);
  void Update() override;
};

/// Shows one effect of a list at a time; the up and down arrows (or Next and Previous) step
/// through it, wrapping round at either end.
class SpawnParticles : public eng::Component {
 public:
  std::vector<eng::TemplateRef> particles;
  int index = 0;
  Weak<eng::GameObject> currentParticle;

  static void describe(eng::Describe<SpawnParticles>& d);
  void Start() override;
  void Update() override;
  void Next();
  void Previous();

 private:
  void show();
};

/// Makes copies of a template at its own position, the time between them following a curve, and
/// stops for good once the curve's last key has passed.
class Spawner : public eng::Component {
 public:
  eng::TemplateRef pref_Obj;
  AnimationCurve curveInterval;
  float tempTime = 0;
  float time = 0;
  int spawned = 0;  // copies made, for the dump

  static void describe(eng::Describe<Spawner>& d);
  void Start() override;
  void Update() override;
};

/// Scrolls the picture of its sprite's material at a steady speed.
class TextureAnim : public eng::Component {
 public:
  Vec2 scrollSpeed{0, 0};
  Weak<eng::SpriteRenderer> rend;
  static void describe(eng::Describe<TextureAnim>& d);
  void Start() override;
  void Update() override;

 private:
  bool warned_ = false;
};

/// Turns its object about its own vertical axis, `speed` degrees a second the other way.
class CameraRotate_forDemo : public eng::Component {
 public:
  int speed = 10;
  static void describe(eng::Describe<CameraRotate_forDemo>& d) {
    d.field("speed", &CameraRotate_forDemo::speed);
  }
  void Update() override;
};

/// Leaves for `scene` through the screen fade.
class DemoScript : public eng::Component {
 public:
  std::string scene;
  Color loadToColor{1, 1, 1, 1};
  static void describe(eng::Describe<DemoScript>& d) {
    d.field("scene", &DemoScript::scene)
        .field("loadToColor", &DemoScript::loadToColor)
        .op("GoFade", &DemoScript::GoFade);
  }
  void GoFade();
};

}  // namespace fx
