// The drawing device's own ways beside SDL's renderer drawing the same frames alone: every
// shipped scene drawn at 540 × 960 and 1080 × 1920 (set BM_SceneFrameSdl beside BM_SceneFrame),
// each room of the house (BM_Main1FrameSdl beside BM_Main1Frame), and the talking room with
// every particle system held at its cap.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/RealFrame.h"
#include "platform/render/ParticleSystem.h"

namespace {

using benchsupport::kShippedScenes;
using benchsupport::RealFrame;

constexpr int kTalkRoom = 3;

/// The argument is the picture's width (the height is the width × 16 / 9); in the house, with
/// `rooms`, the room shown and then the width, as BM_Main1Frame has them.
void sdlFrames(benchmark::State& state, const char* scene, bool rooms) {
  const int width = static_cast<int>(state.range(rooms ? 1 : 0));
  const int room = rooms ? static_cast<int>(state.range(0)) : -1;
  try {
    RealFrame f(scene, room, width, width * 16 / 9, true, false);
    state.SetLabel(f.roomName());
    for (auto _ : state) f.step();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

/// The talking room with each of its particle systems topped up to 10,000 live particles
/// before every frame; `paths` 0 draws with SDL's renderer alone.
void particlesAtCap(benchmark::State& state) {
  const bool own = state.range(0) != 0;
  const int width = static_cast<int>(state.range(1));
  try {
    RealFrame f("Main1", kTalkRoom, width, width * 16 / 9, true, own);
    auto* house = f.engine().FindObjectOfType<pet::FeaturesController>();
    eng::GameObject* room = house ? house->Rooms.at(kTalkRoom).get() : nullptr;
    if (!room || f.roomName() != "TalkRoom") throw std::runtime_error("no talking room");
    auto inRoom = [room](const eng::GameObject* o) {
      for (; o; o = o->parent())
        if (o == room) return true;
      return false;
    };
    auto topUp = [&] {
      int live = 0;
      for (eng::ParticleSystem* p : f.engine().componentsOf<eng::ParticleSystem>()) {
        if (!p->isActiveAndEnabled() || !inRoom(&p->gameObject())) continue;
        p->maxParticles = eng::ParticleSystem::kMaxParticles;
        p->Emit(eng::ParticleSystem::kMaxParticles - p->particleCount());
        live += p->particleCount();
      }
      return live;
    };
    for (int i = 0; i < 30; ++i) {
      topUp();
      f.step();
    }
    int live = 0;
    for (auto _ : state) {
      live = topUp();
      f.step();
    }
    state.counters["particles"] = live;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

const bool registered = [] {
  for (const char* scene : kShippedScenes)
    benchmark::RegisterBenchmark((std::string("BM_SceneFrameSdl/scene:") + scene).c_str(), sdlFrames, scene, false)
        ->ArgName("width")
        ->Arg(540)
        ->Arg(1080)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Main1FrameSdl", sdlFrames, "Main1", true)
      ->ArgNames({"room", "width"})
      ->ArgsProduct({{0, 1, 2, 3, 4}, {540, 1080}})
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK(particlesAtCap)
    ->Name("BM_ParticlesAtCap")
    ->ArgNames({"paths", "width"})
    ->ArgsProduct({{1, 0}, {540, 1080}})
    ->Unit(benchmark::kMicrosecond);
