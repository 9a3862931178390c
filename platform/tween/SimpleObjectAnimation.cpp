// Waypoint paths on tweens, and their recording.
#include "platform/tween/SimpleObjectAnimation.h"

#include <cmath>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

// Plays a path of recorded poses on one object and records those poses. Points, directions and
// scales are parallel lists: index i in each describes waypoint i, so whatever adds or clears an
// entry has to do so in all three. Action hands copies of the lists to the ObjectSequence
// coroutine, which starts the move, turn and scale tweens of a leg together and then waits before
// the next one. START, Insert, Completed and Clear edit the same lists from the target's current
// transform, and the Pose operations set that transform beforehand.
void SimpleObjectAnimation::describe(Describe<SimpleObjectAnimation>& d) {
  d.field("state", &SimpleObjectAnimation::state)
      .field("rotationSpeed", &SimpleObjectAnimation::rotationSpeed)
      .field("RotateSpeed", &SimpleObjectAnimation::RotateSpeed)
      .field("easeType", &SimpleObjectAnimation::easeType)
      .field("DoLook", &SimpleObjectAnimation::DoLook)
      .field("LocalNormal", &SimpleObjectAnimation::LocalNormal)
      .field("UseOtherObject", &SimpleObjectAnimation::UseOtherObject)
      .field("Object", &SimpleObjectAnimation::Object)
      .field("Speed", &SimpleObjectAnimation::Speed)
      .field("Pause", &SimpleObjectAnimation::Pause)
      .field("Objects", &SimpleObjectAnimation::Objects)
      .field("PointsEnterNormal", &SimpleObjectAnimation::PointsEnterNormal)
      .field("DirectionEnterNormal", &SimpleObjectAnimation::DirectionEnterNormal)
      .field("ScaleEnterNormal", &SimpleObjectAnimation::ScaleEnterNormal)
      .field("OnStartAnimationNormal", &SimpleObjectAnimation::OnStartAnimationNormal)
      .field("OnFinishAnimationNormal", &SimpleObjectAnimation::OnFinishAnimationNormal)
      .state("legsStarted", [](const SimpleObjectAnimation& s) { return Json(s.legsStarted_); })
      .state("finished", [](const SimpleObjectAnimation& s) { return Json(s.finished_); })
      .state("tweening", [](const SimpleObjectAnimation& s) {
        // Object is a weak reference, so it is resolved at every dump; once the target is gone the
        // count reads 0 and the two pose entries below read null.
        const GameObject* o = s.Object.get();
        return Json(o ? tween::countOn(o->transform) : 0);
      })
      .state("localEulerAngles", [](const SimpleObjectAnimation& s) {
        const GameObject* o = s.Object.get();
        return o ? FieldCodec<Vec3>::write(o->transform.localEulerAngles()) : Json(nullptr);
      })
      .state("localScale", [](const SimpleObjectAnimation& s) {
        const GameObject* o = s.Object.get();
        return o ? FieldCodec<Vec3>::write(o->transform.localScale) : Json(nullptr);
      })
      .op("Action", &SimpleObjectAnimation::Action)
      .op("DoKill", &SimpleObjectAnimation::DoKill)
      .op("START", &SimpleObjectAnimation::START)
      .op("Insert", &SimpleObjectAnimation::Insert)
      .op("Completed", &SimpleObjectAnimation::Completed)
      .op("Clear", &SimpleObjectAnimation::Clear)
      .op("Preview", &SimpleObjectAnimation::Preview)
      .op("PosePosition", &SimpleObjectAnimation::PosePosition)
      .op("PoseRotation", &SimpleObjectAnimation::PoseRotation)
      .op("PoseScale", &SimpleObjectAnimation::PoseScale);
}

void SimpleObjectAnimation::validate(const ReadContext& ctx) const {
  if (state != Normal) ctx.fail("state must be 0 (Normal), got " + std::to_string(state));
  if (rotationSpeed != Simple && rotationSpeed != Advanced)
    ctx.fail("rotationSpeed must be 0 (Simple) or 1 (Advanced), got " + std::to_string(rotationSpeed));
  // Written as !(x >= 0) rather than x < 0 so that NaN, which fails every comparison, is refused
  // along with negative values.
  if (!(Speed >= 0) || !(Pause >= 0) || !(RotateSpeed >= 0)) ctx.fail("Speed, Pause and RotateSpeed must not be negative");
  // A path whose turns or scales fall short of its points cannot be played.
  if (DirectionEnterNormal.size() != PointsEnterNormal.size())
    ctx.fail("DirectionEnterNormal has " + std::to_string(DirectionEnterNormal.size()) + " entries for " +
             std::to_string(PointsEnterNormal.size()) + " points");
  // An empty scale list is accepted because Awake fills it through Repair; a partly filled one,
  // such as 2 scales for 3 points, is refused.
  if (!ScaleEnterNormal.empty() && ScaleEnterNormal.size() != PointsEnterNormal.size())
    ctx.fail("ScaleEnterNormal has " + std::to_string(ScaleEnterNormal.size()) + " entries for " +
             std::to_string(PointsEnterNormal.size()) + " points");
}

