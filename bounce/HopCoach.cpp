// The bounce game's teaching: the first run's hint and the gauge of the sinking block.
#include "bounce/HopCoach.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "bounce/GameManager.h"
#include "bounce/Player.h"
#include "bounce/UIManager.h"
#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/SpriteRenderer.h"

namespace bounce {

namespace {
constexpr float kHalfBlock = 0.5f;  // a block's collider reaches this far above its position

struct Block {
  int index;
  eng::Vec3 at;
};

/// The block at `index`, if it is there.
std::optional<Block> blockAt(int index) {
  for (eng::GameObject* o : eng::engine().FindGameObjectsWithTag("Obstacle"))
    if (auto* ob = o->GetComponent<Obstacle>(); ob && ob->index == index) return Block{index, o->transform.position()};
  return std::nullopt;
}

/// The block the ball rests on: the nearest along x.
std::optional<Block> blockUnder(float x) {
  std::optional<Block> best;
  for (eng::GameObject* o : eng::engine().FindGameObjectsWithTag("Obstacle"))
    if (auto* ob = o->GetComponent<Obstacle>()) {
      const eng::Vec3 p = o->transform.position();
      if (!best || std::abs(p.x - x) < std::abs(best->at.x - x)) best = Block{ob->index, p};
    }
  return best;
}
float ballRadius(const eng::GameObject& ball) {
  const auto* c = ball.GetComponent<eng::CircleCollider2D>();
  return c ? c->radius : 0.2f;
}
}  // namespace

void HopCoach::describe(eng::Describe<HopCoach>& d) {
  d.field("gm", &HopCoach::gm)
      .field("hint", &HopCoach::hint)
      .field("gauge", &HopCoach::gauge)
      .field("key", &HopCoach::key)
      .state("learned", &HopCoach::learned_)
      .state("landings", &HopCoach::landings_)
      .state("timeLeft", &HopCoach::left_);
}

void HopCoach::Start() {
  learned_ = !key.empty() && house::state().stored(key) == 1;
  showHint(false);
  placeGauge(false);
}

void HopCoach::showHint(bool on) {
  hinting_ = on;
  if (eng::GameObject* o = hint.get(); o && o->activeSelf() != on) o->SetActive(on);
}

void HopCoach::placeGauge(bool on) {
  if (eng::GameObject* o = gauge.get(); o && o->activeSelf() != on) o->SetActive(on);
}

void HopCoach::Update() {
  GameManager* g = gm.get();
  const UIManager* ui = g ? g->uIManager.get() : nullptr;
  eng::GameObject* ball = g ? g->player.get() : nullptr;
  auto* body = g ? g->playerRigidbody2D.get() : nullptr;
  if (!ui || !ball || !body || ui->gameState != GameState::PLAYING) {
    // A run that ended has taught nothing new; the next one counts afresh.
    if (ui && ui->gameState != GameState::PAUSED) landings_ = 0, landedOn_ = -1, wasInAir_ = false;
    placeGauge(false);
    if (hinting_ && (!ui || ui->gameState != GameState::PAUSED)) showHint(false);
    return;
  }
  const eng::Vec3 b = ball->transform.position();
  if (wasInAir_ && !g->inAir) {
    // A scoring landing: the first one of a run shows the rule, the next proves it learned.
    ++landings_;
    const auto under = blockUnder(b.x);
    landedOn_ = under ? under->index : -1;
    if (!learned_ && landings_ == 1) showHint(true);
    if (!learned_ && landings_ >= 2) {
      learned_ = true;
      if (!key.empty()) house::state().store(key, 1);
      showHint(false);
    }
    if (const auto next = blockAt(landedOn_ + 1)) startRise_ = next->at.y + kHalfBlock - (b.y - ballRadius(*ball));
  }
  wasInAir_ = g->inAir;
  const auto next = landedOn_ > 0 && !g->inAir ? blockAt(landedOn_ + 1) : std::nullopt;
  const auto under = landedOn_ > 0 && !g->inAir ? blockAt(landedOn_) : std::nullopt;
  if (!next || !under) {
    left_ = 1;
    placeGauge(false);
    return;
  }
  // The deepest the ball may sink and still come down on the near part of the next block: the
  // hop's rise at the moment it has flown far enough.
  const float dt = eng::engine().clock().fixedDeltaTime;
  const float mass = std::max(1e-3f, body->mass);
  const float vx = GameManager::kHopForce.x * dt / mass, vy = GameManager::kHopForce.y * dt / mass;
  const float gravity = std::abs(eng::Physics2D::gravity().y) * body->gravityScale;
  const float t = std::max(0.f, next->at.x - b.x - Player::kEdge) / std::max(1e-3f, vx);
  const float highest = vy * t - 0.5f * gravity * t * t;  // the most the next top may stand above
  const float rise = next->at.y + kHalfBlock - (b.y - ballRadius(*ball));
  const float span = highest - startRise_;
  left_ = span > 1e-3f ? std::clamp((highest - rise) / span, 0.f, 1.f) : 0.f;
  placeGauge(true);
  if (eng::GameObject* o = gauge.get()) {
    o->transform.setPosition({under->at.x - kHalfBlock + 0.1f, under->at.y + kHalfBlock - 0.16f, 0});
    if (auto* sprite = o->GetComponent<eng::SpriteRenderer>()) {
      sprite->size.x = 0.8f * std::max(left_, 0.04f);
      // Green while there is time, through amber to red as the edge comes.
      const float l = left_;
      sprite->color = l > 0.5f ? eng::Color{0.35f + (1 - l) * 1.3f, 0.85f, 0.35f, 1} : eng::Color{1, 0.3f + l * 1.1f, 0.25f, 1};
    }
  }
}

}  // namespace bounce
