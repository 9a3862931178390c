// The camera that eases after the ball.
#include "bounce/CameraFollowTarget.h"

#include <algorithm>

#include "bounce/UIManager.h"
#include "platform/core/Engine.h"

namespace bounce {

// Closes part of the gap to a point offset from the target on each LateUpdate, but only while the
// UI is in PLAYING.
void CameraFollowTarget::describe(eng::Describe<CameraFollowTarget>& d) {
  d.field("TargetXFollow", &CameraFollowTarget::TargetXFollow)
      .field("speed", &CameraFollowTarget::speed)
      .field("xOffset", &CameraFollowTarget::xOffset)
      .field("uIManager", &CameraFollowTarget::uIManager);
}

void CameraFollowTarget::LateUpdate() {
  UIManager* ui = uIManager.get();
  eng::GameObject* target = TargetXFollow.get();
  if (!ui || ui->gameState != GameState::PLAYING || !target) return;
  interpolation = speed * eng::deltaTime();
  position = transform().position();
  const float goal = target->transform.position().x + xOffset;
  // With speed 6 and a 0.02 s frame, the camera covers 0.12 of the gap. The clamp stops a long
  // frame from overshooting the goal.
  if (goal > position.x) position.x = position.x + (goal - position.x) * std::clamp(interpolation, 0.f, 1.f);
  transform().setPosition(position);
}

}  // namespace bounce
