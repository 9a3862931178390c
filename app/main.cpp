// mimicat: the game, in a window or headless under a script.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/Cli.h"
#include "pet/PetComponents.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/OpenALMicrophone.h"
#include "platform/audio/WavMicrophone.h"
#include "platform/audio/WavWriter.h"
#include "platform/automation/Dump.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "platform/storage/DataDirLock.h"
#include "platform/storage/Settings.h"
#include "voice/VoiceComponents.h"

#ifndef MIMICAT_ASSET_DIR
#define MIMICAT_ASSET_DIR "assets"
#endif

namespace {

std::filesystem::path assetDir() {
  if (const char* env = std::getenv("MIMICAT_ASSETS"); env && *env) return env;
  return MIMICAT_ASSET_DIR;
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  out << text;
  out.close();
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Game;

/// The script's part in each frame: its calls, the drawing it asks for, its dumps and screenshots.
class Automation : public eng::System {
 public:
  explicit Automation(Game& game) : game_(game) {}
  void calls(eng::Engine&) override;
  void render(eng::Engine&) override;
  void endOfFrame(eng::Engine&) override;

 private:
  Game& game_;
};

class Game {
 public:
  Game(app::Options opts, std::vector<app::ScriptEvent> script, std::string scriptName,
       std::unique_ptr<eng::MicrophoneBackend> mic)
      : opts_(std::move(opts)), scriptName_(std::move(scriptName)), mic_(std::move(mic)) {
    for (auto& e : script) byFrame_[e.frame].push_back(std::move(e));
  }

  int run() {
    eng::Engine engine(assetDir());
    engine_ = &engine;
    // Bad scene data stops the game before anything is written.
    try {
      engine.validateScene(opts_.scene);
    } catch (const eng::SceneError& e) {
      std::fprintf(stderr, "mimicat: %s\n", e.what());
      return 1;
    }
    std::string error;
    auto dir = eng::prepareDataDir(opts_.dataDir, error);
    if (!dir) {
      std::fprintf(stderr, "mimicat: %s\n", error.c_str());
      return 1;
    }
    dirLock_ = eng::DataDirLock::acquire(*dir, error);
    if (!dirLock_) {
      std::fprintf(stderr, "mimicat: %s\n", error.c_str());
      return 1;
    }
    settings_ = eng::Settings::open(*dir, error);
    if (!settings_) {
      std::fprintf(stderr, "mimicat: %s\n", error.c_str());
      return 1;
    }
    if (!settings_->recovery().empty()) std::fprintf(stderr, "mimicat: %s\n", settings_->recovery().c_str());
    for (const auto& [k, v] : opts_.prefs) settings_->setInt(k, v);
    if (!storeSettings()) return 1;
    engine.setSettings(settings_.get());

    const bool headless = opts_.headless;
    device_ = headless ? eng::RenderDevice::createHeadless(opts_.width, opts_.height, error)
                       : eng::RenderDevice::createWindow("mimicat", opts_.width, opts_.height, error);
    if (!device_) {
      std::fprintf(stderr, "mimicat: %s%s\n", error.c_str(), headless ? "" : " (try --headless)");
      return 1;
    }
    engine.setRenderDevice(device_.get());
    // Headless runs render their sound in step with the frames, so it is the same on every
    // machine and needs no sound card.
    audio_ = headless && !opts_.realAudio ? eng::AudioDevice::openLoopback() : eng::AudioDevice::openDefault();
    if (!opts_.audioOut.empty()) audioOut_ = std::make_unique<eng::WavWriter>(audio_->rate(), 2);
    // A headless run hears its --mic file, or nothing; a window, or real audio, the real one.
    if (!mic_ && (!headless || opts_.realAudio)) mic_ = std::make_unique<eng::OpenALMicrophone>();
    eng::Microphone::setBackend(std::move(mic_));
    // The capture device closes with the run, whichever way it ends.
    struct MicOff {
      ~MicOff() { eng::Microphone::setBackend(nullptr); }
    } micOff;
    engine.setScreenSize({static_cast<float>(opts_.width), static_cast<float>(opts_.height)});
    engine.seed(opts_.seed ? *opts_.seed : (headless ? 1u : static_cast<unsigned>(std::random_device{}())));
    eng::installStandardSystems(engine);
    engine.addSystem<Automation>(*this);

    try {
      engine.loadSceneNow(opts_.scene);
    } catch (const eng::SceneError& e) {
      std::fprintf(stderr, "mimicat: %s\n", e.what());
      return 1;
    }

    try {
      headless ? runHeadless() : runWindow();
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "mimicat: %s\n", e.what());
      return 1;
    }
    int rc = writeOutputs() ? 0 : 1;
    if (!storeSettings()) rc = 1;
    engine_ = nullptr;
    return rc;
  }

 private:
  friend class Automation;

  void runHeadless() {
    const float dt = static_cast<float>(opts_.dt ? *opts_.dt : 1.0 / 60.0);
    const long frames = opts_.frames ? *opts_.frames : 600;
    // On real devices the sound runs in real time, so the frames must keep its pace.
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    for (long f = 1; f <= frames; ++f) {
      step(f, dt);
      if (opts_.realAudio) {
        next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(dt));
        std::this_thread::sleep_until(next);
      }
    }
  }

