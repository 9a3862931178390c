// A frame's commit of the stored settings: with nothing to store (what most frames do), with one
// write (a purchase; flushed to the disk), and the try to read a file that another program holds
// locked since the game started (what every frame does until it is free).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace {

namespace fs = std::filesystem;

enum class Case { Nothing, OneWrite, LockedAtStart };

void commit(benchmark::State& state, Case c) {
  const fs::path dir = fs::temp_directory_path() / ("mimicat-settings-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string error;
  { auto seed = eng::Settings::open(dir, error); seed->setInt("money", 1000); seed->commit(); }
  sqlite3* other = nullptr;
  if (c == Case::LockedAtStart) {
    sqlite3_open((dir / "settings.db").c_str(), &other);
    sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  auto s = eng::Settings::open(dir, error);
  if (!s || s->waiting() != (c == Case::LockedAtStart)) state.SkipWithError("the store did not open as the case needs");
  int money = 0;
  for (auto _ : state) {
    if (c == Case::OneWrite) s->setInt("money", ++money);
    benchmark::DoNotOptimize(s->commit());
  }
  eng::log().clear();
  s.reset();
  if (other) {
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  fs::remove_all(dir);
}

void BM_SettingsCommitNothing(benchmark::State& s) { commit(s, Case::Nothing); }
void BM_SettingsCommitOneWrite(benchmark::State& s) { commit(s, Case::OneWrite); }
void BM_SettingsCommitLockedAtStart(benchmark::State& s) { commit(s, Case::LockedAtStart); }

}  // namespace

BENCHMARK(BM_SettingsCommitNothing);
BENCHMARK(BM_SettingsCommitOneWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsCommitLockedAtStart)->Unit(benchmark::kMicrosecond);
