// The listener's per-frame step at 44 100 Hz, a frame's worth of new samples captured each time,
// beside a plain copy of its ring and the capture alone, and a count of the heap allocations a
// steady listening frame makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>

#include "house/HouseState.h"
#include "platform/audio/Microphone.h"
#include "platform/core/Engine.h"
#include "platform/standard/Standard.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "voice/VoiceComponents.h"

// Every allocation of the process goes through here, so the steady loop can be counted.
namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};
}  // namespace

// GCC pairs the malloc inside operator new with the free inside operator delete and warns of a
// mismatch that is not there: both halves are replaced together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace Brackwell::Plugins::SpeechRepeater;
using Brackwell::Plugins::Core::ServiceLocator;

/// A listening repeater at 44 100 Hz whose ring holds one second of quiet noise (no voice).
struct Listening {
  Listening() {
    eng::registerEngineComponents();
    voice::registerVoiceComponents();
    auto m = std::make_unique<eng::ScriptedMicrophone>();
    mic = m.get();
    eng::Microphone::setBackend(std::move(m));
    engine = std::make_unique<eng::Engine>(MIMICAT_ASSET_DIR);
    engine->loadSceneFromText("Bench", R"({"objects": [{"name": "Ears", "components": [{"type": "AudioListener"}]},
      {"name": "Repeater", "components": [{"type": "AdvancedSpeechRepeater", "config": {"sampleRate": 44100}}]}]})",
                              "bench");
    house::state().readytohear = true;
    repeater = AdvancedSpeechRepeater::ActiveInstance();
    repeater->StartListening();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    mic->pending.resize(44100);
    for (auto& v : mic->pending) v = noise(rng);
    eng::Microphone::pump(1.0);
    engine->frame(1.f / 60.f);
    frame.resize(735);  // 1/60 s at 44 100 Hz
    for (auto& v : frame) v = noise(rng);
  }
  /// One frame's capture: 735 more quiet samples into the ring.
  void capture() {
    mic->pending.assign(frame.begin(), frame.end());
    eng::Microphone::pump(1.0 / 60.0);
  }
  ~Listening() {
    engine.reset();
    eng::Microphone::setBackend(nullptr);
  }
  eng::ScriptedMicrophone* mic = nullptr;
  std::unique_ptr<eng::Engine> engine;
  AdvancedSpeechRepeater* repeater = nullptr;
  std::vector<float> frame;
};

void BM_RingCopy(benchmark::State& state) {
  Listening l;
  const auto& ring = l.repeater->mediaManager()->microphoneWorkingAudioClip();
  std::vector<float> copy(static_cast<std::size_t>(ring->samples()));
  for (auto _ : state) {
    ring->GetData(copy.data(), static_cast<int>(copy.size()), 0);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RingCopy);

void BM_CaptureOnly(benchmark::State& state) {
  Listening l;
  for (auto _ : state) {
    l.capture();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CaptureOnly);

/// The capture of a frame and the listener's step over it, as a listening frame runs them.
void BM_ListenerStep(benchmark::State& state) {
  Listening l;
  ServiceLocator& services = ServiceLocator::Instance();
  for (auto _ : state) {
    l.capture();
    services.Update();
    benchmark::ClobberMemory();
  }
  if (l.repeater->mediaManager()->isTalking()) state.SkipWithError("the noise was taken for a voice");
}
BENCHMARK(BM_ListenerStep);

/// Heap allocations over `steps` steady listening frames (the registry's step, as the repeater runs it).
long steadyAllocations(int steps) {
  Listening l;
  ServiceLocator& services = ServiceLocator::Instance();
  for (int i = 0; i < 10; ++i) {  // settle
    l.capture();
    services.Update();
  }
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < steps; ++i) {
    l.capture();
    services.Update();
  }
  g_counting = false;
  return g_allocations.load();
}

/// Keeps each benchmark's time per iteration so the ratio can be printed after the run.
class Keeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        perIteration[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
  const long allocations = steadyAllocations(1000);
  std::printf("steady listening frames: %ld heap allocations in 1000 frames\n", allocations);
  benchmark::Initialize(&argc, argv);
  Keeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto copy = reporter.perIteration.find("BM_RingCopy");
  const auto step = reporter.perIteration.find("BM_ListenerStep");
  const auto alone = reporter.perIteration.find("BM_CaptureOnly");
  if (copy != reporter.perIteration.end() && step != reporter.perIteration.end() && copy->second > 0) {
    std::printf("listener step with its capture / ring copy: %.2fx\n", step->second / copy->second);
    if (alone != reporter.perIteration.end())
      std::printf("listener step without the capture / ring copy: %.2fx\n", (step->second - alone->second) / copy->second);
  }
  return allocations == 0 ? 0 : 1;
}
