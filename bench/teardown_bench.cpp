// Tearing down a large scene: N roots, one root with N children, and N roots destroyed in one
// frame. Each runs at 20k and 80k objects; a linear teardown keeps the same rate at both sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"

namespace {

enum class Shape { Roots, Wide };

std::unique_ptr<eng::Engine> build(Shape shape, int n) {
  auto e = std::make_unique<eng::Engine>();
  eng::GameObject* parent = shape == Shape::Wide ? e->CreateObject("Parent") : nullptr;
  for (int i = 0; i < n; ++i) e->CreateObject("o", parent);
  return e;
}

void teardown(benchmark::State& state, Shape shape) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = build(shape, n);
    state.ResumeTiming();
    e.reset();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_TeardownRoots(benchmark::State& s) { teardown(s, Shape::Roots); }
void BM_TeardownWideParent(benchmark::State& s) { teardown(s, Shape::Wide); }

void BM_DestroyRootsInOneFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = build(Shape::Roots, n);
    const std::vector<eng::GameObject*> all = e->roots();
    state.ResumeTiming();
    for (auto* o : all) e->Destroy(o);
    e->frame(1.f / 60.f);
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_TeardownRoots)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeardownWideParent)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyRootsInOneFrame)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
