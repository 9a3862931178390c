// Fuzz target: any bytes as a jumper chunk file give a grid of the asked size or a refusal
// that says where, in both variants' shapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <string>

#include "jumper/LevelFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& [w, h, reversed] : {std::tuple{19, 17, true}, std::tuple{12, 20, false}}) {
    std::string error;
    auto grid = jumper::parseChunk(text, w, h, reversed, error);
    if (grid ? !error.empty() || grid->width() != w || grid->height() != h : error.empty()) std::abort();
    if (grid)
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
          if (grid->at(r, c).empty()) std::abort();
  }
  return 0;
}
