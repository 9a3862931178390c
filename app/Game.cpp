// One run of the game: devices, stored settings, the frame loop and the outputs at its end.
#include "app/Game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "app/ScriptPlayer.h"
#include "app/StartFailure.h"
#include "platform/ads/Ads.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/OpenALMicrophone.h"
#include "platform/audio/WavWriter.h"
#include "platform/core/Calendar.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Window.h"
#include "platform/i18n/Translator.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/RenderSystem.h"
#include "platform/input/Input.h"
#include "platform/standard/Standard.h"
#include "platform/storage/DataDirLock.h"
#include "platform/storage/Settings.h"
#include "platform/video/VideoRecorder.h"

#ifndef MIMICAT_ASSET_DIR
#define MIMICAT_ASSET_DIR "assets"
#endif
#ifndef MIMICAT_I18N_DIR
#define MIMICAT_I18N_DIR "i18n"
#endif

namespace app {

namespace {
constexpr const char* kHeadlessDay = "2000-01-01";

std::filesystem::path assetDir() {
  if (const char* env = std::getenv("MIMICAT_ASSETS"); env && *env) return env;
  return MIMICAT_ASSET_DIR;
}
std::filesystem::path i18nDir() {
  if (const char* env = std::getenv("MIMICAT_I18N_DIR"); env && *env) return env;
  return MIMICAT_I18N_DIR;
}
}  // namespace

Game::Game(Options opts, ScriptQueue script, std::unique_ptr<eng::MicrophoneBackend> mic)
    : opts_(std::move(opts)), script_(std::move(script)), mic_(std::move(mic)) {}

Game::~Game() = default;

int Game::run() {
  // On the heap: in the browser the page's loop runs on after run() has returned, and the
  // engine must stay where it is.
  auto engineOwner = std::make_unique<eng::Engine>(assetDir());
  eng::Engine& engine = *engineOwner;
  engine_ = &engine;
  // Set first: a start that fails says why in the player's language.
  if (auto* t = eng::i18n::Translator::of(engine)) t->setDirectory(i18nDir());
  // A first scene that was never loaded goes before the engine it was built for.
  struct DropFirstScene {
    eng::PreparedScene& scene;
    bool armed = true;
    ~DropFirstScene() {
      if (armed) scene = {};
    }
  } dropFirstScene{firstScene_};
  // Bad scene data stops the game before anything is written; the scene built to check it is
  // the one that loads.
  try {
    firstScene_ = engine.prepareScene(opts_.scene);
  } catch (const eng::SceneError& e) {
    return failStart(kCannotStart, e.what());
  }
  std::string error;
  auto dir = eng::prepareDataDir(opts_.dataDir, error);
  if (!dir) return failStart(kNoDataFolder, error);
  bool inUse = false;
  dirLock_ = eng::DataDirLock::acquire(*dir, error, &inUse);
  if (!dirLock_) {
    if (!inUse) return failStart(kNoDataFolder, error);
    // The player most likely lost sight of the window they have: it comes forward.
    if (!opts_.headless) eng::DataDirLock::callHolder(*dir);
    return failStart(kAlreadyOpen, error);
  }
  settings_ = eng::Settings::open(*dir, error);
  if (!settings_) return failStart(kNoDataFolder, error);
  if (!settings_->recovery().empty()) std::fprintf(stderr, "mimicat: %s\n", settings_->recovery().c_str());
  for (const auto& [k, v] : opts_.prefs) settings_->preset(k, v);
  // Without waiting: a store locked now keeps them for the frames to try again, as it keeps
  // any frame's writes.
  settings_->commit();
  settings_->takeReread();  // read before any scene took a value from it: nothing to restart
  engine.setSettings(settings_.get());
  engine.setDataDir(*dir);
  if (!opts_.recordings.empty()) engine.setRecordingsDir(opts_.recordings);
  // A window has no terminal to speak of: its log is kept beside the settings.
  if (!opts_.headless && !eng::log().openFile(*dir / "mimicat.log", error))
    std::fprintf(stderr, "mimicat: %s\n", error.c_str());

  const bool headless = opts_.headless;
  if (headless) {
    backend_ = eng::Backend::headless(opts_.width, opts_.height, error);
  } else {
    eng::WindowSetup setup;
    setup.iconSvg = (assetDir() / "sprites" / "window_icon.svg").string();
    setup.last = eng::WindowKeeper::stored(*settings_);
    backend_ = eng::Backend::openWindow("mimicat", opts_.width, opts_.height, error, setup);
  }
  if (!backend_) {
    if (headless) return failStart("", error);
    return failStart(kNoWindow, error + " (try --headless)");
  }
  if (!headless) {
    // A second copy started on this folder calls this one's window forward.
    std::string why;
    calls_ = dirLock_->watchCalls([b = backend_.get()] { b->requestRaise(); }, why);
    if (!calls_) eng::log().info("A second copy cannot call this window forward: " + why);
  }
  engine.setWindow(backend_.get());
  // Headless runs render their sound in step with the frames, so it is the same on every
  // machine and needs no sound card.
  if (headless && !opts_.realAudio) eng::AudioDevice::renderOnly();
  audio_ = headless && !opts_.realAudio ? eng::AudioDevice::openLoopback() : eng::AudioDevice::openDefault();
  // Streamed as the frames run, so a long run's sound takes no memory.
  if (!opts_.audioOut.empty()) audioOut_ = std::make_unique<eng::WavFileWriter>(opts_.audioOut, audio_->rate(), 2);
  // A headless run hears its --mic file, or nothing; a window, or real audio, the real one.
  if (!mic_ && (!headless || opts_.realAudio)) mic_ = std::make_unique<eng::OpenALMicrophone>();
  eng::Microphone::setBackend(std::move(mic_));
  // The capture device closes with the run, whichever way it ends.
  struct MicOff {
    bool armed = true;
    ~MicOff() {
      if (armed) eng::Microphone::setBackend(nullptr);
    }
  } micOff;
  engine.setScreenSize({static_cast<float>(opts_.width), static_cast<float>(opts_.height)});
  const unsigned seed = opts_.seed ? *opts_.seed : (headless ? 1u : static_cast<unsigned>(std::random_device{}()));
  engine.seed(seed);
  // A headless run is the same on any day: without --today it goes by one fixed date.
  engine.setToday(opts_.today ? opts_.today : headless ? eng::parseDay(kHeadlessDay) : std::nullopt);
  eng::installStandardSystems(engine);
  eng::input(engine).setTouchScreen(backend_->touchScreen());
  // Videos are of what this run draws.
  if (auto* video = engine.system<eng::VideoRecorder>()) video->setRenderDevice(&backend_->device());
  eng::setCjkFontDir((i18nDir() / "fonts").string());
  if (auto* prefs = eng::Preferences::of(engine)) {
    if (!opts_.lang.empty()) prefs->askLanguage(opts_.lang);
    prefs->apply(engine);
  }
  if (auto* ads = eng::adsdk::AdsService::of(engine)) {
    // Its own generator from the same seed: adverts never shift the game's random numbers.
    ads->seed(seed);
    if (opts_.adsFill) ads->settings().fill = static_cast<float>(*opts_.adsFill);
    if (opts_.adsLatency) ads->settings().latency = static_cast<float>(*opts_.adsLatency);
    if (opts_.adsShowFailure) ads->settings().showFailure = static_cast<float>(*opts_.adsShowFailure);
  }
  std::optional<long> finalShot;
  if (!opts_.screenshot.empty() && opts_.frames) finalShot = *opts_.frames;
  player_ = &engine.addSystem<ScriptPlayer>(engine, backend_->device(), std::move(*script_), finalShot);
  script_.reset();

  int rc = 1;
  if (opts_.control) {
    if (start()) {
      runControlled();
      rc = finish();
    }
  } else {
    rc = backend_->run(*this);
    if (rc == eng::Backend::kRunsOn) {
      // The page's loop has the run now, and ends it.
      (void)engineOwner.release();
      micOff.armed = false;
      dropFirstScene.armed = false;
      return rc;
    }
  }
  engine_ = nullptr;
  player_ = nullptr;
  return rc;
}

int Game::failStart(const char* sentence, const std::string& why) {
  std::fprintf(stderr, "mimicat: %s\n", why.c_str());
  if (opts_.headless || !*sentence) return 1;
  // The language the player would have been spoken to in, as far as the start got.
  eng::Engine& e = *engine_;
  if (auto* prefs = eng::Preferences::of(e)) {
    if (!opts_.lang.empty()) prefs->askLanguage(opts_.lang);
    prefs->apply(e);
  }
  const std::string text = eng::i18n::Translator::of(e)->translate(std::string(sentence));
  eng::Backend::showStartFailure("mimicat", text + "\n\n" + why);
  return 1;
}

int Game::finish() {
  if (const auto state = backend_->windowState()) {
    windowKeeper_.frame(*settings_, *state);
    windowKeeper_.flush(*settings_);
  }
  int rc = writeOutputs() ? 0 : 1;
  if (!storeSettings()) rc = 1;
  // Nobody watches an input file play: a line it could not carry out fails the run, once its
  // outputs are written. A bot at --control hears of each refusal as it happens.
  if (!opts_.input.empty() && player_ && player_->failures(kInputSource) > 0) rc = 1;
  return rc;
}

bool Game::start() {
  try {
    engine_->loadPrepared(std::move(firstScene_));
  } catch (const eng::SceneError& e) {
    failStart(kCannotStart, e.what());
    return false;
  }
  windowLast_ = std::chrono::steady_clock::now();  // the first frame's time starts now
  return true;
}

bool Game::warm(double sliceMs) {
  if (!warming_) warming_ = std::make_unique<eng::WarmingDevice>(backend_->device(), sliceMs);
  warming_->beginPass();
  eng::drawScene(*engine_, *warming_);
  warming_->endFrame();
  if (!warming_->passComplete()) return false;
  warming_.reset();
  windowLast_ = std::chrono::steady_clock::now();  // the first frame's time starts now
  return true;
}

bool Game::frame() { return opts_.headless ? headlessFrame() : windowFrame(); }

bool Game::store() { return settings_->commit(); }

int Game::frameRate() const { return engine_->clock().targetFrameRate; }

bool Game::headlessFrame() {
  const long f = ++frames_;
  if (f > (opts_.frames ? *opts_.frames : 600)) return false;
  const float dt = static_cast<float>(opts_.dt ? *opts_.dt : 1.0 / 60.0);
  // On real devices the sound runs in real time, so the frames must keep its pace.
  using clock = std::chrono::steady_clock;
  if (f == 1) headlessNext_ = clock::now();
  step(f, dt);
  if (opts_.realAudio) {
    headlessNext_ += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(dt));
    std::this_thread::sleep_until(headlessNext_);
  }
  return true;
}

