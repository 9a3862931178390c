// Strokes and pokes: the gesture reader and the cat's answers.
#include "pet/Petting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics3d/Physics3D.h"
#include "platform/render/Camera.h"

namespace pet {

// Must come before move and release, which measure from the point and time set here; clearing both
// distances keeps the last gesture out of this one.
void Gesture::press(eng::Vec2 p, double now) {
  start = last = p;
  pressedAt = now;
  travel = 0;
  farthest = 0;
}

// Returns true only for a step that counted towards a stroke. The last point and the farthest
// distance are updated before any early return, so swipes and steps off the zone still count
// against a poke, and the next step is measured from here.
bool Gesture::move(eng::Vec2 p, double /*now*/, float dt, bool overStrokeZone) {
  const float step = glm::distance(p, last);
  last = p;
  farthest = std::max(farthest, glm::distance(p, start));
  // Guards the division below: a frame with no time passed gives no speed, and a hand at rest adds
  // nothing.
  if (!(dt > 0) || step <= 0) return false;
  const float speed = step / dt;
  if (speed > maxStrokeSpeed) {
    travel = 0;  // a swipe starts the count again
    return false;
  }
  // Unlike a swipe, a step too slow or off the zone keeps the travel gathered so far, so a stroke
  // may pause and go on.
  if (!overStrokeZone || speed < minStrokeSpeed) return false;
  travel += step;
  return true;
}

Gesture::Kind Gesture::release(eng::Vec2 p, double now) const {
  // The farthest point counts as well as the last, so a hand that goes out and comes back to its
  // start is not taken for a poke.
  const float moved = std::max(farthest, glm::distance(p, start));
  if (now - pressedAt <= pokeSeconds && moved < pokeDistance) return Kind::Poke;
  return stroking() ? Kind::Stroke : Kind::None;
}

// These words are what the "mood" state reports, and some differ from the enum's names. The return
// after the switch covers a value outside the enum.
const char* CatTouch::stateName(State s) {
  switch (s) {
    case State::Calm: return "calm";
    case State::Purring: return "purring";
    case State::Flinch: return "annoyed";
    case State::Away: return "turnedAway";
    case State::Stir: return "stirring";
  }
  return "calm";
}

void CatTouch::describe(eng::Describe<CatTouch>& d) {
  d.field("features", &CatTouch::features)
      .field("store", &CatTouch::store)
      .field("shower", &CatTouch::shower)
      .field("body", &CatTouch::body)
      .field("face", &CatTouch::face)
      .field("eyes", &CatTouch::eyes)
      .field("tail", &CatTouch::tail)
      .field("dirt", &CatTouch::dirt)
      .field("tailDirt", &CatTouch::tailDirt)
      .field("purr", &CatTouch::purr)
      .field("mrrp", &CatTouch::mrrp)
      .field("hiss", &CatTouch::hiss)
      .field("strokeZones", &CatTouch::strokeZones)
      .field("pokeZones", &CatTouch::pokeZones)
      .field("purringSprite", &CatTouch::purringSprite)
      .field("annoyedSprite", &CatTouch::annoyedSprite)
      .field("awaySprite", &CatTouch::awaySprite)
      .field("minStrokeSpeed", &CatTouch::minStrokeSpeed)
      .field("maxStrokeSpeed", &CatTouch::maxStrokeSpeed)
      .field("strokeDistance", &CatTouch::strokeDistance)
      .field("pokeSeconds", &CatTouch::pokeSeconds)
      .field("pokeDistance", &CatTouch::pokeDistance)
      .field("stillSeconds", &CatTouch::stillSeconds)
      .field("purrFade", &CatTouch::purrFade)
      .field("purrVolume", &CatTouch::purrVolume)
      .field("flinchSeconds", &CatTouch::flinchSeconds)
      .field("pokeGap", &CatTouch::pokeGap)
      .field("pokesToHiss", &CatTouch::pokesToHiss)
      .field("awaySeconds", &CatTouch::awaySeconds)
      .field("stirSeconds", &CatTouch::stirSeconds)
      .field("eatSeconds", &CatTouch::eatSeconds)
      .field("tailSwingSeconds", &CatTouch::tailSwingSeconds)
      .field("tailDegrees", &CatTouch::tailDegrees)
      .field("tailRiseSeconds", &CatTouch::tailRiseSeconds)
      .field("idleState", &CatTouch::idleState)
      .field("leanState", &CatTouch::leanState)
      .field("flinchState", &CatTouch::flinchState)
      .field("awayState", &CatTouch::awayState)
      .field("stirState", &CatTouch::stirState)
      .state("mood", [](const CatTouch& c) { return eng::Json(stateName(c.state_)); })
      .state("purrLevel", [](const CatTouch& c) { return eng::Json(c.purrLevel_); })
      .state("pokeRun", [](const CatTouch& c) { return eng::Json(c.pokeRun_); })
      .state("tailAngle", [](const CatTouch& c) { return eng::Json(c.tailAngle_); })
      .state("purrs", [](const CatTouch& c) { return eng::Json(c.purrs_); })
      .state("flinches", [](const CatTouch& c) { return eng::Json(c.flinches_); })
      .state("hisses", [](const CatTouch& c) { return eng::Json(c.hisses_); })
      .state("stirs", [](const CatTouch& c) { return eng::Json(c.stirs_); });
}

void CatTouch::validate(const eng::ReadContext& ctx) const {
  for (const auto& [name, value] :
       {std::pair{"purringSprite", &purringSprite}, {"annoyedSprite", &annoyedSprite}, {"awaySprite", &awaySprite}})
    eng::checkAssetField(ctx, name, "sprites", *value);
  // Swish divides by this value. Written as a negated test so that a NaN is refused too, as in the
  // two checks below.
  if (!(tailSwingSeconds > 0)) ctx.fail("'tailSwingSeconds' must be above 0, got " + std::to_string(tailSwingSeconds));
  if (!(tailDegrees >= 0 && tailDegrees <= 90))
    ctx.fail("'tailDegrees' must be from 0 to 90, got " + std::to_string(tailDegrees));
  if (!(tailRiseSeconds >= 0)) ctx.fail("'tailRiseSeconds' must be 0 or more, got " + std::to_string(tailRiseSeconds));
}

namespace {

// Where the pointer is in the world: the camera is orthographic, so the ray's x and y.
std::optional<eng::Ray> pointerRay() {
  const eng::Camera* cam = eng::Camera::main();
  if (!cam) return std::nullopt;
  return cam->ScreenPointToRay(eng::input(eng::engine()).pointer());
}

eng::Vec2 flat(const eng::Ray& r) { return {r.origin.x, r.origin.y}; }

void play(const eng::Weak<eng::AudioSource>& s) {
  if (auto* a = s.get()) a->PlayOneShot();
}

}  // namespace

// True when the pointer's ray meets the enabled collider of an active zone. Without a main camera,
// or with a ray of no length, nothing is under the pointer.
bool CatTouch::over(const std::vector<eng::Weak<eng::GameObject>>& zones) const {
  const auto ray = pointerRay();
  if (!ray) return false;
  const float len = glm::length(ray->direction);
  if (!(len > 0)) return false;
  // Brought to length 1 so that distances along the ray are in world units.
  const eng::Ray unit{ray->origin, ray->direction / len};
  for (const auto& z : zones) {
    const eng::GameObject* o = z.get();
    if (!o || !o->activeInHierarchy()) continue;
    if (const auto* c = o->GetComponent<eng::Collider3D>(); c && c->enabled() && eng::rayDistance(unit, c->worldShape()))
      return true;
  }
  return false;
}

// While this holds, pokes are ignored and strokes have no effect, and Update drops an answer
// already showing.
bool CatTouch::busy() const {
  const house::HouseState& h = house::state();
  if (h.stored(house::keys::kCurrentMain) == 2) return true;  // a deadly bite was taken
  if (const auto* st = store.get(); st && st->currentfood) return true;                                    // the drag
  if (const auto* sh = shower.get(); sh && sh->currentobj) return true;                                    // the sock
  if (h.cleaning) return true;
  // Update sets this time when a bite begins; a bite at 10 s with `eatSeconds` of 2 keeps the cat
  // busy until 12 s.
  return eng::engine().clock().time < eatingUntil_;
}

// Changes the mood, its end time and the body's pose together. Purring and Calm pass 0 seconds
// because Update tests `until_` only for Flinch, Away and Stir. The mood changes even when there
// is no body to pose.
void CatTouch::enter(State s, float seconds, int bodyState) {
  state_ = s;
  until_ = eng::engine().clock().time + seconds;
  auto* a = body.get();
  if (!a) return;
  // Back to idle only from a pose of ours: listening or a death keeps its own.
  if (s == State::Calm && a->GetInteger("state") != setBodyState_) return;
  a->SetInteger("state", bodyState);
  // Remembered so that a later return to Calm can tell whether the body still holds a pose set
  // here or something else has changed it.
  setBodyState_ = bodyState;
}

// Starts a gesture that Update then follows until release. Whether it may become a poke is settled
// by the zone pressed, not by where the hand lets go.
void CatTouch::pressedOn(const eng::GameObject& zone) {
  const auto ray = pointerRay();
  if (!ray) return;
  pressing_ = true;
  pokeZonePress_ = std::any_of(pokeZones.begin(), pokeZones.end(), [&](const auto& z) { return z.get() == &zone; });
  // Copied at each press, so a changed setting takes effect from the next gesture and never
  // halfway through one.
  gesture_.minStrokeSpeed = minStrokeSpeed;
  gesture_.maxStrokeSpeed = maxStrokeSpeed;
  gesture_.strokeDistance = strokeDistance;
  gesture_.pokeSeconds = pokeSeconds;
  gesture_.pokeDistance = pokeDistance;
  gesture_.press(flat(*ray), eng::engine().clock().time);
}

void CatTouch::poke(double now) {
  if (house::state().sleeping || busy() || state_ == State::Away) return;
  // A poke within `pokeGap` of the last lengthens the run, a later one starts again at 1. With
  // `pokesToHiss` at 3, three quick pokes give a flinch, a flinch and a hiss.
  pokeRun_ = now - lastPoke_ <= pokeGap ? pokeRun_ + 1 : 1;
  lastPoke_ = now;
  if (pokeRun_ >= pokesToHiss) {
    // Cleared so that the cat's patience starts afresh after a hiss.
    pokeRun_ = 0;
    ++hisses_;
    eng::log().info("the cat hisses");
    play(hiss);
    enter(State::Away, awaySeconds, awayState);
  } else {
    ++flinches_;
    play(mrrp);
    enter(State::Flinch, flinchSeconds, flinchState);
  }
}

// Each frame goes from bite to gesture, then mood, purr and tail. The order matters: the gesture
// may change the mood, the mood decides the purr, and the tail's reach follows the purr's level.
void CatTouch::Update() {
  const eng::Engine& e = eng::engine();
  const double now = e.clock().time;
  const float dt = e.clock().deltaTime;
  // A bite starts when the mouth begins to chew.
  if (const auto* st = store.get()) {
    const auto* mouth = st->mouthanimator.get();
    const auto* anim = mouth ? mouth->m_animatior.get() : nullptr;
    const bool eating = anim && anim->GetInteger("state") == 2;
    // Timed from the frame chewing starts; without the `wasEating_` test the end would be pushed
    // on for as long as the animation lasts.
    if (eating && !wasEating_) eatingUntil_ = now + eatSeconds;
    wasEating_ = eating;
  }
  const eng::Input& in = eng::input(eng::engine());
  bool stroked = false;
  if (pressing_) {
    const auto ray = pointerRay();
    // If the camera is gone, the last known point stands in, so the hand seems still and a release
    // is still handled.
    const eng::Vec2 p = ray ? flat(*ray) : gesture_.last;
    if (in.pointerHeld() && !in.pointerReleasedThisFrame()) {
      // Called on every held frame, since move also keeps the gesture's record. A stroke takes
      // effect while the hand is still moving, not at release.
      if (gesture_.move(p, now, dt, over(strokeZones)) && gesture_.stroking()) stroked = true;
    } else {
      pressing_ = false;
      if (pokeZonePress_ && gesture_.release(p, now) == Gesture::Kind::Poke) poke(now);
    }
  }
  const bool blocked = busy();
  if (stroked && !blocked && state_ != State::Away && state_ != State::Flinch) {
    if (house::state().sleeping) {
      // Not entered again while stirring, so the time is not stretched. If the stroking goes on
      // after `stirSeconds`, the cat stirs once more.
      if (state_ != State::Stir) {
        ++stirs_;
        enter(State::Stir, stirSeconds, stirState);
      }
    } else {
      // The pose and the count change only when a purr begins; each further stroking frame just
      // renews `lastStroke_`.
      if (state_ != State::Purring) {
        ++purrs_;
        enter(State::Purring, 0, leanState);
      }
      lastStroke_ = now;
    }
  }
  // The purr follows the hand: full while it strokes, fading once it stops.
  const bool handOn = state_ == State::Purring && !blocked && !house::state().sleeping && pressing_ &&
                      now - lastStroke_ <= stillSeconds;
  // With `purrFade` of 2 s and a frame of 0.1 s the level drops by 0.05; a fade of 0 silences it
  // at once.
  const float fade = purrFade > 0 ? dt / purrFade : 1.f;
  purrLevel_ = handOn ? 1.f : std::max(0.f, purrLevel_ - fade);
  // The mood outlasts the hand until the fade is over, so the picture and the sound end together.
  if (state_ == State::Purring && !handOn && purrLevel_ <= 0) enter(State::Calm, 0, idleState);
  if ((state_ == State::Flinch || state_ == State::Away || state_ == State::Stir) && now >= until_)
    enter(State::Calm, 0, idleState);
  // Drops the pose at once, while a purr still sounding fades out over the next frames.
  if (blocked && state_ != State::Calm) enter(State::Calm, 0, idleState);
  if (auto* s = purr.get()) {
    // Set before Play so that the sound starts at the right loudness. The playing tests keep it
    // from being restarted each frame.
    s->volume = purrVolume * purrLevel_;
    if (purrLevel_ > 0 && !s->isPlaying()) s->Play();
    if (purrLevel_ <= 0 && s->isPlaying()) s->Stop();
  }
  swish(dt);
}

// Works out the tail's angle only; LateUpdate applies it. Outside a purr all three values go back
// to 0, so the next one begins with the tail at rest.
void CatTouch::swish(float dt) {
  if (state_ != State::Purring) {
    tailTime_ = tailLevel_ = tailAngle_ = 0;
    return;
  }
  // The reach follows the purr down as it fades, but grows gently: a stroke that comes back to a
  // fading purr would otherwise snap the tail out to its full swing.
  const float rise = tailRiseSeconds > 0 ? dt / tailRiseSeconds : 1.f;
  // With `tailRiseSeconds` of 0.5 and frames of 0.1 s the reach grows by 0.2 a frame, and the
  // minimum holds it to the purr's level.
  tailLevel_ = std::min(purrLevel_, tailLevel_ + rise);
  // With `tailSwingSeconds` of 1 the tail is at one side after 0.5 s, back at the middle after 1 s
  // and at the other side after 1.5 s.
  tailTime_ += dt;
  // A sine from rest: each swing between the two sides eases out of one and into the other.
  tailAngle_ = tailDegrees * tailLevel_ * std::sin(std::numbers::pi_v<float> * tailTime_ / tailSwingSeconds);
}

// Overrides the face and shuts the eyes while an answer shows. Calm and Stir write neither, and
// nothing here opens the eyes again or puts the old face back.
void CatTouch::LateUpdate() {
  // Runs after the look has chosen the face by mood, so an answer shows over it.
  const std::string* sprite = nullptr;
  bool eyesShut = false;
  switch (state_) {
    case State::Purring: sprite = &purringSprite, eyesShut = true; break;
    case State::Flinch: sprite = &annoyedSprite, eyesShut = true; break;
    case State::Away: sprite = &awaySprite, eyesShut = true; break;
    case State::Calm:
    case State::Stir: break;
  }
  // A mood with no sprite set leaves the face as it was, though the eyes are still switched off.
  if (sprite && !sprite->empty())
    if (auto* f = face.get()) f->sprite = *sprite;
  if (eyesShut)
    if (auto* e = eyes.get()) e->SetActive(false);
  // The purring picture has no tail painted in; this one stands in for it, and only for it.
  const bool shown = state_ == State::Purring && !purringSprite.empty() && face.get();
  // Zero whenever the tail piece is hidden, which also lays its mud flat.
  const float angle = shown ? tailAngle_ : 0.f;
  if (auto* t = tail.get()) {
    if (t->activeSelf() != shown) t->SetActive(shown);
    t->transform.setLocalEulerAngles({0, 0, angle});
  }
  // The tail's mud is the body's, and at rest it lies on the painted tails of the other pictures.
  if (auto* td = tailDirt.get()) {
    if (const auto* d = dirt.get()) td->color = d->color;
    td->transform().setLocalEulerAngles({0, 0, angle});
  }
}

// Ends the press as well, so a hand still down when this is switched on again does not carry on
// the old gesture.
void CatTouch::OnDisable() {
  pressing_ = false;
  purrLevel_ = 0;
  // Switched off, this no longer runs LateUpdate: the tail must not stay out beside a painted one.
  tailTime_ = tailLevel_ = tailAngle_ = 0;
  if (auto* t = tail.get()) {
    t->SetActive(false);
    t->transform.setLocalEulerAngles({0, 0, 0});
  }
  if (auto* td = tailDirt.get()) td->transform().setLocalEulerAngles({0, 0, 0});
  if (auto* s = purr.get()) s->Stop();
  // Goes through enter so that the body returns to idle only from a pose set here. When already
  // calm, the body is not touched.
  if (state_ != State::Calm) {
    enter(State::Calm, 0, idleState);
  }
}

}  // namespace pet
