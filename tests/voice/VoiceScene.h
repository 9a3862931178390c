// A headless engine with a scripted microphone and a frame-locked audio device, for the voice tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsComponents.h"
#include "house/HouseState.h"
#include "pet/PetComponents.h"
#include "ads/AdsComponents.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Microphone.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "voice/VoiceComponents.h"

namespace voicetest {

using namespace Brackwell::Plugins::SpeechRepeater;
using Brackwell::Plugins::Core::ServiceLocator;

inline std::vector<std::string> g_notes;

/// Notes the names it is called with; scenes bind the repeater's events to it.
class Probe : public eng::Component {
 public:
  static void describe(eng::Describe<Probe>& d) { d.op("Note", &Probe::Note); }
  void Note(const std::string& what) { g_notes.push_back(what); }
};

constexpr float kDt = 1.f / 60.f;
constexpr int kRate = 6000;       // the tests' capture rate: 100 samples a frame, a 60-frame ring
constexpr int kPerFrame = 100;

/// `{"target": "Probe", ...}` bindings of the four scene events, each noting `prefix` + its name.
inline std::string boundEvents(const std::string& prefix = "") {
  std::string s;
  for (const char* e : {"OnStartRecord", "OnEndRecord", "OnStartTalking", "OnEndTalking"})
    s += std::string(", \"") + e + "\": [{\"target\": \"Probe\", \"call\": \"VoiceProbe.Note\", \"arg\": \"" + prefix + e + "\"}]";
  return s;
}

/// A repeater scene: `config` and `extra` go into the repeater's component as they are written.
inline std::string repeaterScene(const std::string& config, const std::string& extra = "") {
  return R"({"objects": [
    {"name": "Ears", "components": [{"type": "AudioListener"}]},
    {"name": "Probe", "components": [{"type": "VoiceProbe"}]},
    {"name": "Repeater", "components": [{"type": "AdvancedSpeechRepeater", "config": )" +
         config + boundEvents() + extra + "}]}]}";
}

class VoiceScene : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::registerEngineComponents();
    pet::registerPetComponents();
    fx::registerEffectsComponents();
    ads::registerAdsComponents();
    voice::registerVoiceComponents();
    eng::registry().add<Probe>("VoiceProbe");
    g_notes.clear();
    eng::log().clear();
    auto m = std::make_unique<eng::ScriptedMicrophone>();
    mic = m.get();
    eng::Microphone::setBackend(std::move(m));
    device = eng::AudioDevice::openLoopback();
    ASSERT_EQ(device->kind(), eng::AudioDevice::Kind::Loopback);
    engine = std::make_unique<eng::Engine>(MIMICAT_ASSET_DIR);
    eng::installStandardSystems(*engine);
    house::state().readytohear = true;
  }
  void TearDown() override {
    engine.reset();  // the repeater's teardown disposes its services
    device.reset();
    eng::Microphone::setBackend(nullptr);
  }

  void load(const std::string& text) { engine->loadSceneFromText("Talk", text, "talk.json"); }
  AdvancedSpeechRepeater* repeater(const std::string& path = "Repeater") const {
    auto* o = engine->FindPath(path);
    return o ? o->GetComponent<AdvancedSpeechRepeater>() : nullptr;
  }
  MediaManager& listener() const { return *AdvancedSpeechRepeater::ActiveInstance()->mediaManager(); }

  /// One frame that captures `value` in every one of its samples (NaN: nothing arrives).
  void frame(float value = 0.f) {
    if (mic && !std::isnan(value)) mic->pending.assign(kPerFrame, value);
    engine->frame(kDt);
    device->renderFrames(735, rendered_);  // 1/60 s of output, in step with the frame
  }
  void frames(int n, float value = 0.f) {
    for (int i = 0; i < n; ++i) frame(value);
  }
  /// Frames of silence until `done` holds, at most `limit`; how many ran.
  template <class F>
  int until(F done, int limit = 600) {
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (done()) return i;
    }
    return -1;
  }
  long count(const std::string& what) const { return std::count(g_notes.begin(), g_notes.end(), what); }

  eng::ScriptedMicrophone* mic = nullptr;
  std::unique_ptr<eng::AudioDevice> device;
  std::unique_ptr<eng::Engine> engine;
  std::vector<std::int16_t> rendered_;
};

}  // namespace voicetest
