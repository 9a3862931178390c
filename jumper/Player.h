// The jumper's cat: runs, jumps and jumps once more in the air, marks the platforms it stands
// on, scores by how far it has come, and dies when its head meets the darkness (or, running
// right, when it falls out of the level), paying coins there. One design for both variants.
#pragma once

#include <string>
#include <vector>

#include "jumper/Variant.h"
#include "platform/core/Component.h"

namespace eng {
class AudioSource;
class Collider2D;
class ParticleSystem;
class Rigidbody2D;
class Text;
}  // namespace eng

namespace jumper {

/// The run's score counter, on the object of its label (each variant has its own type, so a
/// scene can name it by its variant).
template <class Rules>
class ScoreOf : public eng::Component {
 public:
  static void describe(eng::Describe<ScoreOf>& d);
  void Awake() override;
  int currentScore() const { return _currentScore; }
  void SetScore(int score);
  void IncrementScore(int amount);
  void UpdateUI();

 private:
  int _currentScore = 0;
  eng::Weak<eng::Text> _text;
};

template <class Rules>
class PlayerOf : public eng::Component {
 public:
  static constexpr float kBelowLevel = -4;
  static constexpr int kLandingDust = 50;

  float maxSpeed = 600;
  float jumpForce = 700;
  eng::Weak<eng::GameObject> groundCheck;
  int groundMask = -1;
  std::vector<std::string> jumpClips, walkClips, audioOnDeath;  // under sounds/
  eng::Vec3 groundScale{1, 1, 1};
  eng::Vec3 jumpingScale{1, 1, 1};
  eng::Weak<eng::GameObject> explosionParticleContainer;
  eng::Weak<eng::ParticleSystem> landParticle;
  eng::Weak<ScoreOf<Rules>> score;
  eng::Weak<eng::GameObject> playerSpriteContainer;
  eng::Weak<eng::Text> Coins;  // running only

  static void describe(eng::Describe<PlayerOf>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void MoveLeft() { _moveLeft = true; }
  void MoveRight() { _moveRight = true; }
  void StopMovingLeft();
  void StopMovingRight();
  void Jump();
  /// The end of the run: once, however often the head reports it.
  void OnDeath();
  bool dead() const { return _dead; }

 private:
  eng::Sequence JumpAnimation();
  eng::Sequence Destroy();
  void playOneOf(const std::vector<std::string>& clips);
  void stopHorizontal();

  bool _isGrounded = false;
  bool _canDoubleJump = false;
  bool _groundedLastUpdate = false;
  float _move = 0;
  bool _moveLeft = false, _moveRight = false;
  eng::Weak<eng::Collider2D> _previousCollision;
  eng::Weak<eng::AudioSource> _audio;
  eng::Weak<eng::Rigidbody2D> _rigidbody;
  bool _dead = false;
};

/// The cat's head: the darkness or a fall below the level ends the run.
template <class Rules>
class HeadOf : public eng::Component {
 public:
  eng::Weak<PlayerOf<Rules>> player;

  static void describe(eng::Describe<HeadOf>& d) { d.field("player", &HeadOf::player); }
  void Update() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
};

/// Registers both variants' players, heads and score counters by their namespaced names.
void registerPlayerComponents();

}  // namespace jumper

namespace Hoplark::Horizontal {
using Player = jumper::PlayerOf<jumper::RunningRules>;
using Head = jumper::HeadOf<jumper::RunningRules>;
using Score = jumper::ScoreOf<jumper::RunningRules>;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using Player = jumper::PlayerOf<jumper::ClimbingRules>;
using Head = jumper::HeadOf<jumper::ClimbingRules>;
using Score = jumper::ScoreOf<jumper::ClimbingRules>;
}  // namespace Hoplark::Verical
