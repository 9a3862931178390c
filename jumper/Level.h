// The jumper's level, written once for both variants: a chunk's file read into a grid
// (LevelLoader), the chunk component that names a file and a pick weight (LevelChunk), the grid
// built into placed tiles (LevelBuilder), the endless stream of weighted random chunks ahead of
// the player (LevelChunkManager) and one fixed chunk built where it stands (LevelChuckPreBuild).
// Each variant's namespace names these for its traits (Horizontal.h, Vertical.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jumper/LevelFormat.h"
#include "jumper/LevelTraits.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace jumper {

/// Reads the chunk file at `resourcePath` (inside the levels folder, without its ".txt").
/// Missing, unreadable, not text or not well-formed: one error line naming the file (and the
/// line and what is wrong), and nothing.
std::optional<LevelGrid> loadChunkResource(const std::string& resourcePath, int width, int height, bool reversed);

/// Fails the scene when a chunk file's name could lead out of its folder.
void checkChunkName(const eng::ReadContext& ctx, const std::string& field, const std::string& name);

template <class T>
class LevelChunk;

/// One load of one chunk file; a later LoadLevel returns what the first one read.
template <class T>
class LevelLoader {
 public:
  static inline std::string LOCAL_LOCATION = T::kLocalLocation;

  explicit LevelLoader(std::string fileName)
      : _fileName(std::move(fileName)),
        levelGrid(std::make_shared<LevelGrid>(LevelChunk<T>::HEIGHT, LevelChunk<T>::WIDTH)) {}

  /// The grid, or nothing when the file is missing or refused (the loader stays uncached).
  std::shared_ptr<const LevelGrid> LoadLevel() {
    if (_levelCached) return levelGrid;
    auto grid = loadChunkResource(LOCAL_LOCATION + _fileName, LevelChunk<T>::WIDTH, LevelChunk<T>::HEIGHT,
                                  T::kReversedOnLoad);
    if (!grid) return nullptr;
    *levelGrid = std::move(*grid);
    _levelCached = true;
    return levelGrid;
  }

 private:
  std::string _fileName;
  std::shared_ptr<LevelGrid> levelGrid;
  bool _levelCached = false;
};

/// One chunk file of the stream and its relative chance of being picked. Its file is read
/// once, at the first initialisation; every build of it reuses that grid.
template <class T>
class LevelChunk : public eng::Component {
 public:
  static inline int WIDTH = T::kWidth;
  static inline int HEIGHT = T::kHeight;

  std::string levelFileName;
  float weight = 1.0f;

  /// The grid, initialising the chunk first if it is not yet; null when its file was refused.
  const std::shared_ptr<const LevelGrid>& levelGrid() {
    if (!_initialised) Initialise();
    return _levelGrid;
  }
  /// Reads the file through a new loader; initialised from here on, also without a grid.
  void Initialise() {
    _levelGrid = LevelLoader<T>(levelFileName).LoadLevel();
    _initialised = true;
  }
  bool initialised() const { return _initialised; }

  static void describe(eng::Describe<LevelChunk>& d) {
    d.field("levelFileName", &LevelChunk::levelFileName)
        .field("weight", &LevelChunk::weight)
        .state("_initialised", &LevelChunk::_initialised)
        .staticField("WIDTH", &WIDTH)
        .staticField("HEIGHT", &HEIGHT);
  }
  void validate(const eng::ReadContext& ctx) const override {
    checkChunkName(ctx, "levelFileName", levelFileName);
    if (weight < 0) ctx.fail("field 'weight': a chance cannot be below 0, got " + eng::Json(weight).dump());
  }

 private:
  std::shared_ptr<const LevelGrid> _levelGrid = std::make_shared<const LevelGrid>(HEIGHT, WIDTH);
  bool _initialised = false;
};

/// Places the tiles of a grid: one instance of the character's template per matching cell.
template <class T>
class LevelBuilder {
 public:
  explicit LevelBuilder(TileLookUp tileLookUp) : _tileLookUp(std::move(tileLookUp)) {}

