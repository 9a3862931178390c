// The jumper's best-score files: the standard formatter's records written and read, a file for
// each variant and the climb's record in the file both once shared, the keeper that outlives
// scene loads, and files that cannot be read, saves that fail and saves that follow each other.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "jumper/DataPersistence.h"
#include "jumper/JumperComponents.h"
#include "jumper/Nrbf.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

using namespace eng;
namespace fs = std::filesystem;
using HScores = Hoplark::Horizontal::DataPersistence;
using VScores = Hoplark::Verical::DataPersistence;

namespace {

// A path that cannot be opened gives an empty string, the same as an empty file, so a comparison
// means something only when the expected bytes are not empty.
std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixtures' directory comes from the build as a macro. A misnamed fixture reads as an empty
// string instead of failing here.
std::string fixture(const std::string& name) { return bytesOf(fs::path(MIMICAT_JUMPER_FIXTURES) / name); }

const char* kScene = R"({"objects": [
  {"name": "HorizontalScores", "components": [{"type": "Hoplark.Horizontal.DataPersistence"}]},
  {"name": "VerticalScores", "components": [{"type": "Hoplark.Verical.DataPersistence"}]}
]})";

// Gives each test an engine with one keeper of each variant and a data directory of its own. The
// process id and the test's name are both in the path, so test processes running side by side do
// not share score files.
class ScoreFileTest : public ::testing::Test {
 protected:
  // The components are registered before the scene that names them is loaded, and the data
  // directory is set before any keeper can read or write. A failed assertion here keeps the test's
  // body from running, so tests use h and v unchecked.
  void SetUp() override {
    jumper::registerJumperComponents();
    log().clear();
    dir = fs::temp_directory_path() / ("mimicat-scores-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine.setDataDir(dir);
    engine.loadSceneFromText("Game", kScene, "game.json");
    h = HScores::instance();
    v = VScores::instance();
    ASSERT_TRUE(h && v);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path file() const { return dir / "leveldata.dat"; }
  fs::path climbFile() const { return dir / "leveldata-vertical.dat"; }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
  // are there for a Load on the next line.
  void put(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
  std::vector<std::string> lines(LogLevel level) const {
    std::vector<std::string> out;
    for (const LogLine& l : log().lines())
      if (l.level == level) out.push_back(l.text);
    return out;
  }

  fs::path dir;
  Engine engine;
  // Taken once in SetUp. They stay on the first keepers even after instance() has moved on to
  // later ones.
  HScores* h = nullptr;
  VScores* v = nullptr;
};

// Each message names the variant that tried to load, not the one whose record it found.
const std::string kHorizontalCancel = "Attempted to load data for horizontal game. File load cancelled.";
const std::string kVerticalCancel = "Attempted to load data for vertical game. File load cancelled.";

}  // namespace

// The size check stops the test if the fixture is missing; otherwise its empty string would be the
// expected value. The dash's file is compared again after the climb's save to show that one save
// leaves the other's file alone.
TEST_F(ScoreFileTest, ASaveWritesTheRecordTheStandardFormatterWrites) {
  // Made by the standard formatter from a class in a library named as ours.
  ASSERT_EQ(fixture("standard-mimicat-horizontal-70000.dat").size(), 157u);
  h->Save(70000);
  EXPECT_EQ(bytesOf(file()), fixture("standard-mimicat-horizontal-70000.dat"));
  v->Save(70000);
  EXPECT_EQ(bytesOf(climbFile()), fixture("standard-mimicat-vertical-70000.dat"));
  EXPECT_EQ(bytesOf(file()), fixture("standard-mimicat-horizontal-70000.dat"));
  EXPECT_EQ(lines(LogLevel::Info), (std::vector<std::string>{"Saving Data", "Saving Data"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary file is left";
  EXPECT_EQ(h->Score(), 70000);
}

TEST_F(ScoreFileTest, FilesOfTheStandardFormatterAreReadWhateverTheirLibrary) {
  put(fixture("standard-oldscores-horizontal-30.dat"));
  h->Load();
  // With no climb file, this reads the shared one, finds the dash's record and gives up with Score
  // still 0.
  v->Load();
  EXPECT_EQ(h->Score(), 30);
  EXPECT_EQ(v->Score(), 0);
  EXPECT_EQ(lines(LogLevel::Info), (std::vector<std::string>{"Loading Data", "Loading Data", kVerticalCancel}));

  put(fixture("standard-oldscores-vertical-30.dat"));
  log().clear();
  v->Load();
  h->Load();
  EXPECT_EQ(v->Score(), 30);
  EXPECT_EQ(h->Score(), 30) << "the other variant's record leaves Score as it was";
  EXPECT_EQ(lines(LogLevel::Info), (std::vector<std::string>{"Loading Data", "Loading Data", kHorizontalCancel}));
  EXPECT_TRUE(lines(LogLevel::Error).empty());
}

TEST_F(ScoreFileTest, EachVariantKeepsItsOwnBestAndTheClimbsOldRecordInTheSharedFileIsKept) {
  h->Load();
  EXPECT_TRUE(log().lines().empty()) << "no file: nothing logged";
  h->Save(0);
  EXPECT_FALSE(fs::exists(file())) << "a first run scoring 0 writes nothing";
  h->Save(30);
  log().clear();
  h->Save(30);
  EXPECT_TRUE(log().lines().empty()) << "an equal score writes nothing";

  v->Load();
  EXPECT_EQ(v->Score(), 0);
  EXPECT_EQ(lines(LogLevel::Info).back(), kVerticalCancel) << "no climb file yet: the shared one is read";
  // 5 is below the dash's 30 but still gets written, because each variant is measured only against
  // its own best.
  v->Save(5);
  EXPECT_EQ(bytesOf(climbFile()), jumper::scoreRecordBytes(jumper::kVerticalScores, 5));
  EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 30)) << "the dash's best stays";
  h->Load();
  v->Load();
  EXPECT_EQ(h->Score(), 30);
  EXPECT_EQ(v->Score(), 5);

  // An earlier install left the climb's best in the shared file.
  fs::remove(climbFile());
  // With the climb's own file removed, this record in the shared file is the only copy of its
  // best.
  put(jumper::scoreRecordBytes(jumper::kVerticalScores, 40));
  VScores climb;
  climb.Load();
  EXPECT_EQ(climb.Score(), 40);
  // A fresh keeper starts at Score 0. The fixture's h already holds 30 and would turn down a 7.
  HScores dash;
  dash.Save(7);
  EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 7));
  EXPECT_EQ(bytesOf(climbFile()), jumper::scoreRecordBytes(jumper::kVerticalScores, 40))
      << "the climb's record moved to its own file before the dash's replaced it";
  VScores again;
  again.Load();
  EXPECT_EQ(again.Score(), 40);
}

TEST_F(ScoreFileTest, AKeeperThatNeverLoadedDoesNotReplaceABetterBestOnFile) {
  // The game scene's own keeper takes the handle without loading: its Score is 0.
  put(jumper::scoreRecordBytes(jumper::kHorizontalScores, 402));
  log().clear();
  // 1 beats the keeper's 0 in memory but not the 402 on file, so the save has to look at the file
  // before writing.
  h->Save(1);
  EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 402));
  EXPECT_EQ(h->Score(), 402) << "the best on file is the best it shows";
  EXPECT_TRUE(log().lines().empty()) << "nothing saved, nothing said";
  h->Save(403);
  EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 403));

  // A record of the other variant is no best of this one.
  v->Save(2);
  EXPECT_EQ(bytesOf(climbFile()), jumper::scoreRecordBytes(jumper::kVerticalScores, 2));
}

