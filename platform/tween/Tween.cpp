// The ease curves and the tween phase.
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

// Turns elapsed game time into eased transform changes. The first part holds the ease curves,
// which map progress 0..1 to a blend factor, and the table tying ease kinds to their scene names.
// TweenSystem keeps one list of running tweens: start appends, the tween phase applies them in
// list order and drops the finished ones, and kill removes those of one object. The functions in
// the tween namespace are thin calls that find the current engine's system and pick the kind of
// tween.
constexpr float kPi = std::numbers::pi_v<float>;
// Slack in seconds for the end test: frame times add up with rounding, so a 1 second tween at
// 0.9999995 counts as finished instead of running one more frame.
constexpr double kTimeEpsilon = 1e-6;

float power(float t, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}
float inPow(float t, int n) { return power(t, n); }
float outPow(float t, int n) { return 1 - power(1 - t, n); }
float inOutPow(float t, int n) {
  // The first half is the power curve squeezed into 0..0.5 and the second is its mirror image;
  // both give 0.5 at the middle. For n = 3, t = 0.25 gives 4 * 0.015625 = 0.0625 and t = 0.75
  // gives 1 - 0.125 / 2 = 0.9375.
  return t < 0.5f ? power(2, n - 1) * power(t, n) : 1 - power(-2 * t + 2, n) / 2;
}

float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  // Four pieces of one parabola. Since n equals d * d, this first piece reaches exactly 1 at t = 1
  // / d; the later ones are shifted and lifted so that they dip to 0.75, 0.9375 and 0.984375 and
  // return to 1 where the next begins. Changing one constant alone would break the joins.
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// A triangle wave over the (eased) phase: 0 → 1 → 0 → 1 for three crossings.
float flash(float phase) {
  const float p = phase * kFlashCrossings;
  const float k = std::floor(p);
  const float f = p - k;
  // Even crossings rise and odd ones fall. A phase of 0.4 gives p = 1.2, so crossing 1 is 0.2 of
  // the way down and the result is 0.8; a phase of 1 gives p = 3, an odd crossing at its start,
  // hence 1.
  return static_cast<int>(k) % 2 == 0 ? f : 1 - f;
}

// Sets how far the back eases overshoot: with this value InBack dips to about -0.1 before it heads
// for the end.
constexpr float kBack = 1.70158f;

}  // namespace

float easeValue(Ease e, float t) {
  // The ends are answered here because some formulas miss them: InExpo would give 2^-10 at 0. NaN
  // also lands here and yields 0, and the square roots of the circular eases never see a negative
  // argument.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return inPow(t, 2);
    case Ease::OutQuad: return outPow(t, 2);
    case Ease::InOutQuad: return inOutPow(t, 2);
    case Ease::InCubic: return inPow(t, 3);
    case Ease::OutCubic: return outPow(t, 3);
    case Ease::InOutCubic: return inOutPow(t, 3);
    case Ease::InQuart: return inPow(t, 4);
    case Ease::OutQuart: return outPow(t, 4);
    case Ease::InOutQuart: return inOutPow(t, 4);
    case Ease::InQuint: return inPow(t, 5);
    case Ease::OutQuint: return outPow(t, 5);
    case Ease::InOutQuint: return inOutPow(t, 5);
    case Ease::InExpo: return std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InElastic:
      return -std::pow(2.f, 10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic:
      return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic: {
      const float s = std::sin((20 * t - 11.125f) * (2 * kPi / 4.5f));
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * s) / 2 : std::pow(2.f, -20 * t + 10) * s / 2 + 1;
    }
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      // The overshoot is enlarged because each half of this curve covers only half the distance.
      constexpr float c = kBack * 1.525f;
      const float u = 2 * t;
      return t < 0.5f ? u * u * ((c + 1) * u - c) / 2 : ((u - 2) * (u - 2) * ((c + 1) * (u - 2) + c) + 2) / 2;
    }
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    case Ease::Flash: return flash(t);
    // The phase is eased before the wave is taken, which changes the spacing of the blinks and not
    // their height. Here the first crossing lasts until t * t = 1/3, about t = 0.58, leaving the
    // other two for the remaining time.
    case Ease::InFlash: return flash(inPow(t, 2));
    case Ease::OutFlash: return flash(outPow(t, 2));
    case Ease::InOutFlash: return flash(inOutPow(t, 2));
  }
  // Reached only by a value outside the enum, which then behaves as linear.
  return t;
}