  /// Builds the chunk's grid (initialising the chunk first); null when it has none.
  eng::GameObject* BuildChunkAtPosition(eng::Vec2 position, LevelChunk<T>& level) {
    return BuildChunkAtPosition(position, level.levelGrid().get());
  }
  /// A new container at the origin holding the grid's tiles; null, making nothing, for no grid.
  eng::GameObject* BuildChunkAtPosition(eng::Vec2 position, const LevelGrid* levelGrid) {
    if (!levelGrid || levelGrid->height() == 0 || levelGrid->width() == 0) return nullptr;
    eng::GameObject* container = eng::engine().CreateObject("Chunk");
    const int along = alongCount(*levelGrid), across = acrossCount(*levelGrid);
    for (int i = 0; i < along; ++i) {
      const int a = T::kVisitAlongDescending ? along - 1 - i : i;
      for (int b = 0; b < across; ++b) {
        const int r = T::kAlongColumns ? b : a, c = T::kAlongColumns ? a : b;
        auto tile = _tileLookUp.find(tileCharacter(levelGrid->at(r, c)));
        if (tile == _tileLookUp.end()) continue;
        eng::engine().Instantiate(tile->second, tilePosition(position, r, c, *levelGrid), eng::Quat(1, 0, 0, 0),
                                  container);
      }
    }
    return container;
  }

  /// Where the tile of cell (r, c) stands: the cell at the chunk's far end along the level is
  /// at the build position, and across the level the grid is fixed in the world, one unit
  /// below its first index.
  static eng::Vec3 tilePosition(eng::Vec2 position, int r, int c, const LevelGrid& g) {
    const int a = T::kAlongColumns ? c : r, b = T::kAlongColumns ? r : c;
    const float alongPos = (T::kAlongColumns ? position.x : position.y) + static_cast<float>(alongCount(g) - 1 - a);
    const float acrossPos = static_cast<float>(b - 1);
    return T::kAlongColumns ? eng::Vec3(alongPos, acrossPos, -5) : eng::Vec3(acrossPos, alongPos, -5);
  }

 private:
  static int alongCount(const LevelGrid& g) { return T::kAlongColumns ? g.width() : g.height(); }
  static int acrossCount(const LevelGrid& g) { return T::kAlongColumns ? g.height() : g.width(); }
  TileLookUp _tileLookUp;
};

/// Builds chunks edge to edge, a little ahead of the player, picking each by weight.
template <class T>
class LevelChunkManager : public eng::Component {
 public:
  eng::Weak<eng::GameObject> player;
  std::vector<TilePrefab> tilePrefabs;
  int chucksToPreLoad = 3;
  bool preLoadLevelDataFromFile = true;

  void Start() override {
    std::string error;
    _levelBuilder.emplace(buildTileLookUp(tilePrefabs, error));
    if (!error.empty()) eng::log().error(eng::pathOf(&gameObject()) + ": tilePrefabs: " + error);
    for (const auto& c : gameObject().components())
      if (auto* chunk = dynamic_cast<LevelChunk<T>*>(c.get())) _chucks.emplace_back(chunk);
    for (const auto& chunk : _chucks) {
      if (preLoadLevelDataFromFile && !chunk->initialised()) chunk->Initialise();
      _totalWeight += chunk->weight;
    }
    for (int i = 0; i < chucksToPreLoad; ++i) SpawnWeightAdjustedChunk();
  }
  void Update() override {
    if (!NewChuckRequired()) return;
    eng::log().info("load new chunck");
    SpawnWeightAdjustedChunk();
  }

  /// Whether the player has come within the build distance of the built level's end.
  bool NewChuckRequired() const {
    const eng::GameObject* p = player.get();
    if (!p) return false;
    const eng::Vec3 at = p->transform.position();
    const float reach = static_cast<float>(_current) + static_cast<float>(alongSize()) * T::kAheadFactor;
    return (T::kAlongColumns ? at.x : at.y) >= reach;
  }
  /// Where the next chunk goes.
  eng::Vec2 GetCurrentPosition() const {
    const float along = static_cast<float>(_current);
    const float across = T::kAcrossFromStream ? (T::kAlongColumns ? transform().position().y : transform().position().x) : 0;
    return T::kAlongColumns ? eng::Vec2(along, across) : eng::Vec2(across, along);
  }
  void IncrementCurrentX()
    requires(T::kAlongColumns)
  {
    advance();
  }
  void IncrementCurrentY()
    requires(!T::kAlongColumns)
  {
    advance();
  }
  /// Picks, builds and places one chunk; a failed pick or a chunk without a grid builds nothing
  /// and leaves the build position where it is.
  void SpawnWeightAdjustedChunk() {
    const eng::Vec2 position = GetCurrentPosition();
    const int index = GetWeightAdjustedIndex();
    if (index < 0) return;
    LevelChunk<T>* chunk = _chucks[static_cast<std::size_t>(index)].get();
    if (!chunk || !_levelBuilder) return;
    eng::GameObject* container = _levelBuilder->BuildChunkAtPosition(position, *chunk);
    if (!container) return;
    container->SetParent(&gameObject(), true);
    advance();
  }
  /// The picked index into the chunks, or -1; a single chunk is taken without a draw.
  int GetWeightAdjustedIndex() {
    if (_chucks.size() == 1) return 0;
    std::vector<float> weights;
    weights.reserve(_chucks.size());
    for (const auto& c : _chucks) weights.push_back(c ? c->weight : 0.0f);
    return weightedIndex(weights, _totalWeight, drawInclusive01());
  }

