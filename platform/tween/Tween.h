// Timed property animation: move, turn, look at and scale a transform over game seconds with an
// ease. Tweens are applied in the frame's tween phase, after every update and late update, at the
// game time since they were started, so they stand still with a time scale of 0. A tween takes its
// start value at its first application, after the tweens started before it: a tween that begins
// in the frame another on the same property ends picks up exactly where that one landed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/System.h"

namespace eng {

/// Ease kinds, in the order their scene names are listed (easeNames()).
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  // Blinks between start and end a few times and lands on the end; the In and Out kinds bunch
  // the blinks towards the end or the start.
  Flash, InFlash, OutFlash, InOutFlash,
};

/// The ease used where none is chosen (turns and scales of a waypoint path).
inline constexpr Ease kDefaultEase = Ease::InOutSine;
/// How many times a flash ease crosses between start and end (odd, so it ends at the end).
inline constexpr int kFlashCrossings = 3;

/// Eased progress for linear progress `t` in 0..1: 0 at 0, exactly 1 at 1, overshooting
/// between for elastic and back.
float easeValue(Ease e, float t);
const std::vector<std::string>& easeNames();
const char* easeName(Ease e);
/// False when `name` is not an ease kind.
bool easeFromName(const std::string& name, Ease& out);

/// Runs every tween in the tween phase; installed with the standard systems.
class TweenSystem : public System {
 public:
  enum class Kind { Position, LocalPosition, LocalRotation, Rotation, LocalScale };

  void tweens(Engine& e) override;

  /// Starts a tween to `to` (a rotation for the rotation kinds) from the property's value at its
  /// first application.
  void start(Transform& t, Kind kind, Vec3 to, Quat toRotation, float seconds, Ease ease);
  /// Drops every tween of `t` where it stands, without completing it; returns how many.
  int kill(const Transform& t);
  /// How many tweens are running on `t`.
  int countOn(const Transform& t) const;
  std::size_t size() const { return tweens_.size(); }

 private:
  struct Tween {
    Weak<GameObject> target;
    Kind kind;
    Vec3 from, to;
    Quat qfrom, qto;
    double seconds;
    double startTime;
    Ease ease;
    bool begun = false;
  };
  std::vector<Tween> tweens_;
};

/// The tweening calls game code uses. Each acts on the current engine's TweenSystem and logs one
/// error line when there is none.
namespace tween {
void moveTo(Transform& t, Vec3 world, float seconds, Ease ease);
void moveLocalTo(Transform& t, Vec3 local, float seconds, Ease ease);
/// Turns the local rotation to Euler angles (degrees), the shortest way round.
void rotateLocalTo(Transform& t, Vec3 eulerDegrees, float seconds, Ease ease = kDefaultEase);
/// Turns so that the forward axis points at the world point `target`, the world's up kept up.
void lookAt(Transform& t, Vec3 target, float seconds, Ease ease = kDefaultEase);
void scaleTo(Transform& t, Vec3 localScale, float seconds, Ease ease = kDefaultEase);
/// Stops every tween of `t` without completing it; returns how many there were.
int killAll(Transform& t);
int countOn(const Transform& t);
}  // namespace tween

/// Ease kinds in scene files are their names ("OutQuad"); the index in easeNames() is accepted too.
template <>
struct FieldCodec<Ease> {
  static void read(const Json& j, Ease& v, const ReadContext& c);
  static Json write(const Ease& v) { return easeName(v); }
};

}  // namespace eng
