// The bounce course and the run.
#include "bounce/GameManager.h"

#include "bounce/AudioManager.h"
#include "bounce/ScoreManager.h"
#include "bounce/UIManager.h"
#include "house/HouseState.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Ui.h"

namespace bounce {

namespace {
// What the bounce game keeps beyond one object, one for the engine.
struct Shared : eng::Service {
  eng::Weak<GameManager> instance;
  bool gamended = false;
};
Shared& shared() { return eng::engine().service<Shared>(); }

constexpr eng::Vec3 kCameraStart{0, 0, -10};
constexpr eng::Vec3 kStartObstacle{-1.5f, -1.5f, 0};
// Same x as the start obstacle and 0.7 above its centre, so the ball begins over it.
constexpr eng::Vec3 kBallStart{-1.5f, -0.8f, 0};
constexpr eng::Vec3 kSecondObstacle{1, -0.5f, 0};
constexpr float kHeightStep = 1.25f;
constexpr float kBallGravityScale = 3;
constexpr float kFallenBelow = -10;  // below the course and out of every view
}  // namespace

void GameManager::describe(eng::Describe<GameManager>& d) {
  d.field("uIManager", &GameManager::uIManager)
      .field("scoreManager", &GameManager::scoreManager)
      .field("player", &GameManager::player)
      .field("playerRigidbody2D", &GameManager::playerRigidbody2D)
      .field("obstaclePrefab", &GameManager::obstaclePrefab)
      .field("cam", &GameManager::cam)
      .field("perfectAnimator", &GameManager::perfectAnimator)
      .field("minYObstaclePosition", &GameManager::minYObstaclePosition)
      .field("maxYObstaclePosition", &GameManager::maxYObstaclePosition)
      .field("obstacleColors", &GameManager::obstacleColors)
      .field("coins", &GameManager::coins)
      .state("obstacleIndex", &GameManager::obstacleIndex)
      .state("inAir", &GameManager::inAir)
      .state("screenSize", &GameManager::screenSize)
      .staticField("gamended", [](const eng::Engine& e) { return eng::Json(e.service<Shared>().gamended); })
      .op("CreateScene", &GameManager::CreateScene)
      .op("CreateNewObstacle", &GameManager::CreateNewObstacle)
      .op("RestartGame", &GameManager::RestartGame)
      .op("ClearScene", &GameManager::ClearScene)
      .op("PlayPerfect", &GameManager::PlayPerfect)
      .op("GameOver", &GameManager::GameOver);
}

void GameManager::validate(const eng::ReadContext& ctx) const {
  // Every obstacle takes one of the colours.
  if (obstacleColors.empty()) ctx.fail("field 'obstacleColors' needs at least one colour");
  if (!obstaclePrefab) ctx.fail("field 'obstaclePrefab' needs a template");
}

GameManager* GameManager::Instance() { return shared().instance.get(); }

bool GameManager::gamended() { return shared().gamended; }

void GameManager::Awake() {
  shared().gamended = false;
  house::state().isplaying = true;
  am = eng::engine().FindObjectOfType<AudioManager>();
  shared().instance = this;
}

void GameManager::Start() {
  eng::Engine& e = eng::engine();
  if (eng::Camera* main = eng::Camera::main()) {
    // The top-right corner of the screen (window pixels count down from the top).
    screenSize = main->ScreenToWorldPoint({e.screenSize().x, 0, 0});
  }
  eng::Physics2D::setGravity({0, -9.81f});
  e.clock().targetFrameRate = 60;
  CreateScene();
}

eng::Color GameManager::GetRandomColor() {
  // The size itself is passed as the upper bound, so the index relies on randomRange leaving that
  // bound out. validate rejects an empty colour list, which would have no valid index.
  return obstacleColors[static_cast<std::size_t>(eng::engine().randomRange(0, static_cast<int>(obstacleColors.size())))];
}

eng::GameObject* GameManager::makeObstacle(eng::Vec3 at, int index) {
  eng::GameObject* o = eng::engine().Instantiate(obstaclePrefab, at);
  // Callers store the result in lastObstacle, so a failed instantiation leaves that empty and
  // CreateNewObstacle falls back to a fixed position.
  if (!o) return nullptr;
  if (auto* sprite = o->GetComponent<eng::SpriteRenderer>()) sprite->color = GetRandomColor();
  if (auto* ob = o->GetComponent<Obstacle>()) ob->index = index;
  return o;
}

void GameManager::CreateScene() {
  obstacleIndex = 0;
  if (eng::Camera* c = cam.get()) c->transform().setPosition(kCameraStart);
  lastObstacle = makeObstacle(kStartObstacle, 0);
  if (eng::GameObject* ball = player.get()) {
    ball->transform.setPosition(kBallStart);
    ball->transform.setRotation(eng::Quat(1, 0, 0, 0));
    if (auto* sprite = ball->GetComponent<eng::SpriteRenderer>()) sprite->setEnabled(true);
    if (auto* trail = ball->GetComponentInChildren<eng::TrailRenderer>()) trail->setEnabled(true);
  }
  if (eng::Rigidbody2D* rb = playerRigidbody2D.get()) {
    // Both body settings are applied on every rebuild, so a restarted run does not depend on how
    // the last one left the ball.
    rb->bodyType = eng::Rigidbody2D::Dynamic;
    rb->gravityScale = kBallGravityScale;
  }
  // The two fixed obstacles take indices 0 and 1. CreateNewObstacle increments before use, so the
  // first random one gets 2.
  obstacleIndex = 1;
  lastObstacle = makeObstacle(kSecondObstacle, 1);
  CreateNewObstacle();
}

void GameManager::CreateNewObstacle() {
  ++obstacleIndex;
  eng::GameObject* last = lastObstacle.get();
  const eng::Vec3 from = last ? last->transform.position() : kSecondObstacle;
  // Heights wander from the previous obstacle: after one at -0.5, the next is drawn between -1.75
  // and 0.75 before the limits apply.
  float y = eng::engine().randomRange(from.y - kHeightStep, from.y + kHeightStep);
  if (y > maxYObstaclePosition) y = maxYObstaclePosition;
  if (y < minYObstaclePosition) y = minYObstaclePosition;  // last, so it wins when the limits cross
  newObstacle = makeObstacle({from.x + xDistanceBetweenObstacles, y, 0}, obstacleIndex);
  lastObstacle = newObstacle;
}

void GameManager::Update() {
  UIManager* ui = uIManager.get();
  if (!ui || ui->gameState != GameState::PLAYING) return;
  const eng::Input& in = eng::input(eng::engine());
  // A tap, or Space or a gamepad's A; a tap on a button is the button's.
  if (in.buttonDown("Hop") || in.pointerPressedThisFrame()) {
    if (!in.buttonDown("Hop") && ui->IsButton()) return;
    if (!inAir) {
      if (eng::Rigidbody2D* rb = playerRigidbody2D.get()) {
        rb->velocity = {0, 0};
        rb->AddForce(kHopForce, eng::Rigidbody2D::Force);
      }
      inAir = true;
    }
  }
  eng::GameObject* last = lastObstacle.get();
  eng::Camera* c = cam.get();
  if (last && c && last->transform.position().x < c->transform().position().x + 2 * screenSize.x) CreateNewObstacle();
}

void GameManager::RestartGame() {
  UIManager* ui = uIManager.get();
  if (ui && ui->gameState == GameState::PAUSED) eng::engine().clock().timeScale = 1;
  if (eng::Camera* c = cam.get()) c->transform().setPosition(kCameraStart);
  if (ScoreManager* s = scoreManager.get()) s->ResetCurrentScore();
  // Clearing must come before building, since the search by tag could otherwise pick up the new
  // obstacles as well.
  ClearScene();
  CreateScene();
  if (ui) ui->ShowGameplay();
  inAir = false;
  if (am) am->PlayMusic(am->gameMusic);
}

void GameManager::ResetRun() {
  if (ScoreManager* s = scoreManager.get()) s->ResetCurrentScore();
  inAir = false;
}

void GameManager::ClearScene() {
  for (eng::GameObject* o : eng::engine().FindGameObjectsWithTag("Obstacle")) eng::engine().Destroy(o);
}

void GameManager::PlayPerfect() {
  if (eng::Animator* a = perfectAnimator.get()) a->Play("Show");
}

void GameManager::GameOver() {
  UIManager* ui = uIManager.get();
  if (!ui || ui->gameState != GameState::PLAYING) return;
  shared().gamended = true;
  ScoreManager* s = scoreManager.get();
  const int score = s ? s->currentScore : 0;
  if (eng::Text* t = coins.get()) t->text = "+" + std::to_string(score);
  house::state().AddCoins(score);
  house::state().earnForPoints(score, kPointsPerExperience);
  if (am) am->PlayEffects(am->gameOver);
  ui->ShowGameOver();
  if (s) s->UpdateScoreGameover();
}

void Obstacle::describe(eng::Describe<Obstacle>& d) { d.state("index", &Obstacle::index); }

void Obstacle::Update() {
  // A landed obstacle falls for as long as the scene lives; once it is below the course and
  // out of every view it is gone, whichever run it belonged to, so obstacles never pile up.
  if (transform().position().y >= kFallenBelow) return;
  const auto* sprite = gameObject().GetComponent<eng::SpriteRenderer>();
  // While visibility is not yet known the obstacle is kept and checked again next frame. One
  // without a sprite can never be seen, so it goes at once.
  if (!sprite || (sprite->visibilityKnown && !sprite->isVisible)) eng::engine().Destroy(&gameObject());
}

void Obstacle::OnBecameInvisible() {
  GameManager* gm = eng::engine().FindObjectOfType<GameManager>();
  if (!gm) return;
  eng::Camera* c = gm->cam.get();
  if (!c) return;
  const eng::Vec3 p = transform().position();
  // After the first game over, obstacles left behind stay in sight of the game-over panel;
  // only those that have fallen below the course still go. Once a new run is on, what the
  // camera leaves behind goes again, or every run would leave its start block standing.
  const UIManager* ui = gm->uIManager.get();
  const bool running = ui && ui->gameState == GameState::PLAYING;
  const bool behind = (!GameManager::gamended() || running) && p.x < c->transform().position().x;
  if (behind || p.y < kFallenBelow) eng::engine().Destroy(&gameObject());
}

}  // namespace bounce
