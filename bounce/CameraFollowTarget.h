// The bounce game's camera: eases right behind the ball during play, never up, down or back.
#pragma once

#include "platform/core/Component.h"

namespace bounce {

class UIManager;

class CameraFollowTarget : public eng::Component {
 public:
  eng::Weak<eng::GameObject> TargetXFollow;
  float speed = 6;
  float xOffset = 0;
  eng::Weak<UIManager> uIManager;
  float interpolation = 0;
  eng::Vec3 position{0, 0, 0};

  static void describe(eng::Describe<CameraFollowTarget>& d);
  void LateUpdate() override;
};

}  // namespace bounce
