// Fuzz target: any bytes as a compiled catalog give a catalog whose every message is found again,
// or a refusal that says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/i18n/Catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto c =
      eng::i18n::Catalog::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!c) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  for (const auto& [key, text] : c->messages()) {
    // A key is "context\x04msgid", or the msgid alone (which may itself start with the glue).
    const std::size_t glue = key.find('\x04');
    const std::string* found = glue == std::string::npos || glue == 0
                                   ? c->find(key)
                                   : c->find(key.substr(glue + 1), key.substr(0, glue));
    if (!found || *found != text || text.empty()) std::abort();
  }
  return 0;
}