void SimpleObjectAnimation::Awake() {
  // Object has to be settled before Repair, which reads the scale of whatever Object refers to.
  // With UseOtherObject set, the reference loaded from the scene is kept.
  if (!UseOtherObject) Object = &gameObject();
  Repair(ScaleEnterNormal);
}

void SimpleObjectAnimation::OnDisable() {
  GameObject* o = Object.get();
  // Acts only while the sequence started by Action is still running, found by the same name. A
  // path of fewer than two points has no leg to cut short, so the object stays where it is.
  if (!o || !IsRunning("ObjectSequence") || PointsEnterNormal.size() < 2) return;
  Transform& t = o->transform;
  // The tweens go first: one left alive would write its own in-between value over the final pose
  // in the next tween phase.
  tween::killAll(t);
  if (LocalNormal)
    t.localPosition = PointsEnterNormal.back();
  else
    t.setPosition(PointsEnterNormal.back());
  if (DoLook)
    t.LookAt(PointsEnterNormal.back());
  else if (DirectionEnterNormal.size() == PointsEnterNormal.size())
    t.setLocalEulerAngles(DirectionEnterNormal.back());
  // Applied only when there is one scale per point, so that back() belongs to the last waypoint.
  if (ScaleEnterNormal.size() == PointsEnterNormal.size()) t.localScale = ScaleEnterNormal.back();
}

void SimpleObjectAnimation::Repair(std::vector<Vec3>& ScaleReference) {
  // Recorded scales are never overwritten; only a wholly empty list is filled. Three points on an
  // object scaled (2, 2, 2) give three entries of (2, 2, 2), so the scale tweens hold that size.
  if (!ScaleReference.empty()) return;
  const GameObject* o = Object.get();
  // Without a target the entries fall back to unit scale, which keeps the list as long as the
  // points.
  const Vec3 s = o ? o->transform.localScale : Vec3(1, 1, 1);
  ScaleReference.assign(PointsEnterNormal.size(), s);
}

void SimpleObjectAnimation::Action() {
  OnStartAnimationNormal.Invoke();
  // The objects are attached before the sequence starts, so they travel with the first leg as
  // well. Expired references are skipped, and the target itself is left out because it cannot be
  // its own parent.
  if (GameObject* o = Object.get())
    for (const auto& w : Objects)
      if (GameObject* child = w.get(); child && child != o) child->SetParent(o, true);
  // The lists are taken by value and live in the coroutine, so recording or clearing poses during
  // playback does not disturb the running path. The two events go by pointer and must outlive the
  // sequence, which they do as members of this component.
  StartCoroutine("ObjectSequence", ObjectSequence(PointsEnterNormal, DirectionEnterNormal, ScaleEnterNormal, LocalNormal,
                                                  Speed, Pause, &OnStartAnimationNormal, &OnFinishAnimationNormal));
}

Sequence SimpleObjectAnimation::ObjectSequence(std::vector<Vec3> PointsReference, std::vector<Vec3> DirectionReference,
                                               std::vector<Vec3> ScaleReference, bool Local, float speed,
                                               float pauseTime, const Event* OnStart, const Event* OnFinish) {
  OnStart->Invoke();
  // The turn time is fixed here for the whole path, while easeType and DoLook are read from the
  // component again at every leg and so can change halfway.
  const float turn = rotationSpeed == Advanced ? RotateSpeed : speed;
  // Waypoint 0 is the pose the object starts from.
  for (std::size_t i = 1; i < PointsReference.size(); ++i) {
    // The target is looked up again after each wait because it may have been destroyed meanwhile.
    // A leg without a target starts no tweens and is not counted, yet its wait still runs and the
    // path still reaches its finish.
    if (GameObject* o = Object.get()) {
      Transform& t = o->transform;
      if (Local)
        tween::moveLocalTo(t, PointsReference[i], speed, easeType);
      else
        tween::moveTo(t, PointsReference[i], speed, easeType);
      // The look direction is worked out now, from where the object stands at the start of the
      // leg, and is not updated as it moves. Turns and scales use the default ease; easeType
      // shapes only the move.
      if (DoLook)
        tween::lookAt(t, PointsReference[i], turn);
      else if (i < DirectionReference.size())
        tween::rotateLocalTo(t, DirectionReference[i], turn);
      // The index check leaves the scale alone when the list given is shorter than the points.
      if (i < ScaleReference.size()) tween::scaleTo(t, ScaleReference[i], speed);
      ++legsStarted_;
    }
    // The wait covers the move and the rest after it. With no pause the next leg may begin in the
    // frame this one lands; that still joins up, because a tween reads its start value only when
    // first applied, after the older tweens in the list.
    co_await WaitForSeconds(static_cast<double>(speed) + pauseTime);
  }
  // Counted before the event, so a listener that reads the count already sees this path included.
  ++finished_;
  OnFinish->Invoke();
}

void SimpleObjectAnimation::DoKill() {
  if (GameObject* o = Object.get()) tween::killAll(o->transform);
}

