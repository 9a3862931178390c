#include "platform/core/Haptics.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <utility>

namespace eng {

namespace {
std::function<void(Buzz)>& sink() {
  static std::function<void(Buzz)> s;
  return s;
}

#ifdef __EMSCRIPTEN__
// The page decides whether it may (web/pre.js): a browser buzzes only after the first touch.
EM_JS(void, pageVibrate, (int kind), {
  if (Module.mimicatVibrate) Module.mimicatVibrate(kind);
});
#endif
}  // namespace

void vibrate(Buzz what) {
  if (sink()) {
    sink()(what);
    return;
  }
#ifdef __EMSCRIPTEN__
  pageVibrate(static_cast<int>(what));
#endif
}

void setBuzzSink(std::function<void(Buzz)> s) { sink() = std::move(s); }

}  // namespace eng
