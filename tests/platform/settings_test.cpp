// Stored settings: values, the commit unit and its durability across reopen and process kill,
// a locked file, a file locked at open, versions older and newer, damaged and misshapen files,
// odd stored values, the data-directory choice and its lock.
#include "platform/storage/Settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/storage/DataDirLock.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, removed afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Numbers the folders within one process, so a test repeated in the same run gets a new one;
    // the process id separates runs side by side.
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("mimicat-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
            info->name());
    std::error_code ec;
    // Process ids are reused, so a run that died may have left this folder. It has to go first,
    // because create_directories returns false for a folder that already exists.
    fs::remove_all(dir_, ec);
    ASSERT_TRUE(fs::create_directories(dir_, ec)) << ec.message();
    eng::log().clear();
  }
  void TearDown() override {
    // The error_code form keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Returns null after recording a failure, because a function with a result cannot use ASSERT.
  // Callers that want to stop there check the pointer themselves.
  std::unique_ptr<eng::Settings> openStore() {
    std::string error;
    auto s = eng::Settings::open(dir_, error);
    EXPECT_NE(s, nullptr) << error;
    return s;
  }

  fs::path dir_;
};

/// While it lives, connections opened meanwhile use a VFS that adds up the waits SQLite asks
/// for (a busy handler's naps) and skips them, so a stall shows as a sum, not as lost time.
class CountedNaps {
 public:
  // Copies the default VFS, replaces its sleep and registers the copy as the default. Connections
  // opened earlier keep the one they have.
  CountedNaps() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    vfs_ = *real;  // the methods take this copy, and find the real VFS's data in its pAppData
    vfs_.zName = "mimicat-counted-naps";
    vfs_.pNext = nullptr;
    // SQLite takes a plain function pointer, so the lambda can capture nothing and the sum has to
    // be static. Returning `micros` tells SQLite that the full nap was taken.
    vfs_.xSleep = [](sqlite3_vfs*, int micros) {
      asked_ += micros;
      return micros;
    };
    // The sum is shared by every instance, so what an earlier one counted is dropped here.
    asked_ = 0;
    sqlite3_vfs_register(&vfs_, 1);
    real_ = real;
  }
  // Open connections still point at `vfs_`, so they must be closed before this runs. Registering
  // the real VFS again with 1 makes it the default once more.
  ~CountedNaps() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  // SQLite holds the address of `vfs_`, so the object must stay where it was registered.
  CountedNaps(const CountedNaps&) = delete;
  CountedNaps& operator=(const CountedNaps&) = delete;
  /// Microseconds of waiting asked for since the last call.
  long long take() { return asked_.exchange(0); }

 private:
  static inline std::atomic<long long> asked_{0};
  sqlite3_vfs vfs_{};
  sqlite3_vfs* real_ = nullptr;
};

// A file that cannot be opened reads as an empty string, so tests that need content must make sure
// it is there.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets or unsets an environment variable for one scope, restoring the old value after.
class ScopedEnv {
 public:
  // A null `value` unsets the variable. The old value is copied before the change, since the
  // pointer from getenv may not survive it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  // Empty means the variable was not set, which is different from being set to an empty string;
  // the destructor unsets it in that case.
  std::optional<std::string> old_;
};

