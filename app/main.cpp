// mimicat: the game, in a window or headless under a script.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/Game.h"
#include "app/GameComponents.h"
#include "platform/audio/WavMicrophone.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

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
  eng::log().setEcho(opts.verbose);
  app::registerGameComponents();
  const std::string scriptName = opts.input;
  // On the heap: in the browser the page's loop runs the game on after main has been left
  // without unwinding, so the game must outlive this frame.
  const auto game = std::make_unique<app::Game>(std::move(opts), std::move(script), scriptName, std::move(mic));
  return game->run();
}