TEST_F(ScoreFileTest, TheFirstKeeperOutlivesSceneLoadsAndALaterOneTakesTheHandleForItsScene) {
  GameObject* first = &h->gameObject();
  engine.loadSceneFromText("Menu", R"({"objects": [{"name": "Other"}]})", "menu.json");
  ASSERT_TRUE(Weak<GameObject>(first)) << "kept across the load";
  EXPECT_EQ(HScores::instance(), h);

  engine.loadSceneFromText("Game", kScene, "game.json");
  HScores* second = HScores::instance();
  EXPECT_NE(second, h);
  EXPECT_NE(VScores::instance(), v);
  // The handle becomes null here and does not fall back to the first keeper, although that one is
  // still alive.
  engine.loadSceneFromText("Menu", R"({"objects": [{"name": "Other"}]})", "menu.json");
  EXPECT_TRUE(h->alive()) << "the first stays alive, unreferenced";
  EXPECT_EQ(HScores::instance(), nullptr) << "the later one went with its scene";
}

TEST_F(ScoreFileTest, AFileThatCannotBeReadIsLoggedKeepsScoreAndIsReplacedByTheNextBest) {
  const std::string good = fixture("standard-oldscores-horizontal-30.dat");
  // Offset 17 is the first byte after the stream header, so the header still reads well and the
  // failure comes at the record behind it.
  std::string flipped = good;
  flipped[17] = '\x05';  // the library record's type
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"cut short", good.substr(0, 120), "the class name is longer than the rest of the file (byte 92)"},
      {"damaged", flipped, "expected the library record, found record type 0x05 (byte 17)"},
      {"another format", "{\"Round\": 99}", "expected the stream header"},
      {"the right class without its score", jumper::nrbf::write({"Hoplark.Horizontal.ScoreData", "x", {{"Round", 99}}}),
       "the record has no member <Round>k__BackingField"},
      {"too large to be a score", std::string(100000, 'x'), "is larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a good record of 10. From the second case on, h still holds 11 from
    // the save below, so this also shows that Load takes the file's value even when it is lower.
    put(jumper::scoreRecordBytes(jumper::kHorizontalScores, 10));
    h->Load();
    put(c.bytes);
    log().clear();
    h->Load();
    EXPECT_EQ(h->Score(), 10);
    const auto errors = lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file().string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];

    h->Save(11);
    EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 11));
    // A second keeper reads the file itself, so the 11 cannot come from what h remembers.
    HScores reader;
    reader.Load();
    EXPECT_EQ(reader.Score(), 11);
  }
}

