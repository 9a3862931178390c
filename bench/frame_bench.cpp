// The game's real frame in each room of the house, undrawn and drawn at two sizes, beside the
// same frame of an empty scene measured in the same run, and drawn while a video is made; a frame of the bounce game and of both
// jumpers (streaming) beside the empty scene with the same systems; and the house's scene text
// parsed through the depth-checked reader beside a bare parse.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app/GameComponents.h"

#include "bench/DrawSystem.h"
#include "bench/RealFrame.h"

#include "effects/EffectsComponents.h"
#include "house/HouseState.h"
#include "platform/core/FileRead.h"

#include "bounce/BounceComponents.h"
#include "bounce/UIManager.h"
#include "jumper/JumperComponents.h"
#include "jumper/Player.h"
#include "pet/FeaturesController.h"
#include "pet/PetComponents.h"
#include "ads/AdsComponents.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Microphone.h"
#include "platform/core/Engine.h"
#include "platform/ui/Ui.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "platform/video/VideoRecorder.h"
#include "voice/VoiceComponents.h"

namespace {

constexpr float kDt = 1.f / 60.f;

using benchsupport::Draw;

std::unique_ptr<eng::Engine> makeEngine(const char* scene, bool standardSystems = false) {
  app::registerGameComponents();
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

/// Arguments: the room (ignored by the empty scene), and the picture's width, 0 for a frame
/// that is not drawn (a headless run's); the height is the width × 16 / 9.
void realFrames(benchmark::State& state, const char* scene) {
  const int room = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  try {
    benchsupport::RealFrame f(scene, room, width ? width : 540, width ? width * 16 / 9 : 960, width != 0);
    state.SetLabel(f.roomName());
    for (auto _ : state) f.step();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

/// The house's drawn frame as a window runs it, one every 1/60 s, timed from its start to its end;
/// with `video`, a video of the frames is being made all along (a take of five seconds, then the
/// next), its encoder working between the frames as it does beside a window.
void pacedFrames(benchmark::State& state, bool video) {
  using clock = std::chrono::steady_clock;
  const int room = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  try {
    benchsupport::RealFrame f("Main1", room, width, width * 16 / 9, true);
    state.SetLabel(f.roomName());
    eng::VideoRecorder* recorder = video ? f.engine().system<eng::VideoRecorder>() : nullptr;
    if (recorder) recorder->start();
    long taken = 0;
    auto next = clock::now();
    for (auto _ : state) {
      std::this_thread::sleep_until(next);
      next += std::chrono::microseconds(16667);
      const auto start = clock::now();
      f.step();
      state.SetIterationTime(std::chrono::duration<double>(clock::now() - start).count());
      if (recorder && ++taken % 300 == 0) recorder->start();
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_EmptyFrame(benchmark::State& s) { realFrames(s, "empty"); }
void BM_Main1Frame(benchmark::State& s) { realFrames(s, "Main1"); }
void BM_Main1FramePaced(benchmark::State& s) { pacedFrames(s, false); }
void BM_Main1FramePacedVideo(benchmark::State& s) { pacedFrames(s, true); }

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
// Each room of the house beside the empty scene: undrawn as headless runs go, then drawn at
// 540 × 960 and 1080 × 1920 as a window draws.
BENCHMARK(BM_EmptyFrame)->ArgNames({"room", "width"})->Args({0, 0})->Args({0, 540})->Args({0, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1Frame)
    ->ArgNames({"room", "width"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 540, 1080}})
    ->Unit(benchmark::kMicrosecond);
// The talking room drawn at a window's pace while a video of it is being made, beside the same
// frames without one: five seconds of frames each.
BENCHMARK(BM_Main1FramePaced)->ArgNames({"room", "width"})->Args({3, 540})->Args({3, 1080})->Iterations(300)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1FramePacedVideo)->ArgNames({"room", "width"})->Args({3, 540})->Args({3, 1080})->Iterations(300)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
// 3000 frames: 600 units of running, 300 of climbing.
BENCHMARK(BM_JumperFrameRunning)->Iterations(3000);
BENCHMARK(BM_JumperFrameClimbing)->Iterations(3000);
