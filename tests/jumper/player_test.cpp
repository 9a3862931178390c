// The jumper's cat in both variants: its score rules, the jump and the air jump, steering, and
// a death that pays once however long the head stays below the level.
#include <gtest/gtest.h>

#include <string>

#include "house/HouseState.h"
#include "jumper/Platforms.h"
#include "jumper/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

constexpr float kStep = 0.02f;

/// Ground on layer 8 whose top is at y 0, and the cat standing on it at `x`.
std::string scene(const std::string& ns, float x, float groundY = -0.5f) {
  const bool running = ns == "Horizontal";
  return R"({"objects": [
    {"name": "Ground", "layer": 8, "position": [0, )" + std::to_string(groundY) + R"(, 0], "components": [
      {"type": "BoxCollider2D", "size": [100, 1]}]},
    {"name": "ScoreLabel", "components": [{"type": "Text"}, {"type": "Hoplark.)" + ns + R"(.Score"}]},
    {"name": "CoinsLabel", "components": [{"type": "Text"}]},
    {"name": "Cat", "tag": "Player", "position": [)" + std::to_string(x) + R"(, )" + std::to_string(groundY + 0.95f) + R"(, 0],
     "components": [
      {"type": "Rigidbody2D", "freezeRotation": true},
      {"type": "BoxCollider2D", "size": [0.8, 0.9]},
      {"type": "Hoplark.)" + ns + R"(.Player", "groundCheck": "Cat/Feet", "groundMask": 256, "score": "ScoreLabel",
       "playerSpriteContainer": "Cat/Body", "explosionParticleContainer": "Cat/Burst",
       "jumpingScale": [0.8, 1.2, 1])" + (running ? R"(, "Coins": "CoinsLabel")" : "") + R"(}],
     "children": [{"name": "Feet", "position": [0, -0.6, 0]}, {"name": "Body"}, {"name": "Burst", "active": false},
                  {"name": "Head", "position": [0, 0.3, 0], "components": [
                    {"type": "BoxCollider2D", "size": [0.4, 0.3], "isTrigger": true},
                    {"type": "Hoplark.)" + ns + R"(.Head", "player": "Cat"}]}]}]})";
}

/// The jumper's components, for a test that builds its own engine.
void startJumper(Engine& engine) {
  registerEngineComponents();
  jumper::registerPlatformComponents();
  jumper::registerPlayerComponents();
  installStandardSystems(engine);
}

template <class Variant>
class JumperPlayerTest : public ::testing::Test {
 protected:
  using Player = typename Variant::Player;
  using Score = typename Variant::Score;
  void SetUp() override {
    startJumper(engine);
    log().clear();
  }
  void load(float x = 0, float groundY = -0.5f) {
    engine.loadSceneFromText("J", scene(Variant::kName, x, groundY), "j.json");
    frames(10);
    player = engine.FindPath("Cat")->template GetComponent<Player>();
    score = engine.FindPath("ScoreLabel")->template GetComponent<Score>();
    body = engine.FindPath("Cat")->template GetComponent<Rigidbody2D>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kStep);
  }
  void key(const std::string& k, bool down) {
    queueInput(engine, {down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, k});
    frames(1);
  }
  void place(float x, float y) {
    engine.FindPath("Cat")->transform.setPosition({x, y, 0});
    frames(1);
  }
  Engine engine;
  Player* player = nullptr;
  Score* score = nullptr;
  Rigidbody2D* body = nullptr;
};

struct Horizontal {
  using Player = Hoplark::Horizontal::Player;
  using Score = Hoplark::Horizontal::Score;
  static constexpr const char* kName = "Horizontal";
};
struct Vertical {
  using Player = Hoplark::Verical::Player;
  using Score = Hoplark::Verical::Score;
  static constexpr const char* kName = "Verical";
};
using Variants = ::testing::Types<Horizontal, Vertical>;
TYPED_TEST_SUITE(JumperPlayerTest, Variants);

TYPED_TEST(JumperPlayerTest, AJumpAnAirJumpAndNoMore) {
  this->load();
  this->key("Space", true);
  this->key("Space", false);
  this->frames(3);
  EXPECT_GT(this->body->velocity.y, 0) << "a jump from the ground";
  EXPECT_EQ(this->engine.FindPath("Cat")->transform.localScale, Vec3(0.8f, 1.2f, 1));
  this->frames(8);
  const float rising = this->body->velocity.y;
  this->key("Space", true);
  this->key("Space", false);
  this->frames(1);
  EXPECT_GT(this->body->velocity.y, rising) << "the air jump starts from a standstill and pushes again";
  this->frames(20);
  const float before = this->body->velocity.y;
  this->key("Space", true);
  EXPECT_NEAR(this->body->velocity.y, before - 9.81f * kStep, 0.05f) << "a third press does nothing";
}

TYPED_TEST(JumperPlayerTest, AKeyStillHeldKeepsTheCatRunning) {
  this->load();
  auto events = [&](std::initializer_list<std::pair<const char*, bool>> keys) {
    for (const auto& [k, down] : keys) queueInput(this->engine, {down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, k});
    this->frames(3);
  };
  events({{"D", true}});
  EXPECT_NEAR(this->body->velocity.x, 12, 0.2f);
  events({{"D", false}, {"D", true}});  // let go and pressed again within one frame
  EXPECT_NEAR(this->body->velocity.x, 12, 0.2f);
  events({{"Right", true}, {"D", false}});  // the other key of the pair held on
  EXPECT_NEAR(this->body->velocity.x, 12, 0.2f);
  events({{"Right", false}});
  EXPECT_EQ(this->body->velocity.x, 0);
  events({{"A", true}, {"A", false}});  // a tap within one frame does not set it going
  EXPECT_EQ(this->body->velocity.x, 0);
}

