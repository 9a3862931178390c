#include "platform/core/Durable.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {

void persistWrites() {
#ifdef __EMSCRIPTEN__
  // The page's start-up script (web/pre.js) owns the IndexedDB mount and its sync.
  EM_ASM({
    if (Module.mimicatPersist) Module.mimicatPersist();
  });
#endif
}

}  // namespace eng
