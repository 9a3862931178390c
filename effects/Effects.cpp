/*
 * Drives small visual effects: turning and growing objects, animated lights, scrolling textures,
 * and timed or key-driven spawning. The components mostly work alone on their own object; the
 * exception is AccelerateBlackHole, which speeds up the Spin components it is given while they do
 * the turning in their fixed updates. Time is kept in two ways: as a start stamp compared with the
 * game clock, or as a sum of frame times used to read a curve. Some effects also end themselves by
 * destroying their object or switching off their light.
 */
#include "effects/Effects.h"

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ScreenFade.h"

namespace fx {

namespace {
float gameTime() { return static_cast<float>(eng::engine().clock().time); }

/// Where a template puts its object when made at its own place.
Vec3 ownPosition(const eng::TemplateRef& t) {
  // The origin is the answer whenever the template is empty or its position is not an array of
  // exactly three numbers.
  Vec3 p{0, 0, 0};
  if (!t || !t.description->is_object() || !t.description->contains("position")) return p;
  const eng::Json& j = (*t.description)["position"];
  if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number())
    p = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return p;
}
}  // namespace

// Speed is the turn per fixed step, not per second, so changing the fixed step changes how fast
// things spin.
void Spin::FixedUpdate() { transform().Rotate(Speed); }

void AccelerateBlackHole::describe(eng::Describe<AccelerateBlackHole>& d) {
  d.field("Speed", &AccelerateBlackHole::Speed)
      .field("Quads", &AccelerateBlackHole::Quads)
      .field("scaleRange", &AccelerateBlackHole::scaleRange)
      .field("scaleTime", &AccelerateBlackHole::scaleTime)
      .field("destroyTime", &AccelerateBlackHole::destroyTime)
      .state("bStartScale", &AccelerateBlackHole::bStartScale)
      .state("startScaleTime", &AccelerateBlackHole::startScaleTime)
      .state("startTime", &AccelerateBlackHole::startTime)
      .state("localScale",
             [](const AccelerateBlackHole& b) {
               return eng::FieldCodec<Vec3>::write(b.transform().localScale);
             })
      .op("StartScale", &AccelerateBlackHole::StartScale);
}

// Update drives the first three spins, and StartScale divides by scaleTime. Writing the test as
// !(scaleTime > 0) also rejects NaN.
void AccelerateBlackHole::validate(const eng::ReadContext& ctx) const {
  if (Quads.size() < 3)
    ctx.fail("field 'Quads' needs three spin components, got " + std::to_string(Quads.size()));
  if (!(scaleTime > 0)) ctx.fail("field 'scaleTime' must be above 0");
}

void AccelerateBlackHole::Start() {
  StartScale();
  startTime = gameTime();
}

// The first call stamps the time and sets the starting size; later calls come from Invoke, one
// fixed step apart, until the size reaches scaleRange.y. If scaleRange.y is not above
// scaleRange.x, the first call is also the last.
void AccelerateBlackHole::StartScale() {
  if (!bStartScale) {
    bStartScale = true;
    startScaleTime = gameTime();
    transform().localScale = Vec3(scaleRange.x);
  }
  // The size grows linearly with the time since the stamp. With scaleRange (1, 3) and scaleTime 2,
  // half a second gives 1 + 2 * 0.5 / 2 = 1.5.
  const float s =
      scaleRange.x + (scaleRange.y - scaleRange.x) * (gameTime() - startScaleTime) / scaleTime;
  transform().localScale = Vec3(s);
  if (s < scaleRange.y) Invoke("StartScale", eng::engine().clock().fixedDeltaTime);
}

void AccelerateBlackHole::Update() {
  for (std::size_t i = 0; i < 3 && i < Quads.size(); ++i)
    if (Spin* q = Quads[i].get()) q->Speed += Vec3(Speed);
  // The lifetime counts from Start and does not wait for the growth, so a destroyTime shorter than
  // scaleTime cuts the growth off.
  if (gameTime() - startTime >= destroyTime) eng::engine().Destroy(&gameObject());
}

