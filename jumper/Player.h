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
class SpriteRenderer;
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
  /// Faster than this upwards the cat is rising, never standing, whatever its feet touch.
  static constexpr float kRisingSpeed = 0.5f;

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
  /// Whether the run ended in a fall out of the level rather than in the dark's reach.
  bool fell() const { return _fell; }
  bool grounded() const { return _isGrounded; }
  bool canDoubleJump() const { return _canDoubleJump; }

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
  bool _fell = false;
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

/// The cat's drawing: idle, a two-step run, the jump and the air jump, turned the way it
/// runs, squashed for a moment when it lands.
template <class Rules>
class CatPoseOf : public eng::Component {
 public:
  static constexpr float kStepTime = 0.12f;   // one run step
  static constexpr float kSquashTime = 0.12f;
  static constexpr float kStretchTime = 0.2f;
  eng::Weak<PlayerOf<Rules>> player;
  eng::Weak<eng::SpriteRenderer> body;
  std::string idle, jump, airJump;
  std::vector<std::string> run;
  eng::Vec3 landingScale{1.2f, 0.8f, 1};
  eng::Vec3 jumpScale{1, 1, 1};  // the drawing's stretch as a jump or an air jump sets off
  std::string landClip, airJumpClip;  // under sounds/, played on the player's audio source
  static void describe(eng::Describe<CatPoseOf>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Update() override;

 private:
  bool _wasGrounded = true;
  bool _airJumped = false;
  bool _hadSecondJump = false;
  float _stepClock = 0;
  float _squash = 0;
  float _stretch = 0;
};

/// Registers both variants' players, heads and score counters by their namespaced names.
void registerPlayerComponents();

}  // namespace jumper

namespace Hoplark::Horizontal {
using Player = jumper::PlayerOf<jumper::RunningRules>;
using Head = jumper::HeadOf<jumper::RunningRules>;
using Score = jumper::ScoreOf<jumper::RunningRules>;
using CatPose = jumper::CatPoseOf<jumper::RunningRules>;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using Player = jumper::PlayerOf<jumper::ClimbingRules>;
using Head = jumper::HeadOf<jumper::ClimbingRules>;
using Score = jumper::ScoreOf<jumper::ClimbingRules>;
using CatPose = jumper::CatPoseOf<jumper::ClimbingRules>;
}  // namespace Hoplark::Verical