// Runs SQL on the store file through a connection of its own, as another program would.
void rawExec(const fs::path& file, const std::string& sql) {
  // Returns void so that the ASSERT on opening is allowed. A failing statement is recorded
  // together with SQLite's message, and the connection is closed either way.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// user_version read straight from the file, as another program would.
long long fileVersion(const fs::path& file) {
  sqlite3* db = nullptr;
  // Stays as the result when the file cannot be opened or read, a number no test expects, so a
  // failed read cannot pass for version 0 or 1.
  long long v = -999;
  // Opened read-only, so looking at a missing file does not create it.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  // SQLite can hand out a connection even when opening failed, so it is closed on both paths.
  sqlite3_close(db);
  return v;
}

// Another program holding the whole file: in exclusive locking mode not even a read gets in.
struct ExclusiveHold {
  explicit ExclusiveHold(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~ExclusiveHold() { release(); }
  // May be called early to let the store in. Clearing `db` then makes the destructor's call do
  // nothing.
  void release() {
    if (!db) return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }
  sqlite3* db = nullptr;
};

int logLinesContaining(const std::string& part) {
  int n = 0;
  // Adds one per matching line, however often the text occurs within it.
  for (const auto& l : eng::log().lines()) n += l.text.find(part) != std::string::npos;
  return n;
}

// Mixes a quote, SQL text, a parameter mark, a format mark and a two-byte UTF-8 letter. The NUL is
// appended as a char, because a literal converted from a C string would end there and lose the
// tail.
const std::string kNastyKey = std::string("k'; DROP TABLE settings; --\"?1 %s \\ \xc3\xa9") + '\0' + "tail";

TEST_F(SettingsTest, AbsentKeyReadsZero) {
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  // An absent key and a stored 0 read alike, so hasKey is what tells them apart.
  EXPECT_EQ(s->getInt("volume"), 0);
  EXPECT_FALSE(s->hasKey("volume"));
  EXPECT_TRUE(s->all().empty());
}

TEST_F(SettingsTest, WriteReadOverwriteAndOddKeys) {
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  s->setInt("volume", 7);
  s->setInt("volume", -3);
  s->setInt("min", std::numeric_limits<std::int32_t>::min());
  s->setInt("max", std::numeric_limits<std::int32_t>::max());
  s->setInt("zero", 0);
  s->setInt(kNastyKey, 42);
  s->setInt("Volume", 99);  // keys are case-sensitive
  EXPECT_TRUE(s->lastError().empty()) << s->lastError();

  EXPECT_EQ(s->getInt("volume"), -3);
  EXPECT_EQ(s->getInt("Volume"), 99);
  EXPECT_EQ(s->getInt("min"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s->getInt("max"), std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(s->hasKey("zero"));  // written as 0 still counts as present
  EXPECT_EQ(s->getInt(kNastyKey), 42);
  EXPECT_FALSE(s->hasKey("k'"));  // the key's prefix before the NUL is a different key

  // Comparing the whole map also catches a key too many, such as a row left behind by the
  // overwritten 7 or a nasty key cut at its NUL.
  const std::map<std::string, std::int32_t> expected = {
      {"Volume", 99},
      {"max", std::numeric_limits<std::int32_t>::max()},
      {"min", std::numeric_limits<std::int32_t>::min()},
      {"volume", -3},
      {"zero", 0},
      {kNastyKey, 42},
  };
  EXPECT_EQ(s->all(), expected);
}

TEST_F(SettingsTest, PersistsAcrossReopen) {
  {
    auto s = openStore();
    ASSERT_NE(s, nullptr);
    s->setInt("coins", 1234);
    s->setInt(kNastyKey, -1);
    ASSERT_TRUE(s->commit()) << s->lastError();
  }
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getInt("coins"), 1234);
  EXPECT_EQ(s->getInt(kNastyKey), -1);
  EXPECT_EQ(s->all().size(), 2u);

  // The journal mode is stored in the file, so another connection sees it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "settings.db").c_str(), &other), SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  sqlite3_close(other);
}

TEST_F(SettingsTest, AKillKeepsTheCommittedUnitAndDropsThePendingOne) {
  // Only a separate process can be killed in the middle of a unit while the test lives on to look
  // at the file.
  const pid_t pid = ::fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // Child: no gtest assertions, no destructors, no atexit: write and die at once.
    std::string error;
    auto s = eng::Settings::open(dir_, error);
    if (s == nullptr) ::_exit(2);
    s->setInt("hunger", 55);
    if (!s->commit()) ::_exit(3);
    // From here on is a second unit, never committed: the new hunger and the thirst must both be
    // gone after the kill, leaving 55.
    s->setInt("hunger", 60);
    s->setInt("thirst", 1);
    // Pending writes read back at once, before any commit.
    if (s->getInt("hunger") != 60 || !s->hasKey("thirst") || s->all().size() != 2) ::_exit(4);
    // SIGKILL cannot be caught, so neither the store's destructor nor SQLite gets to tidy up or
    // flush.
    std::raise(SIGKILL);
    ::_exit(5);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A normal exit means a step failed first: code 2 is the open, 3 the commit, 4 the read-back and
  // 5 a kill that did not take effect.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "child did not die by SIGKILL; exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

  auto s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"hunger", 55}}));
}

