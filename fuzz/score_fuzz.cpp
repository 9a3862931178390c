// Fuzz target: any bytes as the jumper's score file give one object, which writes and reads
// back as itself, or a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jumper/Nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto o = jumper::nrbf::read(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!o) {
    if (error.empty()) std::abort();
    return 0;
  }
  const auto back = jumper::nrbf::read(jumper::nrbf::write(*o), error);
  if (!back || back->className != o->className || back->libraryName != o->libraryName || back->members != o->members)
    std::abort();
  return 0;
}