TEST_F(ScoreFileTest, ASaveThatWritesRaisesScoreSoALowerOneDoesNotReplaceIt) {
  put(jumper::scoreRecordBytes(jumper::kHorizontalScores, 10));
  h->Load();
  h->Save(15);
  // 12 beats the 10 that was loaded but not the 15 just saved; no Load in between refreshes Score.
  h->Save(12);
  EXPECT_EQ(h->Score(), 15);
  HScores reader;
  reader.Load();
  EXPECT_EQ(reader.Score(), 15);
}

TEST_F(ScoreFileTest, ASaveCutShortLeavesTheOldBestAndScore) {
  put(jumper::scoreRecordBytes(jumper::kHorizontalScores, 10));
  // A leftover under the temporary name must neither stop the next save nor survive it.
  std::ofstream(dir / "leveldata.dat.tmp") << "left by a crash";
  h->Load();
  // The disk takes only 50 bytes of the new file, as a full disk or a crash would leave it.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that the save can report.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 50;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  h->Save(12);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and signal are back to normal before the checks, so the later save can write its whole
  // record.
  std::signal(SIGXFSZ, oldSignal);

  EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 10));
  EXPECT_EQ(h->Score(), 10) << "a save that did not reach the disk keeps Score";
  const auto errors = lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // Finding the text at position 0 means the message starts with it; whatever follows "cannot
  // write" is left open.
  EXPECT_EQ(errors[0].rfind("The best score cannot be saved: " + file().string() + ": cannot write", 0), 0u)
      << errors[0];
  EXPECT_FALSE(fs::exists(dir / "leveldata.dat.tmp"));

  // The same 12 goes through now. Had the failed save raised Score to 12, this one would count as
  // an equal score and write nothing.
  h->Save(12);
  EXPECT_EQ(bytesOf(file()), jumper::scoreRecordBytes(jumper::kHorizontalScores, 12));
  EXPECT_EQ(h->Score(), 12);
}
