// Fuzz target: any bytes as a sound recipe parse and render, or give a RecipeError naming the line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/synth/Synth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  synth::Recipe recipe;
  try {
    recipe = synth::parseRecipe(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  } catch (const synth::RecipeError&) {
    return 0;
  }
  // Rendering costs the layers' total playing time; keep each input quick.
  double work = recipe.length.value_or(0) + recipe.loop;
  for (const synth::Layer& y : recipe.layers) work += y.repeats * y.length;
  if (work > 5) return 0;
  for (const double s : synth::render(recipe))
    if (!std::isfinite(s)) std::abort();
  return 0;
}