  void runWindow() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (long f = 1; !opts_.frames || f <= *opts_.frames; ++f) {
      std::vector<eng::InputEvent> events;
      device_->pollEvents(events);
      bool quit = false;
      for (const auto& e : events) {
        if (e.kind == eng::InputEvent::Kind::Quit) quit = true;
        eng::queueInput(*engine_, e);
      }
      if (quit) break;
      const auto now = clock::now();
      double real = std::chrono::duration<double>(now - last).count();
      last = now;
      if (opts_.dt) real = *opts_.dt;
      step(f, static_cast<float>(std::min(real, 0.1)));
      const int target = engine_->clock().targetFrameRate;
      if (target > 0) {
        const auto budget = std::chrono::duration<double>(1.0 / target);
        const auto spent = clock::now() - now;
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
      }
    }
  }

  /// Queues the input of frame `f` and runs it.
  void step(long f, float dt) {
    frame_ = f;
    if (auto it = releases_.find(f); it != releases_.end()) {
      for (auto& e : it->second) eng::queueInput(*engine_, e);
      releases_.erase(it);
    }
    if (auto it = byFrame_.find(f); it != byFrame_.end()) {
      for (const auto& e : it->second) queueScriptInput(e);
    }
    engine_->frame(dt);
    renderAudio(dt);
  }

  /// Mixes the frame's share of sound on the loopback device, carrying the fraction of a
  /// sample so the total over many frames is exact.
  void renderAudio(float dt) {
    if (!opts_.headless || opts_.realAudio) return;
    const double want = audioCarry_ + static_cast<double>(dt) * audio_->rate();
    const long frames = std::lround(want);
    audioCarry_ = want - static_cast<double>(frames);
    audio_->renderFrames(static_cast<int>(frames), audioBuffer_);
    if (audioOut_) audioOut_->append(audioBuffer_);
  }

  [[noreturn]] void scriptFail(const app::ScriptEvent& e, const std::string& why) const {
    throw ScriptError(scriptName_ + ":" + std::to_string(e.line) + ": " + why);
  }

  void queueScriptInput(const app::ScriptEvent& e) {
    using K = app::ScriptEvent::Kind;
    using IK = eng::InputEvent::Kind;
    eng::InputEvent ev;
    switch (e.kind) {
      case K::Pointer:
        ev.kind = IK::PointerMove;
        break;
      case K::Down:
      case K::Up: {
        ev.kind = e.kind == K::Down ? IK::PointerDown : IK::PointerUp;
        if (!e.hasPos) {
          const eng::Vec2 p = eng::input(*engine_).pointer();
          ev.x = p.x;
          ev.y = p.y;
          eng::queueInput(*engine_, ev);
          return;
        }
        break;
      }
      case K::Key:
        ev.kind = e.keyDown ? IK::KeyDown : IK::KeyUp;
        ev.key = e.key;
        eng::queueInput(*engine_, ev);
        return;
      case K::Click: {
        eng::GameObject* o = engine_->FindPath(e.path);
        if (!o) scriptFail(e, "no object '" + e.path + "'");
        const eng::Vec2 p = eng::screenPositionOf(o);
        eng::queueInput(*engine_, {IK::PointerDown, p.x, p.y, {}});
        releases_[e.frame + 1].push_back({IK::PointerUp, p.x, p.y, {}});
        return;
      }
      default:
        return;  // calls, screenshots and dumps run at their own moments
    }
    ev.x = e.x;
    ev.y = e.y;
    eng::queueInput(*engine_, ev);
  }

  void runCalls() {
    auto it = byFrame_.find(frame_);
    if (it == byFrame_.end()) return;
    for (const auto& e : it->second) {
      if (e.kind != app::ScriptEvent::Kind::Call) continue;
      eng::GameObject* o = engine_->FindPath(e.path);
      if (!o) scriptFail(e, "no object '" + e.path + "'");
      std::string missing;
      const auto bound = eng::findOperation(*o, e.component, e.operation, missing);
      if (!bound) scriptFail(e, missing);
      eng::Arg arg;
      try {
        arg = eng::parseArg(bound->op->arg, e.hasArg ? e.arg : std::string(),
                            [this](const std::string& p) { return engine_->FindPath(p); });
      } catch (const std::invalid_argument& err) {
        scriptFail(e, e.component + "." + e.operation + ": " + err.what());
      }
      bound->call(arg);
    }
  }

  bool wantsScreenshot() const {
    if (!opts_.screenshot.empty() && opts_.frames && frame_ == *opts_.frames) return true;
    auto it = byFrame_.find(frame_);
    if (it == byFrame_.end()) return false;
    for (const auto& e : it->second)
      if (e.kind == app::ScriptEvent::Kind::Screenshot) return true;
    return false;
  }

  void render() {
    // Headless frames are drawn only when a picture of them is asked for.
    if (device_->headless() && !wantsScreenshot()) return;
    eng::drawScene(*engine_, *device_);
    device_->endFrame();
    drewLast_ = frame_;
  }

  void frameEnd() {
    auto it = byFrame_.find(frame_);
    if (it == byFrame_.end()) return;
    for (const auto& e : it->second) {
      std::string error;
      if (e.kind == app::ScriptEvent::Kind::Screenshot) {
        if (!device_->savePNG(e.file, error)) scriptFail(e, error);
      } else if (e.kind == app::ScriptEvent::Kind::Dump) {
        if (!writeFile(e.file, dumpText(), error)) scriptFail(e, error);
      }
    }
  }

  std::string dumpText() const {
    return eng::dumpState(*engine_, [](const eng::GameObject* o) { return eng::screenPositionOf(o); }).dump(1) + "\n";
  }

  /// Commits what the frames could not, waiting a little for a lock held elsewhere; names what
  /// is lost when it cannot.
  bool storeSettings() {
    if (settings_->commitWithin(std::chrono::seconds(3))) return true;
    std::fprintf(stderr, "mimicat: %s; not stored: %s\n", settings_->lastError().c_str(),
                 settings_->pendingSummary().c_str());
    return false;
  }

  bool writeOutputs() {
    bool ok = true;
    std::string error;
    if (!opts_.screenshot.empty()) {
      if (drewLast_ != frame_) {
        eng::drawScene(*engine_, *device_);
        device_->endFrame();
      }
      if (!device_->savePNG(opts_.screenshot, error)) {
        std::fprintf(stderr, "mimicat: %s\n", error.c_str());
        ok = false;
      }
    }
    if (!opts_.dump.empty() && !writeFile(opts_.dump, dumpText(), error)) {
      std::fprintf(stderr, "mimicat: %s\n", error.c_str());
      ok = false;
    }
    if (audioOut_ && !audioOut_->write(opts_.audioOut, error)) {
      std::fprintf(stderr, "mimicat: %s\n", error.c_str());
      ok = false;
    }
    return ok;
  }

  app::Options opts_;
  std::string scriptName_;
  std::unique_ptr<eng::MicrophoneBackend> mic_;
  std::map<long, std::vector<app::ScriptEvent>> byFrame_;
  std::map<long, std::vector<eng::InputEvent>> releases_;
  eng::Engine* engine_ = nullptr;
  std::unique_ptr<eng::DataDirLock> dirLock_;
  std::unique_ptr<eng::Settings> settings_;
  std::unique_ptr<eng::RenderDevice> device_;
  // The engine lives inside run(), so its sources give back their voices before this closes.
  std::unique_ptr<eng::AudioDevice> audio_;
  std::unique_ptr<eng::WavWriter> audioOut_;
  std::vector<std::int16_t> audioBuffer_;
  double audioCarry_ = 0;
  long frame_ = 0;
  long drewLast_ = -1;
};

