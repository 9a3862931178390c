// Around one run of the jumper: the darkness that chases the cat and ends the run, the menu that
// starts it, the camera that follows along the direction of play and keeps a 9:16 picture, the
// overlay that flashes at the start and dims at the end, and a fade. One design for both variants.
#pragma once

#include <string>

#include "jumper/Variant.h"
#include "platform/core/Component.h"

namespace eng {
class AudioSource;
class Image;
}  // namespace eng

namespace hoplark {

/// What the darkness hands the end of the run to.
class RunEnd {
 public:
  virtual ~RunEnd() = default;
  virtual void OnGameOver() = 0;
};

template <class Rules>
class DarknessOf : public eng::Component {
 public:
  static constexpr float kSpeedPerUnit = 0.008f;  // faster the further the cat has come

  float movementSpeed = 1;
  eng::Weak<eng::GameObject> player;
  eng::Weak<eng::Component> gameOverHandler;  // the run's game-over handling
  bool canMove = false;

  static void describe(eng::Describe<DarknessOf>& d);
  void Start() override;
  void LateUpdate() override;
  void OnDeath();

 private:
  bool _deathHappened = false;
  float _currentMovement = 0;
};

template <class Rules>
class FollowTargetOf : public eng::Component {
 public:
  static constexpr float kPinned = 5;  // the other axis stays here

  eng::Weak<eng::GameObject> target;
  float smoothing = 0;  // per second ("xSmoothing" or "ySmoothing")
  float margin = 0;     // "xMargin" or "yMargin": within it the camera stays

  static void describe(eng::Describe<FollowTargetOf>& d);
  void LateUpdate() override;
  /// Stops the following for the life of the scene.
  void Disable() { _disabled = true; }

 private:
  bool CheckMargin(float own, float goal) const;
  bool _disabled = false;
};

template <class Rules>
class MainMenuOf : public eng::Component {
 public:
  static constexpr float kLeaveAfter = 1.5f;

  std::string backgroundAudio;  // under sounds/
  eng::Weak<FollowTargetOf<Rules>> cameraFollow;
  eng::Weak<DarknessOf<Rules>> darkness;

  static void describe(eng::Describe<MainMenuOf>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Start() override;
  void Update() override;

 private:
  eng::Sequence LoadGame();
  eng::Weak<eng::AudioSource> _audio;
};

/// Keeps the picture `ratioX`:`ratioY` on any screen, with bands at the sides or top and bottom.
class FixedRatio : public eng::Component {
 public:
  float ratioX = 9;
  float ratioY = 16;
  static void describe(eng::Describe<FixedRatio>& d);
  void Start() override;
};

/// A full-screen overlay: the menu's settles just below 0.35; a run's clears at the start and
/// dims the screen again at the end.
class UIFlash : public eng::Component {
 public:
  bool isMenu = false;
  bool gameOver = false;
  static void describe(eng::Describe<UIFlash>& d);
  void Start() override;
  void Update() override;
  void GameOverUIFlash();

 private:
  eng::Weak<eng::Image> _texture;
};

/// A cover that clears in a second from full opacity.
class FadeIn : public eng::Component {
 public:
  static void describe(eng::Describe<FadeIn>&) {}
  void Update() override;
};

/// Registers both variants' run components by their namespaced names.
void registerRunComponents();

}  // namespace hoplark

namespace Hoplark::Horizontal {
using Darkness = hoplark::DarknessOf<hoplark::RunningRules>;
using FollowTarget = hoplark::FollowTargetOf<hoplark::RunningRules>;
using MainMenu = hoplark::MainMenuOf<hoplark::RunningRules>;
using hoplark::FadeIn;
using hoplark::FixedRatio;
using hoplark::UIFlash;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using Darkness = hoplark::DarknessOf<hoplark::ClimbingRules>;
using FollowTarget = hoplark::FollowTargetOf<hoplark::ClimbingRules>;
using MainMenu = hoplark::MainMenuOf<hoplark::ClimbingRules>;
using hoplark::FadeIn;
using hoplark::FixedRatio;
using hoplark::UIFlash;
}  // namespace Hoplark::Verical
