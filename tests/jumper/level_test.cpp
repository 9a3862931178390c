// The jumper's level: chunk files into grids, grids into placed tiles, refused files, tile
// lists, and the stream of chunks ahead of the player in both variants.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "jumper/Horizontal.h"
#include "jumper/JumperComponents.h"
#include "jumper/Vertical.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"

using namespace eng;
namespace fs = std::filesystem;
namespace H = Hoplark::Horizontal;
namespace V = Hoplark::Verical;

namespace {

/// A chunk's text: `height` lines of `width` tokens, all `fill`, with the given first token of
/// the first line and last token of the last line.
std::string chunkText(int width, int height, const std::string& fill, const std::string& first,
                      const std::string& last) {
  std::string out;
  // Lines are joined by line feeds with none after the last, because a closing line feed counts as
  // one more line and the loader refuses the file.
  for (int l = 0; l < height; ++l) {
    for (int t = 0; t < width; ++t) {
      if (t) out += ' ';
      out += l == 0 && t == 0 ? first : l == height - 1 && t == width - 1 ? last : fill;
    }
    if (l + 1 < height) out += '\n';
  }
  return out;
}

// The template is a bare JSON object holding a name. Built tiles carry that name, so tests can
// tell by it which table entry made a tile.
TemplateRef tile(const std::string& name) { return {name, std::make_shared<const Json>(Json{{"name", name}})}; }

// Gives each test a private asset folder with empty level folders and an engine that reads from
// it. Tests write chunk files there, build or stream them, then look at the objects made and the
// errors logged.
class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEngineComponents();
    jumper::registerJumperComponents();
    // The log outlives a single test, so it is emptied here; otherwise the exact comparisons with
    // errors() would see lines from earlier tests.
    log().clear();
    // The test's name and the process id keep tests that run at the same time in separate
    // processes out of each other's folders.
    dir = fs::temp_directory_path() /
          ("mimicat-jlevel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels/Horizontal_Levels");
    fs::create_directories(dir / "levels/Vertical_Levels");
    // Built here and not as a plain member because the folder has to exist first. TearDown
    // destroys it before deleting the folder.
    engine = std::make_unique<Engine>(dir);
    installStandardSystems(*engine);
  }
  void TearDown() override {
    engine.reset();
    fs::remove_all(dir);
  }
  // Takes the path below levels without its extension, the form the error messages use too. Binary
  // mode keeps line feeds and carriage returns exactly as given, and the temporary stream closes
  // at the end of the statement, so the file is complete before a loader opens it.
  void write(const std::string& resource, const std::string& text) {
    std::ofstream(dir / "levels" / (resource + ".txt"), std::ios::binary) << text;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : log().lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }
  /// The children of a chunk container, as (name, position).
  static std::vector<std::pair<std::string, Vec3>> tiles(const GameObject* container) {
    std::vector<std::pair<std::string, Vec3>> out;
    for (const GameObject* c : container->children()) out.emplace_back(c->name, c->transform.position());
    return out;
  }

  /// A full chunk of the variant built at `at`: where its first line's first token and its last
  /// line's last token land, the extent (x from, to, y from, to) and the first two tiles made.
  /// A second build makes new tiles from the same, unchanged grid.
  template <class T>
  void buildsAsAPicture(Vec2 at, Vec3 first, Vec3 last, glm::vec4 extent, Vec3 visited0, Vec3 visited1) {
    const int w = T::kWidth, h = T::kHeight;
    write(std::string(T::kLocalLocation) + "corners", chunkText(w, h, "a", "f", "l"));
    jumper::LevelChunk<T> chunk;
    chunk.levelFileName = "corners";
    // All three characters in the text have a tile, so no cell stays empty and the count must be
    // width times height: 323 for the 19 by 17 chunk, 240 for the 12 by 20 one.
    jumper::LevelBuilder<T> builder({{u'a', tile("a")}, {u'f', tile("first")}, {u'l', tile("last")}});
    GameObject* built = builder.BuildChunkAtPosition(at, chunk);
    ASSERT_NE(built, nullptr);
    auto placed = tiles(built);
    ASSERT_EQ(placed.size(), static_cast<std::size_t>(w * h));
    // Starts inside out, smallest at 1e9 and largest at -1e9, so the first tile replaces all four
    // bounds.
    glm::vec4 seen(1e9f, -1e9f, 1e9f, -1e9f);
    for (const auto& [name, p] : placed) {
      seen = {std::min(seen.x, p.x), std::max(seen.y, p.x), std::min(seen.z, p.y), std::max(seen.w, p.y)};
      EXPECT_EQ(p.z, -5);
      if (name == "first") {
        EXPECT_EQ(p, first);
      }
      if (name == "last") {
        EXPECT_EQ(p, last);
      }
    }
    EXPECT_EQ(seen, extent);
    // Children are listed in the order they were made, so the first two positions show which way
    // the builder walks the grid.
    EXPECT_EQ(placed[0].second, visited0);
    EXPECT_EQ(placed[1].second, visited1);

    // The chunk keeps its loaded grid between builds. The counts below show that the second build
    // fills a container of its own and adds nothing to the first one.
    GameObject* again = builder.BuildChunkAtPosition({0, 0}, chunk);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->children().size(), placed.size());
    EXPECT_EQ(built->children().size(), placed.size());
    // Where the variant reverses on load, the file's first token ends up in the grid's last cell,
    // row 16 and column 18 for a 19 by 17 chunk; otherwise it stays at row 0, column 0.
    EXPECT_EQ(jumper::tileCharacter(chunk.levelGrid()->at(T::kReversedOnLoad ? h - 1 : 0, T::kReversedOnLoad ? w - 1 : 0)), u'f');
  }

  fs::path dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(LevelTest, OnlyATokensFirstCharacterInLowerCaseSelectsItsTile) {
  write("Horizontal_Levels/cases", chunkText(19, 17, ".", "X", "a\r"));
  H::LevelLoader loader("cases");
  auto grid = loader.LoadLevel();
  ASSERT_NE(grid, nullptr);
  // A copy, so that one cell can be changed before the grid is handed straight to the builder.
  jumper::LevelGrid g = *grid;
  g.at(5, 5) = "ab";
  // Has entries for both cases of the letter, so a lookup that kept the capital would show up as
  // an "upper" tile. The filler '.' has no entry and leaves its cells empty, which is why only
  // three tiles are placed.
  H::LevelBuilder builder({{u'x', tile("x")}, {u'X', tile("upper")}, {u'a', tile("a")}});
  GameObject* chunk = builder.BuildChunkAtPosition({0, 0}, &g);
  ASSERT_NE(chunk, nullptr);
  auto placed = tiles(chunk);
  ASSERT_EQ(placed.size(), 3u);
  auto count = [&](const std::string& n) {
    return std::count_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == n; });
  };
  EXPECT_EQ(count("x"), 1);  // "X"
  EXPECT_EQ(count("a"), 2);  // "ab" and "a" with a carriage return
  EXPECT_EQ(count("upper"), 0);
  EXPECT_TRUE(errors().empty());
}