void LightAnimation::describe(eng::Describe<LightAnimation>& d) {
  d.field("lightIntenseCurve", &LightAnimation::lightIntenseCurve)
      .field("m_DefaultIntensity", &LightAnimation::m_DefaultIntensity)
      .field("disableOnAnimEnd", &LightAnimation::disableOnAnimEnd)
      .field("m_LoopAnimation", &LightAnimation::m_LoopAnimation)
      .field("delay", &LightAnimation::delay)
      .state("lightIntenseAnimTime", &LightAnimation::lightIntenseAnimTime)
      .state("lightOn",
             [](const LightAnimation& a) { return eng::Json(a.m_Light && a.m_Light->enabled()); })
      .state(
          "intensity",
          [](const LightAnimation& a) { return eng::Json(a.m_Light ? a.m_Light->intensity : 0.f); })
      .op("LightOn", &LightAnimation::LightOn);
}

// A delayed light is switched off before its first Update. Update returns early while it is off,
// so the curve time stays at 0 and the animation plays from its beginning once LightOn runs.
void LightAnimation::Awake() {
  m_Light = gameObject().GetComponent<eng::Light>();
  if (delay > 0 && m_Light) {
    m_Light->setEnabled(false);
    Invoke("LightOn", delay);
  }
}

void LightAnimation::LightOn() {
  if (eng::Light* l = m_Light.get()) l->setEnabled(true);
}

void LightAnimation::Update() {
  eng::Light* light = m_Light.get();
  if (!light || !light->enabled()) return;
  // The curve plays up to and including its last key. With a last key at 1 and frames of 0.4 it is
  // read at 0, 0.4 and 0.8; the next frame, at 1.2, takes an end branch. With neither looping nor
  // disabling set, the light keeps the last intensity it was given.
  if (lightIntenseAnimTime <= lightIntenseCurve.lastKeyTime()) {
    light->intensity = lightIntenseCurve.Evaluate(lightIntenseAnimTime);
    lightIntenseAnimTime += eng::deltaTime();
  } else if (m_LoopAnimation) {
    // The default intensity shows for one frame between two rounds of the curve.
    light->intensity = m_DefaultIntensity;
    lightIntenseAnimTime = 0;
  } else if (disableOnAnimEnd) {
    light->setEnabled(false);
  }
}

// The object stays while its sound or a particle system found in its children is still playing,
// and for good if destoryAfterEndPlay is off. With neither present, it goes at the first Update.
void Particle_Controller::Update() {
  if (auto* a = gameObject().GetComponent<eng::AudioSource>(); a && a->isPlaying()) return;
  if (!destoryAfterEndPlay) return;
  if (gameObject().FindComponentInChildren<eng::ParticleSystem>([](const eng::ParticleSystem& p) { return p.isPlaying(); }))
    return;
  eng::engine().Destroy(&gameObject());
}

void Rotator::describe(eng::Describe<Rotator>& d) {
  d.field("curve", &Rotator::curve)
      .field("speed", &Rotator::speed)
      .state("time", &Rotator::time)
      .state("yaw", [](const Rotator& r) {
        const Vec3 f = r.transform().rotation() * Vec3(0, 0, 1);
        return eng::Json(glm::degrees(std::atan2(f.x, f.z)));
      });
}

void Rotator::Update() {
  time += eng::deltaTime();
  const float a = curve.Evaluate(time);
  // The yaw from where the forward axis points: Euler angles read back from a quaternion fold
  // past 90 degrees, and the yaw must keep growing the whole way round.
  const Vec3 f = transform().rotation() * Vec3(0, 0, 1);
  const float yaw = glm::degrees(std::atan2(f.x, f.z));
  // The curve value times speed is added per frame, and pitch and roll are set to 0. A yaw of 170
  // turned by 20 becomes 190, which atan2 reads back next frame as -170: the same heading, so the
  // turn goes on without a jump.
  transform().setRotation(eng::Quat(glm::radians(Vec3(0, yaw + a * speed, 0))));
}

void SpawnParticles::describe(eng::Describe<SpawnParticles>& d) {
  d.field("particles", &SpawnParticles::particles)
      .state("index", &SpawnParticles::index)
      .state("currentParticle", &SpawnParticles::currentParticle)
      .op("Next", &SpawnParticles::Next)
      .op("Previous", &SpawnParticles::Previous);
}