  /// The build position along the level (`_currentX` or `_currentY`).
  int current() const { return _current; }
  float totalWeight() const { return _totalWeight; }

  static void describe(eng::Describe<LevelChunkManager>& d) {
    d.field("player", &LevelChunkManager::player)
        .field("tilePrefabs", &LevelChunkManager::tilePrefabs)
        .field("chucksToPreLoad", &LevelChunkManager::chucksToPreLoad)
        .field("preLoadLevelDataFromFile", &LevelChunkManager::preLoadLevelDataFromFile)
        .op(T::kIncrementName, &LevelChunkManager::advance)
        .op("SpawnWeightAdjustedChunk", &LevelChunkManager::SpawnWeightAdjustedChunk)
        .state(T::kCurrentName, &LevelChunkManager::_current)
        .state("_totalWeight", &LevelChunkManager::_totalWeight);
  }
  void validate(const eng::ReadContext& ctx) const override { checkTileList(ctx, "tilePrefabs", tilePrefabs); }

 private:
  void advance() { _current += alongSize(); }
  static int alongSize() { return T::kAlongColumns ? LevelChunk<T>::WIDTH : LevelChunk<T>::HEIGHT; }

  int _current = 0;
  std::vector<eng::Weak<LevelChunk<T>>> _chucks;
  float _totalWeight = 0;
  std::optional<LevelBuilder<T>> _levelBuilder;
};

/// One fixed chunk built at this object's position when it starts, outside the stream.
template <class T>
class LevelChuckPreBuild : public eng::Component {
 public:
  std::string levelFileName;
  std::vector<TilePrefab> tilePrefabs;

  void Start() override {
    if (tilePrefabs.empty()) {
      eng::log().error("Please setup tile prefabs");
      setEnabled(false);
      return;
    }
    std::string error;
    LevelBuilder<T> builder(buildTileLookUp(tilePrefabs, error));
    if (!error.empty()) eng::log().error(eng::pathOf(&gameObject()) + ": tilePrefabs: " + error);
    const auto grid = LevelLoader<T>(levelFileName).LoadLevel();
    const eng::Vec3 at = transform().position();
    if (eng::GameObject* container = builder.BuildChunkAtPosition({at.x, at.y}, grid.get()))
      container->SetParent(&gameObject(), true);
  }

  static void describe(eng::Describe<LevelChuckPreBuild>& d) {
    d.field("levelFileName", &LevelChuckPreBuild::levelFileName).field("tilePrefabs", &LevelChuckPreBuild::tilePrefabs);
  }
  void validate(const eng::ReadContext& ctx) const override {
    checkChunkName(ctx, "levelFileName", levelFileName);
    checkTileList(ctx, "tilePrefabs", tilePrefabs);
  }
};

/// The level's class names in a variant's namespace, for its traits `T`.
#define JUMPER_LEVEL_NAMES(T)                              \
  using TilePrefab = ::jumper::TilePrefab;                  \
  using LevelLoader = ::jumper::LevelLoader<T>;             \
  using LevelChunk = ::jumper::LevelChunk<T>;               \
  using LevelBuilder = ::jumper::LevelBuilder<T>;           \
  using LevelChunkManager = ::jumper::LevelChunkManager<T>; \
  using LevelChuckPreBuild = ::jumper::LevelChuckPreBuild<T>

/// Registers the level's components under the variant's namespace ("Hoplark.Horizontal.LevelChunk").
template <class T>
void registerLevelComponents() {
  auto& r = eng::registry();
  const std::string ns = std::string(T::kNamespace) + ".";
  r.add<LevelChunk<T>>(ns + "LevelChunk");
  r.add<LevelChunkManager<T>>(ns + "LevelChunkManager");
  r.add<LevelChuckPreBuild<T>>(ns + "LevelChuckPreBuild");
}

}  // namespace jumper
