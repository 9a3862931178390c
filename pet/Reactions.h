// Small ways the house answers the player: props that play their path once when touched, eyes
// that follow the finger, a secret on the third nap, and the talking room's marker.
#pragma once

#include "platform/core/Component.h"

namespace pet {

/// Plays the object's waypoint path on the first press, then turns its collider off, so it
/// reacts once per load of the scene.
class AnimationOnTouch : public eng::Component {
 public:
  static void describe(eng::Describe<AnimationOnTouch>&) {}
  void OnMouseDown() override;
};

/// Turns the object's forward axis to the point `distance` along the camera ray under the
/// pointer. The cat is flat, so the turn is shown by a pupil: its local position is its rest
/// position plus the forward axis's x and y times `reach`, which keeps it inside the eye.
class EyeController : public eng::Component {
 public:
  float distance = 5;
  eng::Weak<eng::GameObject> pupil;
  float reach = 0.1f;  // world units the pupil moves when the eye looks fully sideways

  static void describe(eng::Describe<EyeController>& d);
  void Awake() override;
  void Update() override;
  /// The forward axis in world space (what the eye looks along).
  eng::Vec3 look() const { return transform().forward(); }
  /// Where the pupil sits when the eye looks straight ahead (its place in the scene).
  eng::Vec3 pupilRest() const { return pupilRest_; }

 private:
  eng::Vec3 pupilRest_{0, 0, 0};
};

/// On the third time its object is shown in one load of the scene, and only if "secret1" is
/// still 0 on this device, fires `myevent` and stores "secret1" = 1.
class DormirSecret : public eng::Component {
 public:
  eng::Event myevent;

  static void describe(eng::Describe<DormirSecret>& d);
  void Awake() override { maxcount = 3; }
  void OnEnable() override;

 private:
  int count = 0;
  int maxcount = 0;
};

/// Marks the talking room; it has no behaviour of its own.
class TalkingController : public eng::Component {
 public:
  static void describe(eng::Describe<TalkingController>&) {}
};

}  // namespace pet
