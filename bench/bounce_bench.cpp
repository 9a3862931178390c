// The bounce game's physics step at hop 100 of the first run of a visit beside the same moment
// of the third run: blocks from earlier runs must not pile up and make every step dearer.
#include <benchmark/benchmark.h>

#include "app/GameComponents.h"

#include <cmath>

#include "bounce/BounceComponents.h"
#include "bounce/GameManager.h"
#include "bounce/UIManager.h"
#include "pet/PetComponents.h"
#include "ads/AdsComponents.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/standard/Standard.h"
#include "tests/bounce/HopAim.h"
#include "voice/VoiceComponents.h"

namespace {

constexpr float kDt = 1.f / 60.f;

class Visit {
 public:
  Visit() {
    app::registerGameComponents();
    eng::installStandardSystems(engine_);
    engine_.seed(7);
    engine_.loadSceneNow("Bounce");
    engine_.frame(kDt);
    gm_ = engine_.FindObjectOfType<bounce::GameManager>();
    ui_ = engine_.FindObjectOfType<bounce::UIManager>();
    ball_ = engine_.FindPath("Ball");
    tap();
  }
  eng::Engine& engine() { return engine_; }

  /// Hops `n` times as a steady player would, standing the ball over its block's centre first.
  bool hop(int n) {
    for (int f = 0, hops = 0; f < 120 * n + 600; ++f) {
      if (hops == n && !gm_->inAir) return true;
      engine_.frame(kDt);
      if (ui_->gameState != bounce::GameState::PLAYING) return false;
      if (gm_->inAir || hops == n) continue;
      eng::GameObject* under = nullptr;
      eng::GameObject* next = nullptr;
      for (eng::GameObject* o : engine_.FindGameObjectsWithTag("Obstacle"))
        if (std::abs(o->transform.position().x - ball_->transform.position().x) < 0.5f) under = o;
      if (!under) return false;
      const int at = under->GetComponent<bounce::Obstacle>()->index;
      for (eng::GameObject* o : engine_.FindGameObjectsWithTag("Obstacle"))
        if (o->GetComponent<bounce::Obstacle>()->index == at + 1) next = o;
      if (!next) return false;
      const eng::Vec3 b = ball_->transform.position();
      ball_->transform.setPosition({under->transform.position().x, b.y, 0});
      const double vy = ball_->GetComponent<eng::Rigidbody2D>()->velocity.y;
      const double miss = bouncetest::landingX(under->transform.position().x, b.y, vy,
                                               next->transform.position().y + bouncetest::kBlockTop) -
                          next->transform.position().x;
      if (!bouncetest::timeToHop(miss)) continue;
      tap();
      ++hops;
    }
    return false;
  }
  /// Lets the ball ride its block out of sight, then starts the next run.
  void endRun() {
    for (int f = 0; f < 600 && ui_->gameState == bounce::GameState::PLAYING; ++f) engine_.frame(kDt);
    for (int f = 0; f < 120; ++f) engine_.frame(kDt);
    gm_->RestartGame();
    engine_.frame(kDt);
  }

 private:
  void tap() {
    eng::queueInput(engine_, {eng::InputEvent::Kind::PointerDown, 270, 700, {}});
    engine_.frame(kDt);
    eng::queueInput(engine_, {eng::InputEvent::Kind::PointerUp, 270, 700, {}});
    engine_.frame(kDt);
  }
  eng::Engine engine_{MIMICAT_ASSET_DIR};
  bounce::GameManager* gm_ = nullptr;
  bounce::UIManager* ui_ = nullptr;
  eng::GameObject* ball_ = nullptr;
};

/// The physics step with the ball resting on its block at hop 100 of run `state.range(0)`.
void BM_BounceFrameAtHop100(benchmark::State& state) {
  Visit visit;
  for (int run = 1; run < state.range(0); ++run) {
    if (!visit.hop(100)) {
      state.SkipWithError("the steady player lost a run");
      return;
    }
    visit.endRun();
  }
  if (!visit.hop(100)) {
    state.SkipWithError("the steady player lost a run");
    return;
  }
  eng::Engine& e = visit.engine();
  state.counters["blocks"] = static_cast<double>(e.FindGameObjectsWithTag("Obstacle").size());
  // Held still at this moment, so every measured step does the same work: the world still
  // steps every body it holds, which is what blocks left over from earlier runs would cost.
  for (eng::Rigidbody2D* rb : e.componentsOf<eng::Rigidbody2D>()) {
    rb->gravityScale = 0;
    rb->velocity = {0, 0};
  }
  eng::Physics2DSystem* physics = e.system<eng::Physics2DSystem>();
  for (auto _ : state) physics->fixedStep(e);
}

}  // namespace

BENCHMARK(BM_BounceFrameAtHop100)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
