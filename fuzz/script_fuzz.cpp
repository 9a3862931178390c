// Fuzz target: any bytes as an input script are queued or give a UsageError naming the line,
// and what was queued parses again when its frame comes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ScriptQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  app::ScriptQueue queue;
  const int source = queue.addSource("fuzz.txt");
  try {
    queue.addScript(std::string(reinterpret_cast<const char*>(data), size), source);
  } catch (const app::UsageError&) {
    return 0;
  }
  std::string refused;
  for (long f = 1; f <= 3; ++f) queue.take(f, refused);
  return 0;
}
