// Stored settings: values, durability across reopen and process kill, damaged files,
// write failures, and the data-directory choice.
#include "platform/storage/Settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, removed afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("mimicat-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
            info->name());
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ASSERT_TRUE(fs::create_directories(dir_, ec)) << ec.message();
    eng::log().clear();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::unique_ptr<eng::Settings> openStore() {
    std::string error;
    auto s = eng::Settings::open(dir_, error);
    EXPECT_NE(s, nullptr) << error;
    return s;
  }

  fs::path dir_;
};

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets or unsets an environment variable for one scope, restoring the old value after.
class ScopedEnv {
 public:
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
  std::optional<std::string> old_;
};

const std::string kNastyKey = std::string("k'; DROP TABLE settings; --\"?1 %s \\ \xc3\xa9") + '\0' + "tail";

TEST_F(SettingsTest, AbsentKeyReadsZero) {
  auto s = openStore();
  ASSERT_NE(s, nullptr);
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

TEST_F(SettingsTest, WriteSurvivesProcessKill) {
  const pid_t pid = ::fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // Child: no gtest assertions, no destructors, no atexit: write and die at once.
    std::string error;
    auto s = eng::Settings::open(dir_, error);
    if (s == nullptr) ::_exit(2);
    s->setInt("hunger", 55);
    if (!s->lastError().empty()) ::_exit(3);
    std::raise(SIGKILL);
    ::_exit(4);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "child did not die by SIGKILL; exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

  auto s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->hasKey("hunger"));
  EXPECT_EQ(s->getInt("hunger"), 55);
}

TEST_F(SettingsTest, DeleteAllRemovesEveryKeyAndStaysWritable) {
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  s->setInt("a", 1);
  s->setInt("b", 2);
  s->deleteAll();
  EXPECT_TRUE(s->lastError().empty()) << s->lastError();
  EXPECT_FALSE(s->hasKey("a"));
  EXPECT_FALSE(s->hasKey("b"));
  EXPECT_EQ(s->getInt("a"), 0);
  EXPECT_TRUE(s->all().empty());

  s->setInt("c", 3);
  EXPECT_EQ(s->getInt("c"), 3);
  s.reset();
  s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->all(), (std::map<std::string, std::int32_t>{{"c", 3}}));
}

TEST_F(SettingsTest, DamagedFileIsReportedAndLeftAlone) {
  const fs::path file = dir_ / "settings.db";
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 251));
  {
    std::ofstream out(file, std::ios::binary);
    out << garbage;
  }
  std::string error;
  auto s = eng::Settings::open(dir_, error);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(readBytes(file), garbage);
  EXPECT_FALSE(fs::exists(dir_ / "settings.db-wal"));
}

TEST_F(SettingsTest, UnopenablePathIsReported) {
  std::ofstream(dir_ / "plain").put('x');
  std::string error;
  auto s = eng::Settings::open(dir_ / "plain", error);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(error.find((dir_ / "plain" / "settings.db").string()), std::string::npos) << error;
}

TEST_F(SettingsTest, FailedWriteSetsLastErrorAndLogs) {
  auto s = openStore();
  ASSERT_NE(s, nullptr);
  s->setInt("before", 1);

  // Another connection holds the write lock past the busy timeout, so the write fails.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "settings.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  s->setInt("blocked", 5);
  const std::string error = s->lastError();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_TRUE(eng::log().contains(error)) << error;
  EXPECT_FALSE(s->hasKey("blocked"));

  s->setInt("after", 2);  // the store recovers once the lock is gone
  EXPECT_TRUE(s->lastError().empty()) << s->lastError();
  EXPECT_EQ(s->getInt("after"), 2);
  EXPECT_EQ(s->getInt("before"), 1);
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
  for (const fs::path& bad : {dir_ / "file", dir_ / "file" / "sub"}) {
    std::string error;
    const auto got = eng::prepareDataDir(bad.string(), error);
    EXPECT_FALSE(got.has_value()) << bad;
    EXPECT_NE(error.find("'" + bad.string() + "'"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_EQ(readBytes(dir_ / "file"), "x");
}

TEST_F(SettingsTest, DataDirHonoursXdgDataHome) {
  ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
  std::string error;
  const auto got = eng::prepareDataDir("", error);
  ASSERT_TRUE(got.has_value()) << error;
  EXPECT_EQ(*got, dir_ / "xdg" / "mimicat");
  EXPECT_TRUE(fs::is_directory(dir_ / "xdg" / "mimicat"));
}

TEST_F(SettingsTest, DataDirFallsBackToHomeWhenXdgRelative) {
  ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
  ScopedEnv home("HOME", (dir_ / "home").c_str());
  std::string error;
  const auto got = eng::prepareDataDir("", error);
  ASSERT_TRUE(got.has_value()) << error;
  EXPECT_EQ(*got, dir_ / "home" / ".local" / "share" / "mimicat");
  EXPECT_TRUE(fs::is_directory(*got));
}

}  // namespace
