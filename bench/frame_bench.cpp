// One frame of the house, headless, beside one frame of an empty scene measured in the same run;
// and the house's scene text parsed through the depth-checked reader beside a bare parse.
#include <benchmark/benchmark.h>

#include "effects/EffectsComponents.h"
#include "platform/core/FileRead.h"

#include "bounce/BounceComponents.h"
#include "bounce/UIManager.h"
#include "pet/FeaturesController.h"
#include "pet/PetComponents.h"
#include "ads/AdsComponents.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "voice/VoiceComponents.h"

namespace {

constexpr float kDt = 1.f / 60.f;

class Draw : public eng::System {
 public:
  explicit Draw(eng::RenderDevice& d) : device_(d) {}
  void render(eng::Engine& e) override {
    eng::drawScene(e, device_);
    device_.endFrame();
  }

 private:
  eng::RenderDevice& device_;
};

std::unique_ptr<eng::Engine> makeEngine(const char* scene, bool standardSystems = false) {
  eng::registerEngineComponents();
  pet::registerPetComponents();
  fx::registerEffectsComponents();
  ads::registerAdsComponents();
  voice::registerVoiceComponents();
  bounce::registerBounceComponents();
  auto e = std::make_unique<eng::Engine>(MIMICAT_ASSET_DIR);
  if (standardSystems) eng::installStandardSystems(*e);
  if (std::string(scene) == "empty")
    e->loadSceneFromText("Empty", R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
        "position": [0, 0, -10], "components": [{"type": "Camera"}]}]})", "empty");
  else
    e->loadSceneNow(scene);
  e->frame(kDt);
  return e;
}

void frames(benchmark::State& state, const char* scene, bool render) {
  auto e = makeEngine(scene);
  std::string error;
  auto device = eng::RenderDevice::createHeadless(540, 960, error);
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (render) e->addSystem<Draw>(*device);
  for (auto _ : state) {
    e->frame(kDt);
    // Keep the meters from emptying so every frame does the same work.
    pet::FeaturesController::sleeping = !pet::FeaturesController::sleeping;
  }
}

/// A frame with the standard systems (presses, physics, visibility), the bounce game mid-run:
/// the ball resting on its block, the course ahead of it.
void playingFrames(benchmark::State& state, const char* scene) {
  auto e = makeEngine(scene, true);
  if (auto* ui = e->FindObjectOfType<bounce::UIManager>()) ui->ShowGameplay();
  for (int i = 0; i < 60; ++i) e->frame(kDt);
  for (auto _ : state) e->frame(kDt);
}

void BM_EmptyFrameSystems(benchmark::State& s) { playingFrames(s, "empty"); }
void BM_BounceFramePlaying(benchmark::State& s) { playingFrames(s, "Bounce"); }

void BM_EmptyFrameUpdate(benchmark::State& s) { frames(s, "empty", false); }
void BM_Main1FrameUpdate(benchmark::State& s) { frames(s, "Main1", false); }
void BM_EmptyFrameRender(benchmark::State& s) { frames(s, "empty", true); }
void BM_Main1FrameRender(benchmark::State& s) { frames(s, "Main1", true); }

std::string main1Text() {
  std::string text, error;
  if (!eng::readFile(std::string(MIMICAT_ASSET_DIR) + "/scenes/Main1.json", eng::FileKind::Scene, text, error))
    throw std::runtime_error(error);
  return text;
}

void BM_Main1ParseBare(benchmark::State& s) {
  const std::string text = main1Text();
  for (auto _ : s) benchmark::DoNotOptimize(eng::Json::parse(text, nullptr, true, true));
}

void BM_Main1ParseChecked(benchmark::State& s) {
  const std::string text = main1Text();
  std::string error;
  for (auto _ : s) {
    eng::Json doc;
    if (!eng::parseJson(text, "Main1.json", doc, error)) s.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(doc);
  }
}

}  // namespace

BENCHMARK(BM_Main1ParseBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1ParseChecked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrameSystems);
BENCHMARK(BM_BounceFramePlaying);
BENCHMARK(BM_EmptyFrameUpdate);
BENCHMARK(BM_Main1FrameUpdate);
BENCHMARK(BM_EmptyFrameRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1FrameRender)->Unit(benchmark::kMicrosecond);