// Built at x 38, the 19 columns cover x 38 to 56 and the 17 rows cover y -1 to 15. The file's top
// left token lands at (38, 15) and its bottom right one at (56, -1).
TEST_F(LevelTest, AHorizontalChunkReadsAsAPictureFromItsBuildX) {
  // Columns from the grid's first, which is the line's last token, each from the bottom up.
  buildsAsAPicture<jumper::RunningRules>({38, 7}, {38, 15, -5}, {56, -1, -5}, {38, 56, -1, 15}, {56, -1, -5},
                                            {56, 0, -5});
}

// Built at y 40, the 20 rows cover y 40 to 59 and the 12 columns cover x -1 to 10, so the first
// line is the highest row.
TEST_F(LevelTest, AVerticalChunkReadsAsAPictureFromItsBuildY) {
  // Rows from the last line up, each from the left.
  buildsAsAPicture<jumper::ClimbingRules>({0, 40}, {-1, 59, -5}, {10, 40, -5}, {-1, 10, 40, 59}, {-1, 40, -5},
                                          {0, 40, -5});
}

TEST_F(LevelTest, AMissingFileLogsOnceAndItsChunkBuildsNothing) {
  H::LevelChunk chunk;
  chunk.levelFileName = "nowhere";
  H::LevelBuilder builder({{u'a', tile("a")}});
  EXPECT_EQ(builder.BuildChunkAtPosition({0, 0}, chunk), nullptr);
  EXPECT_EQ(builder.BuildChunkAtPosition({19, 0}, chunk), nullptr);
  // A failed load still marks the chunk as initialised, so the second build neither reads the file
  // again nor logs a second error.
  EXPECT_TRUE(chunk.initialised());
  EXPECT_EQ(errors(), std::vector<std::string>{"Error loading file: Horizontal_Levels/nowhere"});
  EXPECT_TRUE(engine->roots().empty());
}