void Automation::calls(eng::Engine&) { game_.runCalls(); }
void Automation::render(eng::Engine&) { game_.render(); }
void Automation::endOfFrame(eng::Engine&) { game_.frameEnd(); }

}  // namespace

int main(int argc, char** argv) {
  app::Options opts;
  std::vector<app::ScriptEvent> script;
  std::unique_ptr<eng::MicrophoneBackend> mic;
  try {
    opts = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (opts.help) {
      std::fputs(app::usageText(), stdout);
      return 0;
    }
    if (!opts.input.empty()) {
      std::string text, error;
      if (!eng::readFile(opts.input, eng::FileKind::Script, text, error)) throw app::UsageError("--input: " + error);
      script = app::parseScript(text, opts.input);
    }
    if (!opts.mic.empty()) {
      std::string why;
      mic = eng::WavMicrophone::open(opts.mic, why);
      if (!mic) throw app::UsageError("--mic: " + why);
    }
  } catch (const app::UsageError& e) {
    std::fprintf(stderr, "mimicat: usage error: %s\n%s", e.what(), app::usageText());
    return 2;
  }
  eng::log().setEcho(!opts.headless);
  eng::registerEngineComponents();
  pet::registerPetComponents();
  voice::registerVoiceComponents();
  const std::string scriptName = opts.input;
  Game game(std::move(opts), std::move(script), scriptName, std::move(mic));
  return game.run();
}
