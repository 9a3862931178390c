// Registration of the bounce game's components.
#include "bounce/BounceComponents.h"

#include "bounce/AudioManager.h"
#include "bounce/CameraFollowTarget.h"
#include "bounce/GameManager.h"
#include "bounce/HopCoach.h"
#include "bounce/Player.h"
#include "bounce/ScoreManager.h"
#include "bounce/UIManager.h"
#include "platform/core/Reflect.h"

namespace bounce {

void registerBounceComponents() {
  auto& r = eng::registry();
  // The ball's type has its game's name: the jumper has a Player of its own.
  r.add<GameManager>("GameManager");
  r.add<Obstacle>("Obstacle");
  r.add<Player>("BouncePlayer");
  r.add<UIManager>("UIManager");
  r.add<CameraFollowTarget>("CameraFollowTarget");
  r.add<ScoreManager>("ScoreManager");
  r.add<AudioManager>("AudioManager");
  r.add<AudioButton>("AudioButton");
  r.add<HopCoach>("HopCoach");
}

}  // namespace bounce