TEST_F(SettingsTest, DeleteAllRemovesEveryKeyAndStaysWritable) {
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  s->setInt("a", 1);
  s->setInt("b", 2);
  ASSERT_TRUE(s->commit()) << s->lastError();
  // Reads see the removal at once, before it is committed.
  s->deleteAll();
  EXPECT_FALSE(s->hasKey("a"));
  EXPECT_FALSE(s->hasKey("b"));
  EXPECT_EQ(s->getInt("a"), 0);
  EXPECT_TRUE(s->all().empty());

  // Written after deleteAll in the same unit. The order must be kept when it is stored, or the
  // removal would take this key with it.
  s->setInt("c", 3);
  EXPECT_EQ(s->getInt("c"), 3);
  ASSERT_TRUE(s->commit()) << s->lastError();
  s.reset();
  s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"c", 3}}));
}

TEST_F(SettingsTest, ALockedFileNeitherStallsNorLosesTheUnit) {
  const fs::path file = dir_ / "settings.db";
  CountedNaps naps;  // outlives the connections below
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  s->setInt("before", 1);
  ASSERT_TRUE(s->commit()) << s->lastError();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // The other connection now holds the write lock until its ROLLBACK below, so the store cannot
  // write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(s->commit()) << "nothing pending needs no lock";

  // The unit is one removal and two writes. If part of it reached the file during the failed
  // tries, `before` would vanish or a new key would show up in the rows counted below.
  s->deleteAll();
  s->setInt("blocked", 5);
  s->setInt("also", 6);
  // Forgets naps from opening the file and from the first commit, so the sum covers just the three
  // blocked tries.
  naps.take();
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(s->commit());
  // Each of these used to wait out a 2 s busy timeout and then drop the write.
  EXPECT_EQ(naps.take(), 0) << "microseconds of waiting for the lock";
  // Copied now, because a commit that succeeds empties lastError().
  const std::string error = s->lastError();
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(logLinesContaining(error), 1) << "one line per stall, not per try";
  // The failed tries must not disturb what the run sees: the pending values and the pending
  // removal still answer reads.
  EXPECT_EQ(s->getInt("blocked"), 5);
  EXPECT_FALSE(s->hasKey("before"));
  EXPECT_NE(s->pendingSummary().find("blocked=5"), std::string::npos) << s->pendingSummary();

  // The file is untouched by the failed tries: none of the unit went in.
  int rows = 0;
  sqlite3_stmt* st = nullptr;
  // Read through the connection that holds the lock, which can look while others are kept from
  // writing.
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT key, value FROM settings", -1, &st, nullptr), SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "before");
  }
  sqlite3_finalize(st);
  EXPECT_EQ(rows, 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Nothing is set again here. The unit kept through the three failures goes in whole on the first
  // try after the lock is gone.
  EXPECT_TRUE(s->commit()) << s->lastError();
  EXPECT_TRUE(s->lastError().empty());
  EXPECT_FALSE(s->pending());
  s.reset();
  s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"also", 6}, {"blocked", 5}}));
}

