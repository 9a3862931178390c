// Fuzz target: any bytes as an input script parse or give a UsageError naming the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Cli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    app::parseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  } catch (const app::UsageError&) {
  }
  return 0;
}
