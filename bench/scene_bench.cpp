// Every shipped scene's frame, not drawn (as headless runs go) and drawn at 540 × 960 and
// 1080 × 1920 (as a window draws), to set beside BM_EmptyFrame of the same run; each with its 2D
// physics beside Box2D's own step of the same world in the same steps. And a Dusk Dash run at 0,
// 1,000 and 2,000 units: its frame, and how much of the level is alive there: the objects in the
// scene, those in play (active), the components the frame walks, and the bodies Box2D holds and
// simulates (awake).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bench/RealFrame.h"
#include "platform/physics2d/Physics2D.h"

namespace {

using benchsupport::kShippedScenes;
using benchsupport::RealFrame;

int heightOf(int width) { return width ? width * 16 / 9 : 960; }

/// The physics counters of the steps measured since `measure(true)`: µs a step, Box2D's µs of
/// it, and their ratio.
void physicsCounters(benchmark::State& state, eng::Engine& e) {
  auto* physics = e.system<eng::Physics2DSystem>();
  if (!physics) return;
  const auto& t = physics->stepTimes();
  if (t.steps == 0) return;
  const double steps = static_cast<double>(t.steps);
  state.counters["physics_us"] = t.total / steps * 1e6;
  state.counters["box2d_us"] = t.box2d / steps * 1e6;
  if (t.box2d > 0) state.counters["physics_x"] = t.total / t.box2d;
}

void sceneFrames(benchmark::State& state, const char* scene) {
  const int width = static_cast<int>(state.range(0));
  try {
    RealFrame f(scene, -1, width ? width : 540, heightOf(width), width != 0);
    auto* physics = f.engine().system<eng::Physics2DSystem>();
    if (physics) physics->measure(true);
    for (auto _ : state) f.step();
    physicsCounters(state, f.engine());
    if (physics) physics->measure(false);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

/// The cat carried along Dusk Dash at its running speed as a body nothing stops (it never falls
/// and never stands on a platform), so the level streams ahead of it and the darkness follows as
/// in a run; `distance` units on, the frames of the next five seconds are timed.
void jumperRun(benchmark::State& state) {
  const float distance = static_cast<float>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  try {
    RealFrame f("Game_Horizontal", -1, width ? width : 540, heightOf(width), width != 0);
    eng::Engine& e = f.engine();
    eng::GameObject* cat = e.FindPath("Player");
    auto* body = cat ? cat->GetComponent<eng::Rigidbody2D>() : nullptr;
    if (!body) {
      state.SkipWithError("no player");
      return;
    }
    body->bodyType = eng::Rigidbody2D::Kinematic;
    auto run = [&] {
      body->velocity = {12, 0};
      f.step();
    };
    while (body->position().x < distance && e.FindPath("Player")) run();
    auto* physics = e.system<eng::Physics2DSystem>();
    physics->measure(true);
    for (auto _ : state) run();
    if (!e.FindPath("Player")) state.SkipWithError("the darkness caught the cat");
    physicsCounters(state, e);
    physics->measure(false);
    state.counters["x"] = body->position().x;
    const std::vector<eng::GameObject*> all = e.allObjects();
    state.counters["objects"] = static_cast<double>(all.size());
    state.counters["active"] = static_cast<double>(std::count_if(
        all.begin(), all.end(), [](const eng::GameObject* o) { return o->activeInHierarchy(); }));
    state.counters["components"] = static_cast<double>(e.components().size());
    state.counters["bodies"] = physics->bodyCount();
    state.counters["awake"] = physics->awakeBodyCount();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

/// The heap in use now, in bytes (small blocks and the large ones mapped on their own).
double heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

/// Runs of a jumper, each loaded afresh as a restart loads it and played the same way (the same
/// seed, the cat carried along for `frames` frames): the heap's peak in the first run beside the
/// highest peak of all the runs after it. Equal runs, so any growth is what a restart keeps.
void jumperRestarts(benchmark::State& state, const char* scene, eng::Vec2 velocity) {
  const int runs = static_cast<int>(state.range(0));
  constexpr int kFrames = 1200;
  RealFrame f(scene, -1, 540, 960, false);
  eng::Engine& e = f.engine();
  double first = 0, later = 0;
  for (auto _ : state) {
    for (int r = 0; r < runs; ++r) {
      e.seed(7);
      e.loadSceneNow(scene);
      auto* body = e.FindPath("Player")->GetComponent<eng::Rigidbody2D>();
      body->bodyType = eng::Rigidbody2D::Kinematic;
      double peak = heapInUse();
      for (int i = 0; i < kFrames && e.FindPath("Player"); ++i) {
        body->velocity = velocity;
        f.step();
        if (i % 30 == 0) peak = std::max(peak, heapInUse());
      }
      (r == 0 ? first : later) = r == 0 ? peak : std::max(later, peak);
    }
  }
  state.counters["first_MB"] = first / 1e6;
  state.counters["later_MB"] = later / 1e6;
  state.counters["later_x"] = first > 0 ? later / first : 0;
}

const bool registered = [] {
  for (const char* scene : kShippedScenes)
    benchmark::RegisterBenchmark((std::string("BM_SceneFrame/scene:") + scene).c_str(), sceneFrames,
                                 scene)
        ->ArgName("width")
        ->Arg(0)
        ->Arg(540)
        ->Arg(1080)
        ->Unit(benchmark::kMicrosecond);
  const std::pair<const char*, eng::Vec2> runs[] = {{"Game_Horizontal", {12, 0}},
                                                    {"Game_Vertical", {0, 6}}};
  for (const auto& [scene, velocity] : runs)
    benchmark::RegisterBenchmark((std::string("BM_JumperRestarts/scene:") + scene).c_str(),
                                 jumperRestarts, scene, velocity)
        ->ArgName("runs")
        ->Arg(50)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

// 300 frames: five seconds of running at each distance.
BENCHMARK(jumperRun)
    ->Name("BM_JumperRun")
    ->ArgNames({"distance", "width"})
    ->ArgsProduct({{0, 1000, 2000}, {0, 540}})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