const std::vector<std::string>& easeNames() {
  // The position of a name is the numeric value of its ease kind, and the lookups below cast
  // between the two. A new kind must take the same place in the enum and in this list.
  static const std::vector<std::string> names = {
      "Linear",    "InSine",     "OutSine",      "InOutSine",  "InQuad",     "OutQuad",     "InOutQuad",
      "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",   "InOutQuart",  "InQuint",
      "OutQuint",  "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo",  "InCirc",      "OutCirc",
      "InOutCirc", "InElastic",  "OutElastic",   "InOutElastic", "InBack",   "OutBack",     "InOutBack",
      "InBounce",  "OutBounce",  "InOutBounce",  "Flash",      "InFlash",    "OutFlash",    "InOutFlash"};
  return names;
}

const char* easeName(Ease e) {
  const auto i = static_cast<std::size_t>(e);
  // The pointer refers to a string in the static table, so it stays valid after the call. A value
  // outside the table is named "Linear".
  return i < easeNames().size() ? easeNames()[i].c_str() : "Linear";
}

bool easeFromName(const std::string& name, Ease& out) {
  const auto& n = easeNames();
  const auto it = std::find(n.begin(), n.end(), name);
  if (it == n.end()) return false;
  out = static_cast<Ease>(it - n.begin());
  return true;
}

void FieldCodec<Ease>::read(const Json& j, Ease& v, const ReadContext& c) {
  // A string has to match a name exactly, including case; "4" in quotes is refused, whereas the
  // number 4 selects InQuad. The variable is left alone when nothing matches.
  if (j.is_string() && easeFromName(j.get<std::string>(), v)) return;
  int i = 0;
  if (!j.is_string() && detail::toInt(j, i) && i >= 0 && i < static_cast<int>(easeNames().size())) {
    v = static_cast<Ease>(i);
    return;
  }
  c.fail("expected an ease kind (Linear, InSine ... InOutFlash), got " + jsonExcerpt(j));
}

// --- The tween phase ---------------------------------------------------------------------

namespace {
Quat worldRotationLookingAt(Transform& t, Vec3 target) {
  // Borrows the transform to let LookAt do the calculation, then puts the old rotation back, so
  // that the turn can start from where the object really faces.
  const Quat before = t.rotation();
  t.LookAt(target);
  const Quat after = t.rotation();
  t.setRotation(before);
  return after;
}
}  // namespace

void TweenSystem::start(Transform& t, Kind kind, Vec3 to, Quat toRotation, float seconds, Ease ease) {
  const double now = Engine::hasCurrent() ? engine().clock().time : 0;
  // The start values stay empty until the first application. Negative durations are raised to 0
  // because a negative one marks a spent tween. Existing tweens on the same property are not
  // cancelled: while both run, the one started later is applied last and decides the value.
  tweens_.push_back({Weak<GameObject>(&t.gameObject()), kind, {}, to, {}, toRotation, std::max(0.0, double(seconds)), now,
                     ease});
}

int TweenSystem::kill(const Transform& t) {
  const GameObject* o = &t.gameObject();
  const auto before = tweens_.size();
  // The property keeps the value last applied. Entries whose object is gone do not match here; the
  // tween phase sweeps them out.
  std::erase_if(tweens_, [o](const Tween& w) { return w.target.get() == o; });
  return static_cast<int>(before - tweens_.size());
}

int TweenSystem::countOn(const Transform& t) const {
  const GameObject* o = &t.gameObject();
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [o](const Tween& w) { return w.target.get() == o; }));
}