TYPED_TEST(JumperPlayerTest, ATopTheCatRisesPastIsNoGroundToJumpFrom) {
  this->load();
  // Rising past the ground's top, close enough for the feet's probe to reach it, with the air
  // jump spent: a press must not push the cat up again.
  this->engine.FindPath("Cat")->transform.setPosition({0, 0.55f, 0});
  this->body->velocity = {0, 8};
  this->key("Space", true);  // read after the frame's physics step, whose probe found the top
  EXPECT_FALSE(this->player->grounded());
  this->frames(2);
  EXPECT_LT(this->body->velocity.y, 8) << "one press, one push: the jump that brought it here";
  EXPECT_FALSE(this->player->canDoubleJump());
}

TYPED_TEST(JumperPlayerTest, AOneWayTopTheCatSinksThroughIsNoGround) {
  this->load();
  this->engine.FindPath("Ground")->template GetComponent<BoxCollider2D>()->oneWay = true;
  this->place(0, 5);
  // A jump that fell short: the feet below the top, the probe's start above it.
  this->engine.FindPath("Cat")->transform.setPosition({0, 0.3f, 0});
  this->body->velocity = {0, -0.2f};
  this->frames(2);
  this->key("Space", true);
  EXPECT_FALSE(this->player->grounded());
  this->frames(2);
  EXPECT_LT(this->body->velocity.y, 0) << "no jump from inside a ledge";
  this->frames(30);
  EXPECT_LT(this->body->position().y, -1) << "through it";
}

TYPED_TEST(JumperPlayerTest, LeftWinsAndReleasingRightStopsTheRun) {
  this->load();
  this->key("Left", true);
  this->key("Right", true);
  this->frames(2);
  // 600 × the 0.02 s step is 12 units a second; the ground's friction takes a little off.
  EXPECT_NEAR(this->body->velocity.x, -12, 0.2f);
  this->key("Right", false);
  EXPECT_EQ(this->body->velocity.x, 0) << "releasing Right zeroes the run, though Left is held";
  this->frames(2);
  EXPECT_NEAR(this->body->velocity.x, -12, 0.2f) << "the next step moves left again";
}

TEST(JumperScore, TheRunningCatScoresHowFarItCameAndNeverLess) {
  // A table of places the cat stands (it floats: nothing pulls it) and the score they leave.
  Engine engine;
  startJumper(engine);
  engine.loadSceneFromText("J", scene("Horizontal", 0), "j.json");
  engine.FindPath("Cat")->GetComponent<Rigidbody2D>()->gravityScale = 0;
  auto* score = engine.FindPath("ScoreLabel")->GetComponent<Hoplark::Horizontal::Score>();
  for (const auto& [x, want] : std::vector<std::pair<float, int>>{{6.9f, 0}, {7.0f, 0}, {8.5f, 1}, {3, 1}, {30.2f, 23}}) {
    engine.FindPath("Cat")->transform.setPosition({x, 5, 0});
    engine.frame(kStep);
    EXPECT_EQ(score->currentScore(), want) << "at x " << x;
  }
}

TEST(JumperScore, TheClimbingCatScoresTheHeightItStandsOn) {
  Engine engine;
  startJumper(engine);
  engine.loadSceneFromText("J", scene("Verical", 0, 12.7f - 0.95f), "j.json");
  auto* score = engine.FindPath("ScoreLabel")->GetComponent<Hoplark::Verical::Score>();
  GameObject* cat = engine.FindPath("Cat");
  cat->GetComponent<Rigidbody2D>()->gravityScale = 0;
  cat->transform.setPosition({0, 14, 0});  // passing 12.7 and more in the air
  cat->GetComponent<Rigidbody2D>()->velocity = {0, 1};
  for (int i = 0; i < 3; ++i) engine.frame(kStep);
  EXPECT_EQ(score->currentScore(), 0);
  cat->GetComponent<Rigidbody2D>()->gravityScale = 1;
  for (int i = 0; i < 120; ++i) engine.frame(kStep);  // it comes down on the ledge at 12.7
  EXPECT_EQ(score->currentScore(), 10);
}

TYPED_TEST(JumperPlayerTest, ADeathPaysOnceHoweverLongTheHeadStaysBelow) {
  this->load();
  house::state().AddCoins(5);  // from the fresh engine's 0
  this->score->SetScore(23);
  // Far below the level: the running head reports it in every frame until the cat is gone.
  this->engine.FindPath("Ground")->transform.setPosition({0, -50, 0});
  this->place(0, -10);
  this->player->OnDeath();
  this->frames(10);
  EXPECT_TRUE(this->player->dead());
  EXPECT_FALSE(this->engine.FindPath("Cat/Body")->activeSelf());
  EXPECT_TRUE(this->engine.FindPath("Cat/Burst")->activeSelf());
  const bool pays = std::string(TypeParam::kName) == "Horizontal";
  EXPECT_EQ(house::state().money(), pays ? 9 : 5);
  if (pays) {
    EXPECT_EQ(this->engine.FindPath("CoinsLabel")->template GetComponent<Text>()->text, "+4");
  }
  // Carried on before it is gone, it scores no more than it was paid for.
  this->place(40, 40);
  EXPECT_EQ(this->score->currentScore(), 23);
  this->frames(10);
  EXPECT_EQ(this->engine.FindPath("Cat"), nullptr) << "gone 0.3 s after";
}

}  // namespace