bool Game::windowFrame() {
  const long f = ++frames_;
  if (opts_.frames && f > *opts_.frames) return false;
  std::vector<eng::InputEvent> events;
  backend_->pollEvents(events);
  // The window may have changed shape (in the browser the picture is composed for its new one).
  if (const eng::Vec2 size{static_cast<float>(backend_->device().width()), static_cast<float>(backend_->device().height())};
      size != engine_->screenSize())
    engine_->setScreenSize(size);
  bool quit = false;
  for (const auto& e : events) {
    if (e.kind == eng::InputEvent::Kind::Quit) quit = true;
    eng::queueInput(*engine_, e);
  }
  if (quit) return false;
  const auto now = std::chrono::steady_clock::now();
  double real = std::chrono::duration<double>(now - windowLast_).count();
  windowLast_ = now;
  if (opts_.dt) real = *opts_.dt;
  step(f, static_cast<float>(std::min(real, 0.1)));
  if (const auto state = backend_->windowState()) windowKeeper_.frame(*settings_, *state);
  // The window closed, or the game asked to quit; in the browser there is nothing to quit to.
  return !(eng::desktopBuild() && eng::input(*engine_).quitRequested());
}

void Game::hold(bool held) {
  eng::log().info(std::string(held ? "The window is away at frame " : "The window is back at frame ") +
                  std::to_string(frames_) + (held ? ": the game waits" : ": the game goes on"));
  audio_->hold(held);
  eng::Microphone::hold(held);
  if (held) {
    // Nothing commits while no frames run, and the player may well end the game from here.
    windowKeeper_.flush(*settings_);
    settings_->commit();
  } else {
    // The time away is no time in the game: it goes on from where it stood.
    windowLast_ = std::chrono::steady_clock::now();
  }
}

