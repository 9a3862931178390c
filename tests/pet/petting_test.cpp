// The cat under a hand, through the real "Main1" scene: strokes purr, pokes flinch, a run of
// pokes hisses, and nothing answers while something else has the cat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "house/HouseState.h"
#include "pet/Bathroom.h"
#include "pet/FeaturesController.h"
#include "pet/Petting.h"
#include "pet/StoreController.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "tests/pet/FreshLaunch.h"

using namespace eng;
using pet::CatTouch;
using pet::Gesture;

namespace {

constexpr float kDt = 1.f / 60.f;
namespace fs = std::filesystem;

TEST(GestureTest, StrokesNeedTheirSpeedBandAndPokesAreShortAndStill) {
  // Moves in steps of `step` world units a frame at 60 frames a second.
  struct Case {
    const char* what;
    float step;
    int frames;
    bool overZone;
    Gesture::Kind want;
  } cases[] = {
      {"a slow stroke over the head", 0.1f, 20, true, Gesture::Kind::Stroke},     // 6 units/s, 2 units
      {"too short to count", 0.1f, 5, true, Gesture::Kind::None},                 // 0.5 units
      {"a hand resting", 0.01f, 200, true, Gesture::Kind::None},                  // 0.6 units/s
      {"a swipe", 0.5f, 10, true, Gesture::Kind::None},                           // 30 units/s
      {"beside the cat", 0.1f, 20, false, Gesture::Kind::None},
      {"a tap", 0.f, 10, true, Gesture::Kind::Poke},
      {"a held press", 0.f, 40, true, Gesture::Kind::None},                       // 0.67 s
      {"a tap that slides", 0.05f, 10, false, Gesture::Kind::None},               // 0.5 units away
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Gesture g;
    double now = 0;
    g.press({0, 0}, now);
    Vec2 p{0, 0};
    for (int i = 0; i < c.frames; ++i) {
      now += kDt;
      p.x += c.step;
      g.move(p, now, kDt, c.overZone);
    }
    EXPECT_EQ(g.release(p, now), c.want);
  }
  // A swipe in the middle of a stroke starts its count again.
  Gesture g;
  g.press({0, 0}, 0);
  g.move({0.1f, 0}, kDt, kDt, true);
  EXPECT_GT(g.travel, 0);
  g.move({1.1f, 0}, 2 * kDt, kDt, true);
  EXPECT_EQ(g.travel, 0);
}

class PettingTest : public ::testing::Test {
 public:  // the table of cases below reaches in
  void SetUp() override {
    pet::testing::freshLaunch();
    settings = pet::testing::openTestStore("mimicat-petting-", dir);
    ASSERT_NE(settings, nullptr);
    engine.setSettings(settings.get());
    installStandardSystems(engine);
    load();
  }
  void load() {
    house::state().cleaning = false;
    engine.loadSceneNow("Main1");
    frames(1);
    cat = engine.FindPath("Cat")->GetComponent<CatTouch>();
    ASSERT_NE(cat, nullptr);
    purr = engine.FindPath("Sounds/Purr")->GetComponent<AudioSource>();
    fc = engine.FindPath("GameController")->GetComponent<pet::FeaturesController>();
    store = engine.FindPath("GameController")->GetComponent<pet::StoreController>();
  }
  void TearDown() override { fs::remove_all(dir); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  void input(InputEvent::Kind k, Vec2 p) { queueInput(engine, {k, p.x, p.y, {}}); }
  Vec2 at(const char* zone) const { return screenPositionOf(engine.FindPath(std::string("Cat/Touch/") + zone)); }
  /// Presses at the head's left, moves 120 px right over 20 frames, holds `hold` frames, lets go.
  void stroke(int hold = 0) {
    const Vec2 a = at("Head") - Vec2(60, 0);
    input(InputEvent::Kind::PointerDown, a);
    frames(1);
    for (int i = 1; i <= 20; ++i) {
      input(InputEvent::Kind::PointerMove, a + Vec2(6.f * static_cast<float>(i), 0));
      frames(1);
    }
    frames(hold);
    input(InputEvent::Kind::PointerUp, a + Vec2(120, 0));
    frames(1);
  }
  void poke(const char* zone = "Nose") {
    input(InputEvent::Kind::PointerDown, at(zone));
    frames(1);
    input(InputEvent::Kind::PointerUp, at(zone));
    frames(1);
  }
  int bodyState() const { return engine.FindPath("Cat")->GetComponent<Animator>()->GetInteger("state"); }
  void buyAndHold() {
    testsupport::setCoins(100);
    store->Buy(4);
    store->SpawnFood(4);
    ASSERT_NE(store->currentfood.get(), nullptr);
    // At the mouth, so a release there is a bite.
    store->currentfood->transform.setPosition(store->MouthPos->transform.position());
  }
  int answers() const { return cat->purrs() + cat->flinches() + cat->hisses() + cat->stirs(); }

  fs::path dir;
  std::unique_ptr<Settings> settings;
  Engine engine{MIMICAT_ASSET_DIR};
  CatTouch* cat = nullptr;
  AudioSource* purr = nullptr;
  pet::FeaturesController* fc = nullptr;
  pet::StoreController* store = nullptr;
};

TEST_F(PettingTest, AStrokePurrsWhileTheHandMovesAndThePurrFadesAfter) {
  stroke(0);
  // Just let go: still purring, fading.
  EXPECT_EQ(cat->state(), CatTouch::State::Purring);
  EXPECT_TRUE(purr->isPlaying());
  EXPECT_EQ(bodyState(), cat->leanState);
  EXPECT_EQ(engine.FindPath("Cat")->GetComponent<SpriteRenderer>()->sprite, cat->purringSprite);
  EXPECT_FALSE(engine.FindPath("Cat/Eyes")->activeSelf());
  const float v = purr->volume;
  frames(10);
  EXPECT_LT(purr->volume, v);
  frames(60);
  EXPECT_EQ(cat->state(), CatTouch::State::Calm);
  EXPECT_FALSE(purr->isPlaying());
  EXPECT_EQ(bodyState(), cat->idleState);
  EXPECT_TRUE(engine.FindPath("Cat/Eyes")->activeSelf());
  // A hand that stops on the head lets the purr fade though the press is held.
  stroke(90);
  EXPECT_FALSE(purr->isPlaying());
  EXPECT_EQ(cat->purrs(), 2);
}

TEST_F(PettingTest, ThePurringTailSwishesBothWaysAndSettlesHiddenWhenCalm) {
  GameObject* tail = engine.FindPath("Cat/Tail");
  ASSERT_NE(tail, nullptr);
  auto turn = [&] { return tail->transform.localEulerAngles().z; };
  // The mud on the tail is as strong as the body's (a fresh cat is filthy) and turns with it.
  const auto* dirt = engine.FindPath("Cat/Dirt")->GetComponent<SpriteRenderer>();
  const auto* tailDirt = engine.FindPath("Cat/Dirt/Tail")->GetComponent<SpriteRenderer>();
  auto muddy = [&] {
    EXPECT_GT(dirt->color.a, 0.f);
    EXPECT_EQ(tailDirt->color.a, dirt->color.a);
    EXPECT_NEAR(tailDirt->transform().localEulerAngles().z, turn(), 1e-3f);
  };
  EXPECT_FALSE(tail->activeSelf());
  // Stroke the head back and forth, the press held throughout: purring from the first pass on.
  const Vec2 a = at("Head") - Vec2(60, 0);
  input(InputEvent::Kind::PointerDown, a);
  frames(1);
  float lo = 0, hi = 0, prev = 0, biggestStep = 0;
  for (int i = 1; i <= 164; ++i) {
    const int k = i % 40;
    input(InputEvent::Kind::PointerMove, a + Vec2(6.f * static_cast<float>(k < 20 ? k : 40 - k), 0));
    frames(1);
    EXPECT_EQ(tail->activeSelf(), cat->state() == CatTouch::State::Purring) << "frame " << i;
    if (i > 20) {
      ASSERT_EQ(cat->state(), CatTouch::State::Purring) << "frame " << i;
    }
    EXPECT_NEAR(turn(), cat->tailAngle(), 1e-3f);
    muddy();
    lo = std::min(lo, turn());
    hi = std::max(hi, turn());
    biggestStep = std::max(biggestStep, std::abs(turn() - prev));
    prev = turn();
  }
  // Out to nearly its full reach on either side, in steps too small to see as a jump.
  EXPECT_GT(hi, 0.9f * cat->tailDegrees);
  EXPECT_LT(lo, -0.9f * cat->tailDegrees);
  EXPECT_LE(std::max(hi, -lo), cat->tailDegrees + 1e-3f);
  EXPECT_LT(biggestStep, 1.f);
  // The hand lets go: the swing shrinks with the purr, then the tail rests out of sight.
  input(InputEvent::Kind::PointerUp, a);
  frames(30);
  EXPECT_TRUE(tail->activeSelf());
  EXPECT_LT(std::abs(turn()), 0.65f * cat->tailDegrees);
  frames(30);
  EXPECT_EQ(cat->state(), CatTouch::State::Calm);
  EXPECT_FALSE(tail->activeSelf());
  EXPECT_EQ(turn(), 0.f);
  EXPECT_EQ(cat->tailAngle(), 0.f);
  muddy();
  // The other answers keep the tails painted into their own pictures.
  poke();
  EXPECT_EQ(cat->state(), CatTouch::State::Flinch);
  EXPECT_FALSE(tail->activeSelf());
}

TEST_F(PettingTest, APokeFlinchesAndTheFifthQuickPokeHissesAndTheSixthGetsNothing) {
  poke("Nose");
  EXPECT_EQ(cat->state(), CatTouch::State::Flinch);
  EXPECT_EQ(bodyState(), cat->flinchState);
  EXPECT_EQ(engine.FindPath("Cat")->GetComponent<SpriteRenderer>()->sprite, cat->annoyedSprite);
  EXPECT_TRUE(engine.FindPath("Sounds/Mrrp")->GetComponent<AudioSource>()->isPlaying());
  for (const char* z : {"Belly", "Nose", "Belly"}) poke(z);
  EXPECT_EQ(cat->flinches(), 4);
  EXPECT_EQ(cat->hisses(), 0);
  poke();
  EXPECT_EQ(cat->hisses(), 1);
  EXPECT_EQ(cat->flinches(), 4);
  EXPECT_EQ(cat->state(), CatTouch::State::Away);
  EXPECT_TRUE(engine.FindPath("Sounds/Hiss")->GetComponent<AudioSource>()->isPlaying());
  poke();
  stroke();
  EXPECT_EQ(cat->flinches(), 4);
  EXPECT_EQ(cat->hisses(), 1);
  EXPECT_EQ(cat->purrs(), 0);
  EXPECT_EQ(cat->state(), CatTouch::State::Away);
  frames(static_cast<int>(cat->awaySeconds * 60));
  EXPECT_EQ(cat->state(), CatTouch::State::Calm);
  EXPECT_EQ(bodyState(), cat->idleState);
  // Turned back, it answers afresh; pokes far apart never add up to a hiss.
  for (int i = 0; i < 6; ++i) {
    poke();
    frames(static_cast<int>(cat->pokeGap * 60) + 5);
  }
  EXPECT_EQ(cat->flinches(), 10);
  EXPECT_EQ(cat->hisses(), 1);
  // A tap on the head is no poke.
  poke("Head");
  EXPECT_EQ(cat->flinches(), 10);
}

TEST_F(PettingTest, NothingAnswersWhileSomethingElseHasTheCat) {
  const struct {
    const char* what;
    std::function<void(PettingTest&)> set;
  } cases[] = {
      {"a food held", [](PettingTest& t) { t.buyAndHold(); }},
      {"just eaten", [](PettingTest& t) {
         t.buyAndHold();
         const int held = t.store->foodCount[4];
         t.store->BackFood();
         EXPECT_EQ(t.store->foodCount[4], held - 1);  // bitten, not put back
       }},
      {"the sock held", [](PettingTest& t) {
         t.engine.FindPath("Rooms/Bathroom")->GetComponent<pet::ShowerController>()->Spawncalcetin();
       }},
      {"being washed", [](PettingTest&) { house::state().cleaning = true; }},
      {"dead", [](PettingTest& t) { t.settings->setInt("currentmain", 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings->setInt("currentmain", 1);
    load();
    c.set(*this);
    frames(1);
    stroke();
    poke();
    EXPECT_EQ(cat->state(), CatTouch::State::Calm);
    EXPECT_EQ(answers(), 0);
    EXPECT_FALSE(purr->isPlaying());
  }
}

TEST_F(PettingTest, AsleepAStrokeOnlyStirsItAndAPokeGetsNothing) {
  fc->sleep();
  frames(2);
  stroke();
  EXPECT_EQ(cat->state(), CatTouch::State::Stir);
  EXPECT_EQ(bodyState(), cat->stirState);
  EXPECT_FALSE(purr->isPlaying());
  poke();
  EXPECT_EQ(answers(), 1);
  EXPECT_EQ(cat->stirs(), 1);
  EXPECT_FALSE(engine.FindPath("Cat/Tail")->activeSelf());
  frames(60);
  EXPECT_EQ(cat->state(), CatTouch::State::Calm);
}

}  // namespace