TEST_F(SettingsTest, AFileLockedAtOpenIsPlayedWithoutUntilItCanBeReadAndThenItWins) {
  const fs::path file = dir_ / "settings.db";
  {
    auto s = openStore();
    s->setInt("money", 1000);
    ASSERT_TRUE(s->commit()) << s->lastError();
  }
  // Taken before the store opens, so the store cannot even read which values the file holds.
  ExclusiveHold other(file);
  // The first store may have logged something, and the total number of lines is checked below.
  eng::log().clear();
  auto s = openStore();
  ASSERT_NE(s, nullptr) << "played on, not refused";
  EXPECT_TRUE(s->waiting());
  EXPECT_TRUE(s->all().empty()) << "nothing could be read";
  // The two values written during the wait end differently: asked=3 is stored, while money=100
  // gives way to the 1000 on file.
  s->preset("asked", 3);
  s->setInt("money", 100);  // a run that knew nothing of the 1000 on file
  EXPECT_EQ(s->getInt("money"), 100);
  // As long as the hold lasts, commit reports false and keeps the values for later.
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(s->commit());
  EXPECT_FALSE(s->takeReread());
  EXPECT_EQ(logLinesContaining("is locked by another program"), 1);
  EXPECT_EQ(eng::log().lines().size(), 1u) << "one line for the whole wait";
  EXPECT_NE(s->lastError().find(file.string()), std::string::npos) << s->lastError();
  EXPECT_NE(s->pendingSummary().find("asked=3"), std::string::npos) << s->pendingSummary();

  other.release();
  // This one call reads the file at last, settles the pending values against it and stores what
  // remains.
  EXPECT_TRUE(s->commit()) << s->lastError();
  EXPECT_FALSE(s->waiting());
  // Tells the caller once that values may have changed under it. Here money went from 100 to 1000
  // without a setInt.
  EXPECT_TRUE(s->takeReread());
  EXPECT_FALSE(s->takeReread()) << "said once";
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"asked", 3}, {"money", 1000}}));
  EXPECT_EQ(logLinesContaining("dropping money=100"), 1);
  // Opened again to prove that asked=3 reached the file and was not just merged in memory.
  s.reset();
  s = openStore();
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"asked", 3}, {"money", 1000}}));
}

TEST_F(SettingsTest, AnUnversionedStoreTakesTheVersionInOneTransactionKeepingItsValues) {
  const fs::path file = dir_ / "settings.db";
  {
    auto fresh = openStore();
    EXPECT_EQ(fileVersion(file), 1) << "a new store has the version from the start";
  }
  // The store above is closed by now, so its file can be replaced by a hand-made one without a
  // version.
  fs::remove(file);
  // As earlier releases left it, in WAL mode, and another program writing to it at open.
  rawExec(file,
          "PRAGMA journal_mode=WAL; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
          "INSERT INTO settings VALUES('money', 250), ('food4', 2)");
  ASSERT_EQ(fileVersion(file), 0);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
  // Holds the write lock but, in WAL mode, still lets others read. The store can see version 0 and
  // cannot yet write version 1.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->waiting()) << "the upgrade needs the write lock";
  EXPECT_FALSE(s->commit());
  EXPECT_EQ(fileVersion(file), 0) << "nothing of the upgrade went in";
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);

  // With the writer gone, the same call that failed before carries out the upgrade and keeps both
  // rows.
  EXPECT_TRUE(s->commit()) << s->lastError();
  EXPECT_EQ(fileVersion(file), 1);
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"food4", 2}, {"money", 250}}));
  // A missing version alone is not damage, so no file may be moved aside.
  EXPECT_TRUE(s->recovery().empty()) << s->recovery();
  s.reset();
  s = openStore();
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"food4", 2}, {"money", 250}}));
}