TEST_F(LevelTest, AFileThatBreaksTheFormatIsRefusedWholeWithOneLineNamingWhere) {
  const std::string good = chunkText(19, 17, "a", "a", "a");
  std::string longLine = good, shortLine = good, doubled = good, notText = good;
  // Adding " a" before the first line feed makes 20 tokens, and erasing the two characters before
  // it leaves 18.
  longLine.insert(good.find('\n'), " a");
  shortLine.erase(good.find('\n') - 2, 2);
  doubled.replace(good.find('\n') + 1, 1, "");  // line 2 starts with a space
  notText[3] = '\xff';
  const struct {
    std::string text, says;
  } cases[] = {
      {good + "\n", "18 lines, expected 17 (a line feed after the last line)"},
      {good + "\na a", "18 lines, expected 17"},
      {good.substr(0, good.rfind('\n')), "16 lines, expected 17"},
      {longLine, "line 1: 20 tokens, expected 19"},
      {shortLine, "line 1: 18 tokens, expected 19"},
      {doubled, "line 2: token 1 is empty"},
      {notText, "is not UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    log().clear();
    write("Horizontal_Levels/bad", c.text);
    H::LevelChunk chunk;
    chunk.levelFileName = "bad";
    H::LevelBuilder builder({{u'a', tile("a")}});
    EXPECT_EQ(builder.BuildChunkAtPosition({0, 0}, chunk), nullptr);
    // The repeated build must stay silent: a refused chunk is reported once, not on every attempt.
    EXPECT_EQ(builder.BuildChunkAtPosition({0, 0}, chunk), nullptr);
    const auto e = errors();
    ASSERT_EQ(e.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and the message may go on after the expected words.
    EXPECT_EQ(e[0].rfind("Error loading file: Horizontal_Levels/bad: " + c.says, 0), 0u) << e[0];
  }
  EXPECT_TRUE(engine->roots().empty());
  // A byte-order mark and Windows line ends are fine.
  std::string crlf = "\xEF\xBB\xBF" + good;
  // The insertion moves the line feed to at + 1, so the search resumes at at + 2; one step less
  // would find the same line feed again without end.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  write("Horizontal_Levels/windows", crlf);
  log().clear();
  EXPECT_NE(H::LevelLoader("windows").LoadLevel(), nullptr);
  EXPECT_TRUE(errors().empty());
}

// Puts the chunk components on the same object as the manager, for the variant that `ns` names.
// `chunks` is component JSON and must not be empty, since a comma follows it; `tiles` is a whole
// JSON array.
std::string streamScene(const std::string& ns, const std::string& chunks, const std::string& tiles) {
  return R"({"templates": {"A": {"name": "A"}, "B": {"name": "B"}},
    "objects": [{"name": "Player"},
      {"name": "Level", "position": [0, 3, 0], "components": [)" +
         chunks + R"(, {"type": ")" + ns + R"(.LevelChunkManager", "player": "Player", "tilePrefabs": )" + tiles +
         "}]}]}";
}

const char* kOneTile = R"([{"prefab": "A", "textRepresentation": "a"}])";

TEST_F(LevelTest, TheStreamBuildsOneChunkAheadOnceThePlayerPassesItsThreshold) {
  write("Horizontal_Levels/full", chunkText(19, 17, "a", "a", "a"));
  write("Vertical_Levels/full", chunkText(12, 20, "a", "a", "a"));
  // The start builds three chunks, reaching 3 x 19 = 57 or 3 x 20 = 60. The threshold lies 15.2
  // short of that when running and 12 short when climbing, and moves on by one step with each
  // chunk built.
  const struct {
    std::string ns;
    int afterStart, step;
    float threshold;
  } variants[] = {{"Hoplark.Horizontal", 57, 19, 41.8f}, {"Hoplark.Verical", 60, 20, 48.0f}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.ns);
    engine->loadSceneFromText("S", streamScene(v.ns, R"({"type": ")" + v.ns + R"(.LevelChunk", "levelFileName": "full"})", kOneTile), "S");
    GameObject* player = engine->FindPath("Player");
    GameObject* level = engine->FindPath("Level");
    const bool alongX = v.ns == "Hoplark.Horizontal";
    // The variants' managers are different types, so the lookup branches; both branches must
    // return the same type for the lambda to compile.
    auto current = [&] {
      if (alongX) return level->GetComponent<H::LevelChunkManager>()->current();
      return level->GetComponent<V::LevelChunkManager>()->current();
    };
    auto placeAt = [&](float d) { player->transform.setPosition(alongX ? Vec3(d, 0, 0) : Vec3(0, d, 0)); };
    engine->frame(1.f / 60);
    EXPECT_EQ(current(), v.afterStart);
    EXPECT_EQ(level->children().size(), 3u);
    // The largest float below the threshold builds nothing, while the threshold itself does, so
    // the comparison includes equality.
    placeAt(std::nextafter(v.threshold, 0.f));
    engine->frame(1.f / 60);
    EXPECT_EQ(current(), v.afterStart);
    placeAt(v.threshold);
    engine->frame(1.f / 60);
    EXPECT_EQ(current(), v.afterStart + v.step);
    EXPECT_TRUE(log().contains("load new chunck"));
    // For running, the built end is now 76 and the next threshold 60.8, so a player at 60.79 must
    // not trigger another chunk.
    placeAt(v.threshold + static_cast<float>(v.step) - 0.01f);
    engine->frame(1.f / 60);
    EXPECT_EQ(current(), v.afterStart + v.step);
    // Far beyond the built level: one chunk a frame until the threshold is ahead again.
    placeAt(v.threshold + static_cast<float>(3 * v.step));
    // Running, the player is at 98.8 and the end at 76. Three frames move the end to 95, 114 and
    // 133, whose threshold of 117.8 is ahead again; the two spare frames show that building stops.
    for (int i = 0; i < 5; ++i) engine->frame(1.f / 60);
    EXPECT_EQ(current(), v.afterStart + 4 * v.step);
    EXPECT_EQ(level->children().size(), 7u);
  }
}

// The draw is a share of the total weight, and the first chunk whose running sum reaches it is
// picked. With weights 1 and 3, a draw of 0.25 is 1 of 4 and takes chunk 0, while 0.26 is 1.04 and
// takes chunk 1. A draw of 0 takes chunk 0 even at weight 0, and an empty list gives -1.
TEST_F(LevelTest, AWeightedPickTakesTheEarlierChunkOnABoundary) {
  const struct {
    std::vector<float> weights;
    float draw;
    int picked;
  } cases[] = {
      {{1, 3}, 0.25f, 0}, {{1, 3}, 0.26f, 1}, {{1, 3}, 1.0f, 1}, {{1, 3}, 0.0f, 0},
      {{0, 1}, 0.0f, 0},  {{0, 1}, 0.01f, 1}, {{1, 0, 1}, 0.5f, 0}, {{1, 0, 1}, 0.51f, 2},
      {{}, 0.5f, -1},
  };
  for (const auto& c : cases) {
    float total = 0;
    for (float w : c.weights) total += w;
    EXPECT_EQ(jumper::weightedIndex(c.weights, total, c.draw), c.picked) << c.draw;
  }
}

TEST_F(LevelTest, OneChunkIsTakenWithoutADrawAndNoChunksBuildNothing) {
  write("Horizontal_Levels/full", chunkText(19, 17, "a", "a", "a"));
  engine->loadSceneFromText("S", streamScene("Hoplark.Horizontal", R"({"type": "Hoplark.Horizontal.LevelChunk", "levelFileName": "full", "weight": 0.5})", kOneTile), "S");
  engine->frame(1.f / 60);
  auto* manager = engine->FindPath("Level")->GetComponent<H::LevelChunkManager>();
  // A copy of the generator's whole state; comparing equal afterwards proves that no number was
  // drawn in between.
  const std::mt19937 before = engine->random();
  EXPECT_EQ(manager->GetWeightAdjustedIndex(), 0);
  EXPECT_EQ(engine->random(), before);

  engine->loadSceneFromText("S", R"({"objects": [{"name": "Level", "components": [
      {"type": "Hoplark.Verical.LevelChunkManager", "tilePrefabs": []}]}]})", "S");
  engine->frame(1.f / 60);
  auto* empty = engine->FindPath("Level")->GetComponent<V::LevelChunkManager>();
  EXPECT_EQ(empty->GetWeightAdjustedIndex(), -1);
  EXPECT_EQ(empty->current(), 0);
  EXPECT_TRUE(engine->FindPath("Level")->children().empty());
}