// Also serves show() as the step that makes the object. An index outside the list, as with an
// empty one, makes nothing.
void SpawnParticles::Start() {
  if (index >= 0 && index < static_cast<int>(particles.size()))
    currentParticle = eng::engine().Instantiate(particles[index], ownPosition(particles[index]));
}

void SpawnParticles::Update() {
  const eng::Input& in = eng::input(eng::engine());
  if (in.keyDown("Up") || in.keyDown("Pad Up"))
    Next();
  else if (in.keyDown("Down") || in.keyDown("Pad Down"))
    Previous();
}

void SpawnParticles::Next() {
  // Wraps past the end: with three templates, index 2 goes to 3 and then to 0.
  index += 1;
  if (index > static_cast<int>(particles.size()) - 1) index = 0;
  show();
}

void SpawnParticles::Previous() {
  index -= 1;
  // With an empty list this gives -1, which the range test in Start turns away.
  if (index < 0) index = static_cast<int>(particles.size()) - 1;
  show();
}

void SpawnParticles::show() {
  if (eng::GameObject* o = currentParticle.get()) eng::engine().Destroy(o);
  // Cleared by hand because Start leaves the handle as it was when the index is out of range.
  currentParticle = nullptr;
  Start();
}

void Spawner::describe(eng::Describe<Spawner>& d) {
  d.field("pref_Obj", &Spawner::pref_Obj)
      .field("curveInterval", &Spawner::curveInterval)
      .state("tempTime", &Spawner::tempTime)
      .state("time", &Spawner::time)
      .state("spawned", &Spawner::spawned);
}

void Spawner::Start() { tempTime = gameTime(); }

// Two clocks work together: time, summed from the first Update, picks the point on the curve, and
// tempTime marks the last attempt, from which the interval is measured. The first object therefore
// waits one interval after Start, and at most one is made per frame.
void Spawner::Update() {
  time += eng::deltaTime();
  if (time > curveInterval.lastKeyTime()) return;  // finished for good
  if (gameTime() - tempTime >= curveInterval.Evaluate(time)) {
    // The wait restarts even if nothing could be made; spawned counts only the objects that were.
    tempTime = gameTime();
    if (eng::engine().Instantiate(pref_Obj, transform().position())) ++spawned;
  }
}

// The offset is reported as null while there is no sprite or material to read it from.
void TextureAnim::describe(eng::Describe<TextureAnim>& d) {
  d.field("scrollSpeed", &TextureAnim::scrollSpeed).state("offset", [](const TextureAnim& t) {
    const eng::SpriteRenderer* r = t.rend.get();
    const eng::Material* m = r ? r->material.get() : nullptr;
    return m ? eng::FieldCodec<Vec2>::write(m->mainTextureOffset) : eng::Json(nullptr);
  });
}

void TextureAnim::Start() { rend = gameObject().GetComponent<eng::SpriteRenderer>(); }

void TextureAnim::Update() {
  eng::SpriteRenderer* r = rend.get();
  eng::Material* m = r ? r->material.get() : nullptr;
  if (!m) {
    // The error is logged once rather than every frame. The material is looked up again each time,
    // so scrolling begins if the sprite gets one later.
    if (!warned_)
      eng::log().error("TextureAnim on '" + eng::pathOf(&gameObject()) +
                       "': no sprite with a material to scroll");
    warned_ = true;
    return;
  }
  // The offset comes from the game clock rather than a running sum, so objects with the same
  // scrollSpeed stay in step whenever they were made. A speed of 0.25 gives an offset of 0.5 at 2
  // seconds.
  m->SetTextureOffset("_MainTex", gameTime() * scrollSpeed);
}

// Scaled by the frame time, so speed is a turn per second, unlike in Rotator; a positive speed
// turns the negative way about y.
void CameraRotate_forDemo::Update() {
  transform().Rotate({0, -static_cast<float>(speed) * eng::deltaTime(), 0});
}

void DemoScript::GoFade() { eng::ScreenFade::FadeTo(scene, loadToColor, 1); }

}  // namespace fx
