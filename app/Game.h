// One run of the game: its devices, its stored settings, the frame loop (a window's, or a
// headless run's under a script), and what it writes when it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/ScriptQueue.h"
#include "platform/audio/Microphone.h"
#include "platform/backend/Backend.h"
#include "platform/core/PreparedScene.h"
#include "platform/prefs/WindowKeeper.h"
#include "platform/render/WarmingDevice.h"

namespace eng {
class AudioDevice;
class DataDirCalls;
class DataDirLock;
class Engine;
class Settings;
class WavFileWriter;
}  // namespace eng

namespace app {

class ScriptPlayer;

/// The source of the --input file's lines in the run's ScriptQueue: main adds it first.
inline constexpr int kInputSource = 0;

class Game : private eng::FrameLoop {
 public:
  /// `script` plays into the run (its --input file, if any, is its first source); `mic` is what
  /// a headless run hears (a window opens the real microphone).
  Game(Options opts, ScriptQueue script, std::unique_ptr<eng::MicrophoneBackend> mic);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  /// Runs the game to its end; the process exit code, or eng::Backend::kRunsOn when the page's
  /// loop has taken the run over (it lives on, and ends there).
  int run();

 private:
  // The frames as the backend drives them.
  bool start() override;
  bool warm(double sliceMs) override;
  bool frame() override;
  bool store() override;
  int frameRate() const override;
  /// What every run does at its end: the outputs asked for, and the last commit. The exit code.
  int finish() override;
  void hold(bool held) override;
  void redraw() override;
  /// A start that cannot go on: `why` on standard error and, for a window, in a message box
  /// after `sentence`, which the player reads in their language. The exit code.
  int failStart(const char* sentence, const std::string& why);
  /// One headless frame; false once the frames asked for have run.
  bool headlessFrame();
  /// One frame of a window: its events and its step; false once the player quits or the
  /// frames asked for have run.
  bool windowFrame();
  /// Reads commands from standard input: script lines queued for their frame, `run N`, `dump`.
  void runControlled();
  /// Runs frame `f` of `dt` seconds with its scripted input, and mixes its sound.
  void step(long f, float dt);
  void renderAudio(float dt);
  void restartWithStoredSettings();
  bool storeSettings();
  bool writeOutputs();

  Options opts_;
  std::optional<ScriptQueue> script_;  // until the run hands it to its player
  std::unique_ptr<eng::MicrophoneBackend> mic_;
  eng::Engine* engine_ = nullptr;
  eng::PreparedScene firstScene_;  // checked at the start, loaded by start()
  ScriptPlayer* player_ = nullptr;
  std::unique_ptr<eng::DataDirLock> dirLock_;
  std::unique_ptr<eng::Settings> settings_;
  std::unique_ptr<eng::Backend> backend_;
  std::unique_ptr<eng::DataDirCalls> calls_;  // calls the backend: goes first
  eng::WindowKeeper windowKeeper_;
  std::unique_ptr<eng::WarmingDevice> warming_;  // while the first scene's pictures are made
  // The engine lives inside run(), so its sources give back their voices before this closes.
  std::unique_ptr<eng::AudioDevice> audio_;
  std::unique_ptr<eng::WavFileWriter> audioOut_;
  std::vector<std::int16_t> audioBuffer_;
  double audioCarry_ = 0;
  long frames_ = 0;
  std::chrono::steady_clock::time_point windowLast_;
  std::chrono::steady_clock::time_point headlessNext_;  // when a frame on real audio may end
};

}  // namespace app