void TweenSystem::tweens(Engine& e) {
  const double now = e.clock().time;
  // Index loop over those present at the start: nothing here adds tweens, but stay safe.
  const std::size_t n = tweens_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Tween& w = tweens_[i];
    GameObject* o = w.target.get();
    if (!o) continue;
    Transform& t = o->transform;
    // The start value is read at first application, in list order. If an older tween lands on 10
    // in this same phase, a newer one on that property starts from exactly 10.
    if (!w.begun) {
      w.begun = true;
      switch (w.kind) {
        case Kind::Position: w.from = t.position(); break;
        case Kind::LocalPosition: w.from = t.localPosition; break;
        case Kind::LocalScale: w.from = t.localScale; break;
        case Kind::LocalRotation: w.qfrom = t.localRotation; break;
        case Kind::Rotation: w.qfrom = t.rotation(); break;
      }
    }
    const double elapsed = now - w.startTime;
    // A duration of 0 is finished at its first application, which also keeps the division below
    // from dividing by zero.
    const bool done = elapsed + kTimeEpsilon >= w.seconds;
    // A 2 second tween started at 10 is a quarter through at 10.5; with InQuad that gives k =
    // 0.0625.
    const float k = done ? 1.f : easeValue(w.ease, static_cast<float>(elapsed / w.seconds));
    switch (w.kind) {
      // The last step writes the target itself rather than the blend, so no rounding error
      // remains. Before that, k may leave 0..1 for the elastic and back eases and carry the value
      // past either end.
      case Kind::Position: t.setPosition(done ? w.to : w.from + (w.to - w.from) * k); break;
      case Kind::LocalPosition: t.localPosition = done ? w.to : w.from + (w.to - w.from) * k; break;
      case Kind::LocalScale: t.localScale = done ? w.to : w.from + (w.to - w.from) * k; break;
      // Slerp takes the shorter arc: from 0 to 350 degrees the object turns back by 10.
      case Kind::LocalRotation: t.localRotation = done ? w.qto : glm::slerp(w.qfrom, w.qto, k); break;
      case Kind::Rotation: t.setRotation(done ? w.qto : glm::slerp(w.qfrom, w.qto, k)); break;
    }
    // Only marked here and erased after the loop, so the indices still to be visited do not shift.
    if (done) w.seconds = -1;  // spent
  }
  std::erase_if(tweens_, [](const Tween& w) { return w.seconds < 0 || !w.target; });
}

// --- Calls for game code -----------------------------------------------------------------

namespace tween {
namespace {
TweenSystem* tweens() {
  auto* s = Engine::hasCurrent() ? engine().system<TweenSystem>() : nullptr;
  if (!s) log().error("tween: the engine has no tween system");
  return s;
}
}  // namespace

void moveTo(Transform& t, Vec3 world, float seconds, Ease ease) {
  if (auto* s = tweens()) s->start(t, TweenSystem::Kind::Position, world, {}, seconds, ease);
}
void moveLocalTo(Transform& t, Vec3 local, float seconds, Ease ease) {
  if (auto* s = tweens()) s->start(t, TweenSystem::Kind::LocalPosition, local, {}, seconds, ease);
}
void rotateLocalTo(Transform& t, Vec3 eulerDegrees, float seconds, Ease ease) {
  // Only the final orientation is kept, not the angles, so a turn to 360 degrees from 0 shows no
  // spin.
  if (auto* s = tweens()) s->start(t, TweenSystem::Kind::LocalRotation, {}, Quat(glm::radians(eulerDegrees)), seconds, ease);
}
void lookAt(Transform& t, Vec3 target, float seconds, Ease ease) {
  // The target rotation is computed once, at the call; moving the object afterwards does not
  // re-aim it.
  if (auto* s = tweens()) s->start(t, TweenSystem::Kind::Rotation, {}, worldRotationLookingAt(t, target), seconds, ease);
}
void scaleTo(Transform& t, Vec3 localScale, float seconds, Ease ease) {
  if (auto* s = tweens()) s->start(t, TweenSystem::Kind::LocalScale, localScale, {}, seconds, ease);
}
int killAll(Transform& t) {
  auto* s = tweens();
  return s ? s->kill(t) : 0;
}
int countOn(const Transform& t) {
  // Looks the system up directly instead of through tweens(), so asking for a count without a
  // system gives 0 and logs nothing.
  auto* s = Engine::hasCurrent() ? engine().system<TweenSystem>() : nullptr;
  return s ? s->countOn(t) : 0;
}
}  // namespace tween

}  // namespace eng