TEST_F(SettingsTest, AStoreOfAVersionThisGameDoesNotKnowIsLeftAsItIsAndNothingIsStored) {
  const fs::path file = dir_ / "settings.db";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"the next version", "PRAGMA user_version=2; CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER);"
                           "INSERT INTO settings VALUES('money', 5000)"},
      {"a table of another shape", "PRAGMA user_version=9; CREATE TABLE settings(key TEXT, value BLOB, at TEXT)"},
      // Something this SQLite cannot even parse, which an unversioned store would count as damage.
      {"a schema from the future",
       "PRAGMA user_version=3; CREATE TABLE t(a); PRAGMA writable_schema=ON;"
       "UPDATE sqlite_master SET sql = 'CREATE TABLE t(a FUTURE SYNTAX (' WHERE name = 't'"},
      {"a negative version", "PRAGMA user_version=-1; CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER)"},
  };
  for (const auto& [name, sql] : cases) {
    SCOPED_TRACE(name);
    fs::remove(file);
    rawExec(file, sql);
    // Taken before the first launch, as the bytes that both launches must leave in place.
    const std::string before = readBytes(file);
    eng::log().clear();
    // Launched twice, because a refusal that altered the file could make the second launch behave
    // differently.
    for (int launch = 0; launch < 2; ++launch) {
      auto s = openStore();
      ASSERT_NE(s, nullptr);
      EXPECT_FALSE(s->waiting());
      EXPECT_TRUE(s->recovery().empty()) << s->recovery();
      // A refusal is reported apart from recovery(): the file is left in place, and the line names
      // it and speaks of its version.
      const std::string& line = s->refusal();
      EXPECT_NE(line.find(file.string()), std::string::npos) << line;
      EXPECT_NE(line.find("version"), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      EXPECT_TRUE(s->all().empty());
      s->setInt("money", 7);
      EXPECT_EQ(s->getInt("money"), 7) << "the run plays on in memory";
      // Reports success and leaves nothing pending although nothing is stored, so a caller that
      // tries again after false does not do so for the whole run.
      EXPECT_TRUE(s->commit());
      EXPECT_FALSE(s->pending());
    }
    // The log is cleared per case and not per launch, so two launches give two lines.
    EXPECT_EQ(logLinesContaining("version"), 2) << "one line a launch";
    // Compared with == inside EXPECT_TRUE, so a failure does not print the raw bytes of both
    // files.
    EXPECT_TRUE(readBytes(file) == before) << "the file is untouched";
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
  }
}

TEST_F(SettingsTest, DamagedOrMisshapenFilesAreMovedAsideAndTheStoreStartsFresh) {
  const fs::path file = dir_ / "settings.db";
  // A sound store with enough rows to fill its table page, then damaged in place.
  auto damagedPage = [&] {
    {
      auto s = openStore();
      for (int i = 0; i < 200; ++i) s->setInt("food" + std::to_string(i), i);
      ASSERT_TRUE(s->commit()) << s->lastError();
    }
    const std::string bytes = readBytes(file);
    // Makes sure the file reaches past its second page, or the damage below would lengthen the
    // file instead of hitting the table.
    ASSERT_GT(bytes.size(), 2 * 4096u);
    // SQLite keeps the page size at offset 16, high byte first: 0x10 and 0x00 give 4096. Without
    // the unsigned casts a byte above 127 would turn negative.
    const int pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(pageSize);  // page 2, the table's first
    // A fixed pattern, so each run damages the page alike. It overwrites the page's own header,
    // which SQLite needs to find the rows.
    for (int i = 0; i < 200; ++i) f.put(static_cast<char>((i * 37 + 11) % 256));
  };
  auto garbage = [&] {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 5000; ++i) out.put(static_cast<char>((i * 131 + 7) % 251));
  };
  // Returns a function to run later, so `sql` is copied into it; a reference would point to a
  // parameter that is gone by then.
  auto schema = [&](const std::string& sql) { return [&file, sql] { rawExec(file, sql); }; };
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"not a database", garbage},
      {"a damaged table page", damagedPage},
      {"no primary key", schema("CREATE TABLE settings(key TEXT, value INTEGER);"
                                "INSERT INTO settings VALUES('money', 201), ('money', 301)")},
      {"a key that ignores case", schema("CREATE TABLE settings(key TEXT COLLATE NOCASE PRIMARY KEY, value INTEGER)")},
      {"an extra column", schema("CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER, note TEXT)")},
      {"a view", schema("CREATE TABLE t(key TEXT PRIMARY KEY, value INTEGER);"
                        "CREATE VIEW settings AS SELECT * FROM t")},
      {"one of this version without a primary key",
       schema("PRAGMA user_version=1; CREATE TABLE settings(key TEXT, value INTEGER)")},
      {"a trigger", schema("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                           "CREATE TRIGGER t AFTER INSERT ON settings BEGIN DELETE FROM settings; END")},
  };
  // All cases in one folder, most within one second: each moved file needs a name of its own.
  std::map<std::string, std::string> moved;  // aside path -> the bytes it must still hold
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    eng::log().clear();
    make();
    // Read between making the file and opening the store, since opening moves the file away.
    const std::string before = readBytes(file);
    auto s = openStore();
    ASSERT_NE(s, nullptr);
    const std::string& note = s->recovery();
    const auto open = note.find("moved it to '");
    ASSERT_NE(open, std::string::npos) << note;
    // The 13 is the length of the searched text up to and including its quote, so this cuts out
    // what stands between the quotes.
    const std::string aside = note.substr(open + 13, note.find('\'', open + 13) - open - 13);
    EXPECT_EQ(fs::path(aside).parent_path(), dir_);
    EXPECT_NE(aside.find("settings.db.damaged-"), std::string::npos) << aside;
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
    EXPECT_TRUE(eng::log().contains(note)) << note;
    // emplace refuses a path that is already in the map, which would mean this case had
    // overwritten the file kept from an earlier one.
    EXPECT_TRUE(moved.emplace(aside, before).second) << "name reused: " << aside;
    EXPECT_TRUE(s->all().empty());
    s->setInt("fresh", 1);
    ASSERT_TRUE(s->commit()) << s->lastError();
    // Opened a second time to show that the replacement is a sound store and that the recovery is
    // not reported again.
    s.reset();
    s = openStore();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->recovery().empty()) << s->recovery();
    EXPECT_EQ(s->getInt("fresh"), 1);
    s.reset();
    // Clears the way for the next case, whose CREATE TABLE would fail on a file that already has
    // the table.
    fs::remove(file);
  }
  // Checked after the last case, so a file moved aside early is also shown to have survived the
  // later ones.
  for (const auto& [aside, bytes] : moved) EXPECT_EQ(readBytes(aside), bytes) << aside;
}