// --- Recording ---------------------------------------------------------------------------

GameObject* SimpleObjectAnimation::target() {
  // Recording can run before Awake has set Object, so an empty reference is bound to this
  // component's own object here. The recording methods rely on that and use the result without a
  // null check.
  if (!Object) Object = &gameObject();
  return Object.get();
}

void SimpleObjectAnimation::START() {
  if (state == Normal) StartAnimationButton(PointsEnterNormal, DirectionEnterNormal, ScaleEnterNormal, LocalNormal);
}
void SimpleObjectAnimation::Insert() {
  if (state == Normal) InsertButton(PointsEnterNormal, DirectionEnterNormal, ScaleEnterNormal, LocalNormal);
}
void SimpleObjectAnimation::Completed() {
  if (state == Normal) CompletedButton(PointsEnterNormal, DirectionEnterNormal, ScaleEnterNormal, LocalNormal);
}
void SimpleObjectAnimation::Clear() { RemoveAllButton(PointsEnterNormal, DirectionEnterNormal, ScaleEnterNormal, LocalNormal); }

namespace {
// Appends exactly one entry to each list, which keeps the indices aligned. The local flag affects
// only the position; rotation and scale are stored in local terms either way, matching the tweens
// that replay them.
void record(const Transform& t, std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S, bool local) {
  L.push_back(local ? t.localPosition : t.position());
  S.push_back(t.localScale);
  D.push_back(t.localEulerAngles());
}
void putBack(Transform& t, Vec3 point, bool local) {
  if (local)
    t.localPosition = point;
  else
    t.setPosition(point);
}
}  // namespace

void SimpleObjectAnimation::StartAnimationButton(std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S,
                                                 bool local) {
  GameObject* o = target();
  // A path has one start, so a second START leaves the recorded points alone; Clear has to run
  // before a new path can begin.
  if (!L.empty()) {
    log().info("You Already Have a Start Point");
    return;
  }
  record(o->transform, L, D, S, local);
  log().info("ANIMATION STARTED!");
}

void SimpleObjectAnimation::InsertButton(std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S, bool local) {
  GameObject* o = target();
  // Waypoint 0 must come from START, so without one nothing is recorded. After START, the first
  // Insert logs "2 Positions", since the start counts too.
  if (L.empty()) {
    log().info("You Need To Start Animation First");
    return;
  }
  record(o->transform, L, D, S, local);
  log().info(std::to_string(L.size()) + " Positions");
}

void SimpleObjectAnimation::CompletedButton(const std::vector<Vec3>& L, const std::vector<Vec3>& D,
                                            const std::vector<Vec3>& S, bool local) {
  GameObject* o = target();
  if (L.empty()) {
    log().info("There's no Points");
    return;
  }
  // Returns the object to waypoint 0, the pose a path is expected to start from, and keeps the
  // lists for playback.
  putBack(o->transform, L[0], local);
  if (!S.empty()) o->transform.localScale = S[0];
  if (!D.empty()) o->transform.setLocalEulerAngles(D[0]);
}

void SimpleObjectAnimation::RemoveAllButton(std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S, bool local) {
  GameObject* o = target();
  if (L.empty()) {
    log().info("You Dont Have Points");
    return;
  }
  // The first pose has to be read before the lists are cleared below.
  putBack(o->transform, L[0], local);
  if (!D.empty()) o->transform.setLocalEulerAngles(D[0]);
  L.clear();
  D.clear();
  S.clear();
  log().info("Done!");
}

bool SimpleObjectAnimation::parsePose(const std::string& op, const std::string& text, Vec3& out) const {
  std::string s = text;
  // Commas become spaces, so "1,2,3" and "1 2 3" give the same pose.
  for (char& c : s)
    if (c == ',') c = ' ';
  std::istringstream in(s);
  float v[3];
  std::string rest;
  // The extra read into rest succeeds only if something follows the third number, so "1,2,3,4" is
  // refused while trailing blanks pass. On failure out is not written and the callers leave the
  // object as it was.
  if (!(in >> v[0] >> v[1] >> v[2]) || (in >> rest) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
    log().error("SimpleObjectAnimation." + op + ": expected three numbers \"x,y,z\", got \"" + text + "\"");
    return false;
  }
  out = {v[0], v[1], v[2]};
  return true;
}

void SimpleObjectAnimation::PosePosition(std::string xyz) {
  Vec3 v;
  // The position is set in the same space record reads it from, so with LocalNormal on, a pose of
  // "1,2,3" followed by Insert stores (1, 2, 3).
  if (parsePose("PosePosition", xyz, v)) putBack(target()->transform, v, LocalNormal);
}
void SimpleObjectAnimation::PoseRotation(std::string xyz) {
  Vec3 v;
  if (parsePose("PoseRotation", xyz, v)) target()->transform.setLocalEulerAngles(v);
}
void SimpleObjectAnimation::PoseScale(std::string xyz) {
  Vec3 v;
  if (parsePose("PoseScale", xyz, v)) target()->transform.localScale = v;
}

}  // namespace eng
