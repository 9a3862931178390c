// The ball of the bounce game: judges each landing, scores it, and ends the run on a bad
// landing or a fall out of view.
#pragma once

#include "platform/core/Component.h"

namespace eng {
class Material;
class SpriteRenderer;
}  // namespace eng

namespace bounce {

class AudioManager;
class GameManager;

class Player : public eng::Component {
 public:
  static constexpr float kPerfect = 0.05f;  // a landing this close to the centre scores 2
  static constexpr float kEdge = 0.45f;     // further from the centre than this ends the run
  static constexpr float kLost = -20;       // a ball below this height is lost

  eng::Weak<eng::SpriteRenderer> spriteRenderer;
  eng::Weak<eng::Material> trailMaterial;
  eng::Weak<GameManager> gm;
  AudioManager* am = nullptr;

  static void describe(eng::Describe<Player>& d);
  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const eng::Collision2D& contact) override;
  void OnBecameInvisible() override;
};

}  // namespace bounce