TEST_F(SettingsTest, OddStoredValuesReadClampedOrZeroWithOneLineEach) {
  { ASSERT_NE(openStore(), nullptr); }
  rawExec(dir_ / "settings.db",
          "INSERT INTO settings VALUES('money', 99999999999), ('debt', -99999999999), ('name', 'tom'),"
          "('half', 1.5), ('plain', 7)");
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  // 99999999999 lies above the 32-bit limit of 2147483647 and reads as that limit, and its
  // negative reads as the lowest value. Text and the fraction 1.5 read as 0, not as a rounded
  // number.
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"money", std::numeric_limits<std::int32_t>::max()},
      {"debt", std::numeric_limits<std::int32_t>::min()},
      {"name", 0},
      {"half", 0},
      {"plain", 7},
  };
  for (const auto& [key, value] : cases) {
    EXPECT_EQ(s->getInt(key), value) << key;
    EXPECT_EQ(logLinesContaining("'" + key + "'"), key == "plain" ? 0 : 1) << key;
  }
  // Four odd values make four lines in total, so neither opening nor the sound value adds one.
  EXPECT_EQ(eng::log().lines().size(), 4u);
}

TEST_F(SettingsTest, UnopenablePathIsReported) {
  // A regular file stands where the folder should be, so settings.db cannot be created below it.
  std::ofstream(dir_ / "plain").put('x');
  std::string error;
  auto s = eng::Settings::open(dir_ / "plain", error);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(error.find((dir_ / "plain" / "settings.db").string()), std::string::npos) << error;
}

TEST_F(SettingsTest, OneLockPerDataDir) {
  std::string error;
  auto first = eng::DataDirLock::acquire(dir_, error);
  ASSERT_NE(first, nullptr) << error;
  // Asked for within the same process, so the lock has to keep out a second holder there too, and
  // not just other processes.
  auto second = eng::DataDirLock::acquire(dir_, error);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.find("'" + dir_.string() + "'"), std::string::npos) << error;
  first.reset();
  // Destroying the first holder frees the folder. This new lock is a temporary and is let go at
  // the end of the statement.
  EXPECT_NE(eng::DataDirLock::acquire(dir_, error), nullptr) << error;
}