TEST_F(LevelTest, ScenesRefuseARepeatedTileCharacterAndBadTileRows) {
  const struct {
    std::string component, says;
  } cases[] = {
      {R"({"type": "Hoplark.Horizontal.LevelChunkManager", "tilePrefabs": [{"prefab": "A", "textRepresentation": "a"},
         {"prefab": "B", "textRepresentation": "a"}]})",
       "field 'tilePrefabs': rows 0 and 1 both have the character 'a'"},
      {R"({"type": "Hoplark.Verical.LevelChuckPreBuild", "levelFileName": "x", "tilePrefabs": [{"prefab": "A", "textRepresentation": "b"},
         {"prefab": "A", "textRepresentation": "c"}, {"prefab": "B", "textRepresentation": "b"}]})",
       "field 'tilePrefabs': rows 0 and 2 both have the character 'b'"},
      {R"({"type": "Hoplark.Horizontal.LevelChunkManager", "tilePrefabs": [{"prefab": "A", "textRepresentation": "ab"}]})",
       "must be one character"},
      {R"({"type": "Hoplark.Horizontal.LevelChunk", "levelFileName": "../../etc/passwd"})", "field 'levelFileName'"},
      {R"({"type": "Hoplark.Horizontal.LevelChunk", "weight": -1})", "field 'weight'"},
  };
  for (const auto& c : cases) {
    const std::string scene = R"({"templates": {"A": {"name": "A"}, "B": {"name": "B"}}, "objects": [{"name": "Level", "components": [)" +
                              c.component + "]}]}";
    // Loading has to throw a SceneError; any other exception leaves the loop and fails the test.
    // The message must name both the faulty field and the scene file.
    try {
      engine->loadSceneFromText("S", scene, "bad.json");
      ADD_FAILURE() << "accepted: " << c.component;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
    }
  }
}

