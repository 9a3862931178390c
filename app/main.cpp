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

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {
// The page has no terminal: a game that stops before its first frame says so there too.
EM_JS(void, tellPageGameStopped, (int rc), {
  if (Module.onGameStopped) Module.onGameStopped(rc);
});
}  // namespace
#endif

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
#ifdef __EMSCRIPTEN__
    tellPageGameStopped(2);
#endif
    return 2;
  }
  eng::log().setEcho(opts.verbose);
  app::registerGameComponents();
#ifdef __EMSCRIPTEN__
  // The page's loop goes on after main has returned, so the game outlives this frame; run()
  // comes back only when the game stopped before that loop began.
  auto* game = new app::Game(std::move(opts), std::move(script), std::move(mic));
  const int rc = game->run();
  tellPageGameStopped(rc);
  return rc;
#else
  app::Game game(std::move(opts), std::move(script), std::move(mic));
  return game.run();
#endif
}