TEST_F(SettingsTest, ACopyThatFindsTheDirTakenCallsTheOneHoldingIt) {
  std::string error;
  auto first = eng::DataDirLock::acquire(dir_, error);
  ASSERT_NE(first, nullptr) << error;
  // The callback may run on the watch's own thread, so `calls` is guarded. These three are
  // declared before `watch` and thus outlive it when the test returns early.
  std::mutex m;
  std::condition_variable called;
  int calls = 0;
  auto watch = first->watchCalls(
      [&] {
        std::lock_guard<std::mutex> lock(m);
        ++calls;
        called.notify_all();
      },
      error);
  ASSERT_NE(watch, nullptr) << error;
  bool inUse = false;
  EXPECT_EQ(eng::DataDirLock::acquire(dir_, error, &inUse), nullptr);
  EXPECT_TRUE(inUse);
  ASSERT_TRUE(eng::DataDirLock::callHolder(dir_));
  {
    std::unique_lock<std::mutex> lock(m);
    // Generous: the call arrives in microseconds; only a stalled machine needs the rest.
    EXPECT_TRUE(called.wait_for(lock, std::chrono::seconds(30), [&] { return calls > 0; }));
  }
  watch.reset();  // stops its thread; nothing is called after
  // The lock is still held, so there is a holder to call, but its watch is gone and the count must
  // stay at 1.
  EXPECT_TRUE(eng::DataDirLock::callHolder(dir_));
  EXPECT_EQ(calls, 1);
  // A folder taken for another reason is not in use by a copy, and has nobody to call.
  const fs::path plain = dir_ / "plain";
  std::ofstream(plain).put('x');
  // `inUse` is still true from the earlier attempt, so acquire must write false here and not
  // merely leave it alone.
  EXPECT_EQ(eng::DataDirLock::acquire(plain, error, &inUse), nullptr);
  EXPECT_FALSE(inUse);
  EXPECT_FALSE(eng::DataDirLock::callHolder(plain));
}

TEST_F(SettingsTest, DataDirOverrideCreatesNestedDirs) {
  const fs::path want = dir_ / "a" / "b" / "c";
  std::string error;
  const auto got = eng::prepareDataDir(want.string(), error);
  ASSERT_TRUE(got.has_value()) << error;
  EXPECT_EQ(*got, want);
  EXPECT_TRUE(fs::is_directory(want));
  EXPECT_TRUE(fs::is_empty(want));  // the write probe is cleaned up
}

TEST_F(SettingsTest, DataDirUnderRegularFileFails) {
  std::ofstream(dir_ / "file").put('x');
  // Tries the file itself as the folder and then a folder below it; both must fail with one line
  // that quotes the path asked for.
  for (const fs::path& bad : {dir_ / "file", dir_ / "file" / "sub"}) {
    std::string error;
    const auto got = eng::prepareDataDir(bad.string(), error);
    EXPECT_FALSE(got.has_value()) << bad;
    EXPECT_NE(error.find("'" + bad.string() + "'"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The failed attempts must not have replaced or emptied the file standing in the way.
  EXPECT_EQ(readBytes(dir_ / "file"), "x");
}

TEST_F(SettingsTest, DataDirHonoursXdgDataHome) {
  ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
  std::string error;
  // An empty override means no folder was given, so the environment decides.
  const auto got = eng::prepareDataDir("", error);
  ASSERT_TRUE(got.has_value()) << error;
  EXPECT_EQ(*got, dir_ / "xdg" / "mimicat");
  EXPECT_TRUE(fs::is_directory(dir_ / "xdg" / "mimicat"));
}

TEST_F(SettingsTest, DataDirFallsBackToHomeWhenXdgRelative) {
  // A relative path here is to be ignored, so the result comes from HOME. Both variables are set,
  // which keeps the test out of the real home folder.
  ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
  ScopedEnv home("HOME", (dir_ / "home").c_str());
  std::string error;
  const auto got = eng::prepareDataDir("", error);
  ASSERT_TRUE(got.has_value()) << error;
  EXPECT_EQ(*got, dir_ / "home" / ".local" / "share" / "mimicat");
  EXPECT_TRUE(fs::is_directory(*got));
}

}  // namespace
