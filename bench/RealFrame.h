// The game's own frame as a run makes it, for benchmarks: the standard systems, a microphone
// bringing a frame of quiet room noise, the sound mixed on the loopback device, and (when asked)
// the picture drawn at a given size, as a window draws every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "bench/DrawSystem.h"
#include "house/HouseState.h"
#include "pet/FeaturesController.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Microphone.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderDevice.h"
#include "platform/standard/Standard.h"
#include "platform/video/VideoRecorder.h"
#include "voice/AdvancedSpeechRepeater.h"

namespace benchsupport {

inline constexpr float kFrameDt = 1.f / 60.f;

/// Every shipped scene, in the order the scene benchmarks and their SDL-alone baselines list them.
inline constexpr const char* kShippedScenes[] = {"Main1",           "Main2",         "Bounce",
                                                 "DuskDashMenu",    "Game_Horizontal",
                                                 "DuskClimbMenu",   "Game_Vertical",
                                                 "EffectsGallery"};

/// An empty scene with only a camera: the frame every other scene is compared with.
inline constexpr const char* kEmptyScene =
    R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
    "position": [0, 0, -10], "components": [{"type": "Camera"}]}]})";

/// `scene` ("empty" for the empty one) after 120 frames, past its fades and the microphone's
/// first second. In the house, `room` (unless negative) is shown first and the cat listens; the
/// meters are held where they start, so every frame does the same work.
class RealFrame {
 public:
  /// Without `ownPaths` the picture is drawn by SDL's renderer alone (the device's baseline).
  RealFrame(const std::string& scene, int room, int width, int height, bool draw, bool ownPaths = true) {
    app::registerGameComponents();
    auto m = std::make_unique<eng::ScriptedMicrophone>();
    mic_ = m.get();
    eng::Microphone::setBackend(std::move(m));
    eng::AudioDevice::renderOnly();  // as a headless run: no sound servers probed
    audio_ = eng::AudioDevice::openLoopback();
    std::string error;
    device_ = eng::RenderDevice::createHeadless(width, height, error, ownPaths);
    if (!device_) throw std::runtime_error(error);
    engine_ = std::make_unique<eng::Engine>(MIMICAT_ASSET_DIR);
    engine_->setScreenSize({static_cast<float>(width), static_cast<float>(height)});
    eng::installStandardSystems(*engine_);
    engine_->system<eng::VideoRecorder>()->setRenderDevice(device_.get());
    if (draw) engine_->addSystem<Draw>(*device_);
    if (scene == "empty")
      engine_->loadSceneFromText("Empty", kEmptyScene, "empty");
    else
      engine_->loadSceneNow(scene);
    noise_.resize(735);
    std::uint32_t x = 1;
    for (float& v : noise_) {
      x = x * 1664525u + 1013904223u;
      v = (static_cast<float>(x >> 8) / 16777216.f - 0.5f) * 0.02f;
    }
    advance();
    if (auto* r = Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater::ActiveInstance())
      r->StartListening();
    if (auto* house = engine_->FindObjectOfType<pet::FeaturesController>()) {
      if (room >= 0) house->ChangeRoom(room - house->currentRoom);
      const auto shown = static_cast<std::size_t>(house->currentRoom);
      roomName_ = shown < house->Rooms.size() && house->Rooms[shown].get()
                      ? house->Rooms[shown]->name
                      : std::to_string(shown);
      meters_ = house::state(*engine_).meters;
    }
    for (int i = 0; i < 120; ++i) advance();
  }
  ~RealFrame() {
    engine_.reset();
    eng::Microphone::setBackend(nullptr);
  }
  RealFrame(const RealFrame&) = delete;
  RealFrame& operator=(const RealFrame&) = delete;

  /// One frame; out of line, so a profiler can count the measured frames apart from the first.
  [[gnu::noinline]] void step() { advance(); }
  eng::Engine& engine() { return *engine_; }
  /// The house's room on show, empty elsewhere.
  const std::string& roomName() const { return roomName_; }

 private:
  void advance() {
    mic_->pending.assign(noise_.begin(), noise_.end());
    engine_->frame(kFrameDt);
    audio_->renderFrames(735, mixed_);
    if (meters_) house::state(*engine_).meters = *meters_;
  }

  eng::ScriptedMicrophone* mic_ = nullptr;
  std::unique_ptr<eng::AudioDevice> audio_;
  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::Engine> engine_;
  std::vector<float> noise_;
  std::vector<std::int16_t> mixed_;
  std::optional<house::Meters> meters_;  // held where they were, so every frame is alike
  std::string roomName_;
};

}  // namespace benchsupport
