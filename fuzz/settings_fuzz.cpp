// Fuzz target: any bytes as the settings file open, read, take a unit of writes and close with
// nothing silently wrong: a file the store rejects is moved aside byte for byte and a fresh
// store opens, one of a version it does not know stays byte for byte as it was, and after a
// reopen the store reads what was committed, or what was there before a commit that failed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace fs = std::filesystem;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings fuzz: %s\n", what);
  std::abort();
}

// One folder per process, emptied before each input and removed at exit.
const fs::path& workDir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "mimicat-settings-fuzz-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "cannot make a work folder");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(workDir(), ec);
    });
    return fs::path(pattern);
  }();
  return dir;
}

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& dir = workDir();
  eng::log().clear();  // the store's lines would otherwise pile up over millions of inputs
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(dir / "settings.db", std::ios::binary) << bytes;

  std::map<std::string, std::int32_t> expect;
  {
    std::string error;
    auto s = eng::Settings::open(dir, error);
    if (s == nullptr) {
      check(!error.empty() && error.find('\n') == std::string::npos,
            "a failed open without one error line");
      return 0;
    }
    check(!s->waiting(), "a file nobody else holds is taken for a locked one");
    if (!s->refusal().empty()) {
      check(s->all().empty() && s->recovery().empty(), "a refused store that read or moved the file");
      s->setInt("money", 70);
      check(s->commit() && !s->pending(), "a refused store that keeps or fails its writes");
      s.reset();
      check(readBytes(dir / "settings.db") == bytes, "a refused store's file was changed");
      std::string again;
      s = eng::Settings::open(dir, again);
      check(s != nullptr && !s->refusal().empty(), "a refused store is not refused again");
      return 0;
    }
    if (!s->recovery().empty()) {
      const std::string& note = s->recovery();
      const auto at = note.find("moved it to '");
      check(at != std::string::npos, "a recovery that does not say where the file went");
      const std::string aside = note.substr(at + 13, note.find('\'', at + 13) - at - 13);
      check(readBytes(aside) == bytes, "the moved-aside file differs from the damaged one");
      check(s->all().empty(), "a fresh store that is not empty");
    }
    const std::map<std::string, std::int32_t> before = s->all();
    for (const auto& [key, value] : before)
      check(s->hasKey(key) && s->getInt(key) == value, "reads disagree");

    // A unit like a frame's: a purchase, and for some inputs a wipe first.
    expect = before;
    if (size % 3 == 0) {
      s->deleteAll();
      expect.clear();
    }
    s->setInt("money", 70);
    s->setInt("food4", size % 2 == 0 ? 1 : -1);
    expect["money"] = 70;
    expect["food4"] = size % 2 == 0 ? 1 : -1;
    check(s->all() == expect, "pending writes do not read back");
    if (!s->commit()) {
      check(!s->lastError().empty() && s->pending(),
            "a failed commit that dropped its unit or its reason");
      expect = before;  // all or nothing: the file keeps what it had
    }
  }
  std::string error;
  auto s = eng::Settings::open(dir, error);
  check(s != nullptr, "a store that opened once does not open again");
  check(s->recovery().empty(), "a store this game wrote is found damaged");
  check(s->all() == expect, "the reopened store does not read what was committed");
  return 0;
}
