// mimicat: the game, in a window or headless under a script.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/Game.h"
#include "app/GameComponents.h"
#include "platform/audio/WavMicrophone.h"
#include "platform/backend/Backend.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

int main(int argc, char** argv) {
  app::Options opts;
  app::ScriptQueue script;
  std::unique_ptr<eng::MicrophoneBackend> mic;
  try {
    opts = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (opts.help) {
      std::fputs(app::usageText(), stdout);
      return 0;
    }
    script.addSource(opts.input);  // app::kInputSource
    if (!opts.input.empty()) {
      std::string text, error;
      if (!eng::readFile(opts.input, eng::FileKind::Script, text, error)) throw app::UsageError("--input: " + error);
      script.addScript(std::move(text), app::kInputSource);
    }
    if (!opts.mic.empty()) {
      std::string why;
      mic = eng::WavMicrophone::open(opts.mic, why);
      if (!mic) throw app::UsageError("--mic: " + why);
    }
  } catch (const app::UsageError& e) {
    std::fprintf(stderr, "mimicat: usage error: %s\n%s", e.what(), app::usageText());
    eng::Backend::stopped(2);
    return 2;
  }
  eng::log().setEcho(opts.verbose);
  app::registerGameComponents();
  // On the heap: in the browser the page's loop runs the game on after main has returned, so
  // the game must outlive this frame.
  auto game = std::make_unique<app::Game>(std::move(opts), std::move(script), std::move(mic));
  const int rc = game->run();
  if (rc == eng::Backend::kRunsOn) {
    (void)game.release();
    return 0;
  }
  eng::Backend::stopped(rc);
  return rc;
}