void Game::redraw() { player_->redraw(); }

namespace {
enum class LineRead { Line, TooLong, End };

/// The next line of `in` without its newline, held to `limit` bytes: the rest of a longer one
/// is skipped, never stored.
LineRead readLine(std::FILE* in, std::string& line, std::size_t limit) {
  line.clear();
  bool tooLong = false;
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') {
    if (line.size() < limit) line += static_cast<char>(c);
    else tooLong = true;
  }
  if (c == EOF && line.empty() && !tooLong) return LineRead::End;
  return tooLong ? LineRead::TooLong : LineRead::Line;
}
}  // namespace

void Game::runControlled() {
  const float dt = static_cast<float>(opts_.dt ? *opts_.dt : 1.0 / 60.0);
  ScriptQueue& queue = player_->queue();
  const int source = queue.addSource("--control");
  long ran = 0;
  long lineNo = 0;
  // Commands come a line at a time, so a bot can read each dump before it decides what next.
  std::string line;
  for (LineRead got; (got = readLine(stdin, line, ScriptQueue::kMaxLineBytes)) != LineRead::End;) {
    const std::string where = "--control:" + std::to_string(++lineNo) + ": ";
    if (got == LineRead::TooLong) {
      std::fprintf(stderr, "mimicat: %sthe line is longer than %zu bytes\n", where.c_str(), ScriptQueue::kMaxLineBytes);
      continue;
    }
    std::istringstream words(line.substr(0, line.find('#')));
    std::string first;
    if (!(words >> first)) continue;
    if (first == "run") {
      long n = -1;
      std::string extra;
      if (!(words >> n) || n < 0 || (words >> extra)) {
        std::fprintf(stderr, "mimicat: %s'run' needs a number of frames, 0 or more\n", where.c_str());
        continue;
      }
      for (long i = 0; i < n; ++i) step(++ran, dt);
    } else if (first == "dump") {
      const std::string text = player_->dumpText(-1);
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    } else {
      std::string error;
      if (!queue.addLine(line, lineNo, source, ran + 1, error)) std::fprintf(stderr, "mimicat: %s\n", error.c_str());
    }
  }
}

