// Landings, scoring and the lost ball.
#include "bounce/Player.h"

#include <cmath>

#include "bounce/AudioManager.h"
#include "bounce/GameManager.h"
#include "bounce/ScoreManager.h"
#include "bounce/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Haptics.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace bounce {

namespace {
// A missing UI counts as not playing, so the checks that use this never end a run while the game
// state is unknown.
bool playing(const GameManager& g) {
  const UIManager* ui = g.uIManager.get();
  return ui && ui->gameState == GameState::PLAYING;
}
}  // namespace

void Player::describe(eng::Describe<Player>& d) {
  d.field("spriteRenderer", &Player::spriteRenderer).field("trailMaterial", &Player::trailMaterial).field("gm", &Player::gm);
}

void Player::Start() { am = eng::engine().FindObjectOfType<AudioManager>(); }

// The height test is repeated each frame while the ball goes on falling; the state test lets it
// call GameOver only while the state is PLAYING.
void Player::Update() {
  GameManager* g = gm.get();
  if (g && transform().position().y < kLost && playing(*g)) g->GameOver();
}

void Player::OnCollisionEnter2D(const eng::Collision2D& contact) {
  eng::GameObject* other = contact.gameObject;
  if (!other || other->tag != "Obstacle") return;
  auto* body = other->GetComponent<eng::Rigidbody2D>();
  auto* obstacle = other->GetComponent<Obstacle>();
  auto* otherSprite = other->GetComponent<eng::SpriteRenderer>();
  const eng::Color color = otherSprite ? otherSprite->color : eng::Color{};
  auto* mine = spriteRenderer.get();
  auto* trail = trailMaterial.get();
  // The start obstacle only lends its colour. Returning here keeps it out of the scoring and
  // leaves its body as it is, so it does not begin to sink.
  if (obstacle && obstacle->index == 0) {
    if (trail) trail->color = color;
    if (mine) mine->color = color;
    return;
  }
  GameManager* g = gm.get();
  if (!g) return;
  if (am) am->PlayEffects(am->hit);
  auto* rb = gameObject().GetComponent<eng::Rigidbody2D>();
  // Only the horizontal offset judges a landing. An offset of 0.03 is perfect and scores 2, 0.3
  // scores 1, and 0.5 ends the run; exactly kEdge still counts as landed.
  const float d = std::abs(other->transform.position().x - transform().position().x);
  if (d > kEdge) {
    g->GameOver();
    if (rb) {
      rb->angularVelocity = 0;
      rb->velocity = {0, 0};
    }
    return;
  }
  ScoreManager* score = g->scoreManager.get();
  if (d < kPerfect) {
    if (am) am->PlayEffects(am->perfect);
    const eng::Vec3 p = transform().position();
    // Snapping to the centre takes the small error out, so the next hop starts from the middle of
    // the block.
    transform().setPosition({other->transform.position().x, p.y, 0});
    if (score) score->UpdateScore(2);
    g->PlayPerfect();
  } else if (score) {
    score->UpdateScore(1);
  }
  eng::vibrate(eng::Buzz::Landing);
  transform().setRotation(eng::Quat(1, 0, 0, 0));
  if (rb) {
    rb->angularVelocity = 0;
    rb->velocity = {0, 0};
  }
  // HopCoach counts a scoring landing when it sees this flag go from true to false, so the paths
  // that do not score return before it.
  g->inAir = false;
  if (body) {
    // From here the block falls under its own gravity and sinks with the ball. With x and rotation
    // frozen it can only go straight down, so its centre stays where the landing was judged.
    body->bodyType = eng::Rigidbody2D::Dynamic;
    body->gravityScale = 3;
    body->freezePositionX = true;
    body->freezeRotation = true;
  }
  if (mine) mine->color = color;
  if (trail) trail->color = color;
}

// The ball is frozen and hidden whatever the state, but the run ends only if it was still being
// played.
void Player::OnBecameInvisible() {
  if (auto* rb = gameObject().GetComponent<eng::Rigidbody2D>()) rb->bodyType = eng::Rigidbody2D::Static;
  if (auto* mine = spriteRenderer.get()) mine->setEnabled(false);
  if (auto* trail = gameObject().GetComponentInChildren<eng::TrailRenderer>()) trail->setEnabled(false);
  GameManager* g = gm.get();
  if (g && playing(*g)) g->GameOver();
}

}  // namespace bounce
