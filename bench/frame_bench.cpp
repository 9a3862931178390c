// One frame of the house, headless, beside one frame of an empty scene measured in the same run;
// a frame of the bounce game and of both jumpers beside the empty scene with the same systems;
// and the house's scene text parsed through the depth-checked reader beside a bare parse.
#include <benchmark/benchmark.h>

#include "platform/core/FileRead.h"

#include "bounce/BounceComponents.h"
#include "bounce/UIManager.h"
#include "jumper/JumperComponents.h"
#include "jumper/Player.h"
#include "pet/FeaturesController.h"
#include "pet/PetComponents.h"
#include "platform/core/Engine.h"
#include "platform/physics2d/Physics2D.h"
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
  voice::registerVoiceComponents();
  bounce::registerBounceComponents();
  jumper::registerJumperComponents();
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

/// A frame of a jumper run with streaming: the cat carried along the level at its running speed
/// (or climbing), as a body that nothing stops, so every frame sees new ground and a new chunk
/// is built every 19 (or 20) units. A fixed number of frames, so the level grows the same in
/// every run.
void jumperFrames(benchmark::State& state, const char* scene, eng::Vec2 velocity) {
  auto e = makeEngine(scene, true);
  eng::GameObject* cat = e->FindPath("Player");
  auto* body = cat ? cat->GetComponent<eng::Rigidbody2D>() : nullptr;
  if (!body) {
    state.SkipWithError("no player");
    return;
  }
  body->bodyType = eng::Rigidbody2D::Kinematic;
  for (auto _ : state) {
    body->velocity = velocity;
    e->frame(kDt);
  }
  state.counters["distance"] = static_cast<double>(velocity.x > 0 ? body->position().x : body->position().y);
}

void BM_EmptyFrameSystems(benchmark::State& s) { playingFrames(s, "empty"); }
void BM_BounceFramePlaying(benchmark::State& s) { playingFrames(s, "Bounce"); }
void BM_JumperFrameRunning(benchmark::State& s) { jumperFrames(s, "Game_Horizontal", {12, 0}); }
void BM_JumperFrameClimbing(benchmark::State& s) { jumperFrames(s, "Game_Vertical", {0, 6}); }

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
// 3000 frames: 600 units of running, 300 of climbing.
BENCHMARK(BM_JumperFrameRunning)->Iterations(3000);
BENCHMARK(BM_JumperFrameClimbing)->Iterations(3000);
BENCHMARK(BM_EmptyFrameUpdate);
BENCHMARK(BM_Main1FrameUpdate);
BENCHMARK(BM_EmptyFrameRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1FrameRender)->Unit(benchmark::kMicrosecond);