/// Queues the input of frame `f` and runs it.
void Game::step(long f, float dt) {
  player_->beginFrame(f);
  engine_->frame(dt);
  renderAudio(dt);
  if (settings_->takeReread()) restartWithStoredSettings();
}

/// The store locked at start has been read: the scene, and whatever took its values from the
/// store before, start again from what it holds.
void Game::restartWithStoredSettings() {
  engine_->setSettings(settings_.get());
  if (auto* prefs = eng::Preferences::of(*engine_)) prefs->apply(*engine_);
  try {
    engine_->loadSceneNow(engine_->sceneName());
  } catch (const eng::SceneError& e) {
    eng::log().error(e.what());
  }
}

/// Mixes the frame's share of sound on the loopback device, carrying the fraction of a
/// sample so the total over many frames is exact.
void Game::renderAudio(float dt) {
  if (!opts_.headless || opts_.realAudio) return;
  const double want = audioCarry_ + static_cast<double>(dt) * audio_->rate();
  const long frames = std::lround(want);
  audioCarry_ = want - static_cast<double>(frames);
  audio_->renderFrames(static_cast<int>(frames), audioBuffer_);
  if (audioOut_) audioOut_->append(audioBuffer_);
}

/// Commits what the frames could not, waiting a little for a lock held elsewhere; names what
/// is lost when it cannot.
bool Game::storeSettings() {
  if (settings_->commitWithin(std::chrono::seconds(3))) return true;
  std::fprintf(stderr, "mimicat: %s; not stored: %s\n", settings_->lastError().c_str(),
               settings_->pendingSummary().c_str());
  return false;
}

bool Game::writeOutputs() {
  bool ok = true;
  std::string error;
  if (!opts_.screenshot.empty()) {
    player_->drawIfNeeded();
    if (!backend_->device().savePNG(opts_.screenshot, error)) {
      std::fprintf(stderr, "mimicat: %s\n", error.c_str());
      ok = false;
    }
  }
  if (!opts_.dump.empty() && !writeTextFile(opts_.dump, player_->dumpText(), error)) {
    std::fprintf(stderr, "mimicat: %s\n", error.c_str());
    ok = false;
  }
  if (audioOut_ && !audioOut_->finish(error)) {
    std::fprintf(stderr, "mimicat: %s\n", error.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace app