TEST_F(LevelTest, APreBuiltChunkStandsWhereItsObjectIsAndNeedsATileList) {
  // Only the top left token has a tile, so the single tile made shows where the whole chunk
  // stands.
  write("Vertical_Levels/corner", chunkText(12, 20, ".", "a", "."));
  engine->loadSceneFromText("S", R"({"templates": {"A": {"name": "A"}}, "objects": [
      {"name": "Start", "position": [4, -20, 0], "components": [{"type": "Hoplark.Verical.LevelChuckPreBuild",
        "levelFileName": "corner", "tilePrefabs": [{"prefab": "A", "textRepresentation": "a"}]}]},
      {"name": "Unset", "components": [{"type": "Hoplark.Verical.LevelChuckPreBuild", "levelFileName": "corner"}]}]})",
                            "S");
  engine->frame(1.f / 60);
  const GameObject* start = engine->FindPath("Start");
  ASSERT_EQ(start->children().size(), 1u);
  ASSERT_EQ(start->children()[0]->children().size(), 1u);
  // The object's y of -20 is the bottom row, so the first of 20 lines lies at -20 + 19 = -1. The
  // object's x of 4 does not shift the tile: column 0 is at x -1, as in a build at x 0.
  EXPECT_EQ(start->children()[0]->children()[0]->transform.position(), Vec3(-1, -1, -5));
  EXPECT_TRUE(engine->FindPath("Unset")->children().empty());
  EXPECT_EQ(errors(), std::vector<std::string>{"Please setup tile prefabs"});
  // Without a tile list the component logs one error, builds nothing and switches itself off,
  // while the rest of the scene still runs.
  EXPECT_FALSE(engine->FindPath("Unset")->GetComponent<V::LevelChuckPreBuild>()->enabled());
}

TEST_F(LevelTest, AControlCallsAnOperationByTheComponentsNamespacedName) {
  write("Horizontal_Levels/full", chunkText(19, 17, "a", "a", "a"));
  engine->loadSceneFromText("S", streamScene("Hoplark.Horizontal", R"({"type": "Hoplark.Horizontal.LevelChunk", "levelFileName": "full"})", kOneTile),
                            "S");
  engine->frame(1.f / 60);
  auto* button = engine->CreateObject("More")->AddComponent<Button>();
  // Both variants have a LevelChunkManager, so the binding needs the namespace to tell them apart.
  button->onClick.bindings.push_back({engine->FindPath("Level"), "Hoplark.Horizontal.LevelChunkManager", "SpawnWeightAdjustedChunk", {}});
  button->Press();
  // Three chunks come from the first frame and one from the press. No frame runs in between, so
  // the stream cannot have added any.
  EXPECT_EQ(engine->FindPath("Level")->GetComponent<H::LevelChunkManager>()->current(), 4 * 19);
  // The same call written in a scene.
  EXPECT_NO_THROW(engine->loadSceneFromText("S", R"({"objects": [{"name": "Level", "components": [
      {"type": "Hoplark.Verical.LevelChunkManager"}]}, {"name": "B", "components": [{"type": "Button", "onClick":
      [{"target": "Level", "call": "Hoplark.Verical.LevelChunkManager.IncrementCurrentY"}]}]}]})", "S"));
  // Pressed before any frame has run, so the counter goes from 0 to exactly one climbing step of
  // 20.
  engine->FindPath("B")->GetComponent<Button>()->Press();
  EXPECT_EQ(engine->FindPath("Level")->GetComponent<V::LevelChunkManager>()->current(), 20);
}

}  // namespace
