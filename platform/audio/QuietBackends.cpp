// ALSA is reached through dlopen so the game needs no ALSA headers or link: the same library
// OpenAL Soft loads for its ALSA backend, so the handler set here is the one it reports through.
#include "platform/audio/QuietBackends.h"

#include <cstdlib>

#include "platform/core/Log.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define MIMICAT_HAVE_ALSA_PROBE 1
#endif

namespace eng {

namespace {

#ifdef MIMICAT_HAVE_ALSA_PROBE
extern "C" void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return;  // no ALSA on this machine: nothing to quieten
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(&dropAlsaMessage);
  // Kept open: the handler must outlive every use of the library.
}
#endif

}  // namespace

void quietSoundBackends() {
  static bool done = false;
  if (done) return;
  done = true;
  if (log().echo()) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0);
#ifdef MIMICAT_HAVE_ALSA_PROBE
  quietAlsa();
#endif
}

}  // namespace eng
