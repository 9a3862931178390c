// The bounce game's run: the obstacle course, hops on a press, the course growing ahead of the
// camera, restarts and the end of a run; Obstacle marks a block of the course.
#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace eng {
class Animator;
class Camera;
class Rigidbody2D;
class Text;
}  // namespace eng

namespace bounce {

class AudioManager;
class ScoreManager;
class UIManager;

class GameManager : public eng::Component {
 public:
  /// The game manager of the scene last woken (one for the engine).
  static GameManager* Instance();
  /// Set at the first game over of the scene (one for the engine).
  static bool gamended();

  static constexpr float xDistanceBetweenObstacles = 2.5f;
  static constexpr eng::Vec2 kHopForce{95, 440};
  static constexpr int kPointsPerExperience = 2;  // the cat's experience from a run's points

  AudioManager* am = nullptr;
  eng::Weak<UIManager> uIManager;
  eng::Weak<ScoreManager> scoreManager;
  eng::Weak<eng::GameObject> player;
  eng::Weak<eng::Rigidbody2D> playerRigidbody2D;
  eng::TemplateRef obstaclePrefab;
  eng::Weak<eng::Camera> cam;
  eng::Weak<eng::Animator> perfectAnimator;
  float minYObstaclePosition = -4;
  float maxYObstaclePosition = 2;
  std::vector<eng::Color> obstacleColors;
  eng::Weak<eng::GameObject> lastObstacle;
  eng::Weak<eng::GameObject> newObstacle;
  eng::Vec3 screenSize{0, 0, 0};
  int obstacleIndex = 0;
  bool inAir = false;
  eng::Weak<eng::Text> coins;

  static void describe(eng::Describe<GameManager>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Awake() override;
  void Start() override;
  void Update() override;

  /// A fresh course, the ball on the start obstacle and the camera back at the start.
  void CreateScene();
  /// One more obstacle at the right end of the course.
  void CreateNewObstacle();
  /// A new run at once.
  void RestartGame();
  /// Destroys every obstacle.
  void ClearScene();
  void PlayPerfect();
  /// Ends the run and pays its score into the coin balance, once.
  void GameOver();
  /// Play started from the menu: a fresh score and a ball that may hop.
  void ResetRun();

 private:
  eng::Color GetRandomColor();
  eng::GameObject* makeObstacle(eng::Vec3 at, int index);
};

/// A block of the course: its place in it, and its removal once it has gone out of sight.
class Obstacle : public eng::Component {
 public:
  int index = 0;  // 0: the start obstacle

  static void describe(eng::Describe<Obstacle>& d);
  void Update() override;
  void OnBecameInvisible() override;
};

}  // namespace bounce
