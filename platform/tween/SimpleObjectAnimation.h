// An object moved through recorded poses (waypoints): each leg tweens its position, its turn
// (to the recorded rotation, or to look at the waypoint) and its scale, then rests. The poses
// are recorded with the authoring operations, from a script or a scene generator, and kept in
// the scene file.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/tween/Tween.h"

namespace eng {

class SimpleObjectAnimation : public Component {
 public:
  enum State { Normal = 0 };
  enum RotationSpeed { Simple = 0, Advanced = 1 };

  int state = Normal;           // the recording commands act only while Normal
  int rotationSpeed = Simple;   // Simple: a turn takes Speed seconds; Advanced: RotateSpeed
  float RotateSpeed = 1;
  Ease easeType = Ease::Linear;  // of every move
  bool DoLook = false;           // turn to look at each waypoint instead of its recorded rotation
  bool LocalNormal = false;      // poses are relative to the parent
  bool UseOtherObject = false;   // false: Object is this component's own object
  Weak<GameObject> Object;
  float Speed = 1;  // seconds per leg
  float Pause = 0;  // rest after each leg
  std::vector<Weak<GameObject>> Objects;  // attached to Object when the animation starts
  std::vector<Vec3> PointsEnterNormal;
  std::vector<Vec3> DirectionEnterNormal;
  std::vector<Vec3> ScaleEnterNormal;
  Event OnStartAnimationNormal;
  Event OnFinishAnimationNormal;

  static void describe(Describe<SimpleObjectAnimation>& d);
  void validate(const ReadContext& ctx) const override;
  void Awake() override;
  /// Hidden mid-path (its room left), the path cannot go on: the object takes its last pose at
  /// once rather than stay stuck halfway.
  void OnDisable() override;

  /// Plays the path from the pose the object has now.
  void Action();
  Sequence ObjectSequence(std::vector<Vec3> PointsReference, std::vector<Vec3> DirectionReference,
                          std::vector<Vec3> ScaleReference, bool Local, float speed, float pauseTime,
                          const Event* OnStart, const Event* OnFinish);
  /// Gives a path recorded without scales the object's own scale at every waypoint.
  void Repair(std::vector<Vec3>& ScaleReference);
  /// Stops the tweens already started, where they stand; a waiting sequence still goes on.
  void DoKill();

  // Recording, as a designer would from a script: pose the object, then START, Insert, ...
  void START();
  void Insert();
  void Completed();
  void Clear();
  void Preview() { Action(); }
  void StartAnimationButton(std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S, bool local);
  void InsertButton(std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S, bool local);
  void CompletedButton(const std::vector<Vec3>& L, const std::vector<Vec3>& D, const std::vector<Vec3>& S, bool local);
  void RemoveAllButton(std::vector<Vec3>& L, std::vector<Vec3>& D, std::vector<Vec3>& S, bool local);
  /// Poses the object for recording: "x,y,z" (position local when LocalNormal, Euler degrees, scale).
  void PosePosition(std::string xyz);
  void PoseRotation(std::string xyz);
  void PoseScale(std::string xyz);

  /// Legs begun and paths finished since the scene loaded (for the dump and tests).
  int legsStarted() const { return legsStarted_; }
  int finished() const { return finished_; }

 private:
  GameObject* target();
  bool parsePose(const std::string& op, const std::string& text, Vec3& out) const;
  int legsStarted_ = 0;
  int finished_ = 0;
};

}  // namespace eng
