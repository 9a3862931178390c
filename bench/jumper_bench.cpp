// A jumper chunk loaded (read and cut into a grid) and built into tiles, beside only reading
// its file: what the stream pays per chunk over the plain read it cannot avoid.
#include <benchmark/benchmark.h>

#include "jumper/Horizontal.h"
#include "jumper/JumperComponents.h"
#include "platform/core/AssetPath.h"
#include "platform/core/FileRead.h"
#include "platform/standard/Standard.h"

namespace {

// Three benchmarks share one fixture, which starts an engine and loads five tile templates outside
// the timed loops. The first times only the file read, the second times loading the chunk into a
// grid, and the third also builds that grid into game objects. Comparing one with the next gives
// the cost of the added stage, which holds only while they all use this same chunk name.
constexpr const char* kChunk = "meadow";

struct Level {
  Level() {
    eng::registerEngineComponents();
    jumper::registerJumperComponents();
    eng::installStandardSystems(engine);
    auto tile = [&](const char* name) { return engine.LoadTemplate(name); };
    tiles = {{u'p', tile("HorizontalPlatform")},
             {u's', tile("HorizontalShadow")},
             {u'y', tile("JumperYarn")},
             {u'f', tile("JumperFlower")},
             {u'm', tile("JumperMushroom")}};
  }
  // Built by its initializer before the constructor body runs, so the body can install systems and
  // load templates on it.
  eng::Engine engine{MIMICAT_ASSET_DIR};
  jumper::TileLookUp tiles;
};

void BM_ChunkFileRead(benchmark::State& state) {
  Level level;
  std::string why, text, error;
  // The path is resolved once, outside the loop, so only the read itself is timed.
  const auto path = eng::assetPath(eng::assetFolder("levels"), std::string("Horizontal_Levels/") + kChunk + ".txt", why);
  for (auto _ : state) {
    if (!eng::readFile(path, eng::FileKind::Chunk, text, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ChunkFileRead);

void BM_ChunkLoad(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    auto grid = Hoplark::Horizontal::LevelLoader(kChunk).LoadLevel();
    if (!grid) state.SkipWithError("no grid");
    benchmark::DoNotOptimize(grid.get());
  }
}
BENCHMARK(BM_ChunkLoad);

void BM_ChunkLoadAndBuild(benchmark::State& state) {
  Level level;
  Hoplark::Horizontal::LevelBuilder builder(level.tiles);
  std::size_t tiles = 0;
  for (auto _ : state) {
    auto grid = Hoplark::Horizontal::LevelLoader(kChunk).LoadLevel();
    eng::GameObject* chunk = builder.BuildChunkAtPosition({0, 0}, grid.get());
    if (!chunk) state.SkipWithError("nothing built");
    // Removing the built chunk stays off the clock, including the zero-length frame run after
    // Destroy, so no chunk is carried into the next timed pass.
    state.PauseTiming();
    tiles = chunk->children().size();
    level.engine.Destroy(chunk);
    level.engine.frame(0);
    state.ResumeTiming();
  }
  state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_ChunkLoadAndBuild);

}  // namespace
