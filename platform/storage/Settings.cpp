// Stored settings on SQLite: one table of (key TEXT, value INTEGER), WAL journal with
// synchronous=FULL so every committed write survives the process being killed.
//
// Every statement that touches a key is prepared once in open() and bound with
// sqlite3_bind_*; no SQL text is ever built from a key. Not thread-safe: the prepared
// statements are shared, so use one Settings from one thread.
#include "platform/storage/Settings.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"

namespace eng {
namespace {

constexpr int kBusyTimeoutMs = 2000;

// Resets a statement and drops its bindings when the scope ends, whatever path it takes.
// Because bindings are cleared before the bound std::string can go away, text is bound
// without a copy (nullptr destructor == SQLITE_STATIC, whose macro is an old-style cast).
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

// Binds `key` as text parameter `index`; returns the SQLite result code.
int bindKey(sqlite3_stmt* stmt, int index, const std::string& key) {
  if (key.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt, index, key.data(), static_cast<int>(key.size()), nullptr);
}

// The key as it may appear inside a one-line message: control characters become '?'.
std::string printable(const std::string& key) {
  std::string out = key;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

std::string errorText(sqlite3* db, int rc) {
  // sqlite3_errmsg describes the most recent failure on this connection; fall back to the
  // generic text for the code when the connection itself could not be allocated.
  return db != nullptr ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

}  // namespace

std::unique_ptr<Settings> Settings::open(const std::filesystem::path& dir, std::string& error) {
  const std::filesystem::path file = dir / "settings.db";
  // The destructor of this (still private) object cleans up whatever was set up before
  // a failure, so every early return below releases the connection and statements.
  std::unique_ptr<Settings> s(new Settings());

  auto fail = [&](int rc) -> std::unique_ptr<Settings> {
    error = "cannot open settings store '" + file.string() + "': " + errorText(s->db_, rc);
    return nullptr;
  };

  int rc = sqlite3_open_v2(file.c_str(), &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(s->db_, kBusyTimeoutMs);

  // The first statement reads the file header, so a file that is not a database fails
  // here with SQLITE_NOTADB, before anything has been written to it.
  sqlite3_stmt* mode = nullptr;
  rc = sqlite3_prepare_v2(s->db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  rc = sqlite3_step(mode);
  std::string journal;
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(mode, 0);
    if (text != nullptr) journal = reinterpret_cast<const char*>(text);
  }
  sqlite3_finalize(mode);
  if (rc != SQLITE_ROW) return fail(rc);
  if (journal != "wal") {
    // Still durable with synchronous=FULL and a rollback journal; worth knowing about.
    log().info("settings store '" + file.string() + "' uses journal mode '" + journal + "', not WAL");
  }

  rc = sqlite3_exec(s->db_,
                    "PRAGMA synchronous=FULL;"
                    "CREATE TABLE IF NOT EXISTS settings("
                    "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&s->get_, "SELECT value FROM settings WHERE key = ?1"},
      {&s->set_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)"},
      {&s->has_, "SELECT 1 FROM settings WHERE key = ?1"},
      {&s->clear_, "DELETE FROM settings"},
      {&s->all_, "SELECT key, value FROM settings ORDER BY key"},
  };
  for (const auto& [stmt, sql] : statements) {
    rc = sqlite3_prepare_v3(s->db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  return s;
}

Settings::~Settings() {
  // sqlite3_finalize(nullptr) is a harmless no-op, so a half-opened store is fine here.
  for (sqlite3_stmt* stmt : {get_, set_, has_, clear_, all_}) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

std::int32_t Settings::getInt(const std::string& key) const {
  StatementUse use(get_);
  int rc = bindKey(get_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(get_);
  if (rc == SQLITE_ROW) return sqlite3_column_int(get_, 0);
  if (rc != SQLITE_DONE) {
    log().error("cannot read setting '" + printable(key) + "': " + errorText(db_, rc));
  }
  return 0;
}

void Settings::setInt(const std::string& key, std::int32_t value) {
  // lastError() describes the most recent write: cleared here, set again if this one fails.
  lastError_.clear();
  StatementUse use(set_);
  int rc = bindKey(set_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(set_, 2, value);
  if (rc == SQLITE_OK) rc = sqlite3_step(set_);
  if (rc != SQLITE_DONE) {
    lastError_ = "cannot store setting '" + printable(key) + "': " + errorText(db_, rc);
    log().error(lastError_);
  }
}

bool Settings::hasKey(const std::string& key) const {
  StatementUse use(has_);
  int rc = bindKey(has_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(has_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    log().error("cannot look up setting '" + printable(key) + "': " + errorText(db_, rc));
  }
  return false;
}

void Settings::deleteAll() {
  lastError_.clear();
  StatementUse use(clear_);
  int rc = sqlite3_step(clear_);
  if (rc != SQLITE_DONE) {
    lastError_ = "cannot delete settings: " + errorText(db_, rc);
    log().error(lastError_);
  }
}

std::map<std::string, std::int32_t> Settings::all() const {
  std::map<std::string, std::int32_t> out;
  StatementUse use(all_);
  int rc;
  while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(all_, 0));
    const int bytes = sqlite3_column_bytes(all_, 0);
    std::string key = text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
    out.emplace(std::move(key), sqlite3_column_int(all_, 1));
  }
  if (rc != SQLITE_DONE) log().error("cannot list settings: " + errorText(db_, rc));
  return out;
}

std::optional<std::filesystem::path> prepareDataDir(const std::string& override, std::string& error) {
  namespace fs = std::filesystem;
  fs::path dir;
  if (!override.empty()) {
    dir = override;
  } else {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is invalid by the XDG base directory rules, so it is ignored.
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
      dir = fs::path(xdg) / "mimicat";
    } else if (home != nullptr && *home != '\0') {
      dir = fs::path(home) / ".local" / "share" / "mimicat";
    } else {
      error = "cannot find a data directory: neither XDG_DATA_HOME nor HOME is set";
      return std::nullopt;
    }
  }

  auto fail = [&](const std::string& reason) -> std::optional<fs::path> {
    error = "cannot use data directory '" + dir.string() + "': " + reason;
    return std::nullopt;
  };

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  // create_directories reports success when the path already exists as anything.
  if (!fs::is_directory(dir, ec)) {
    return fail(ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message());
  }

  // Writability: create, write, close and remove a probe file (access() would not catch a
  // read-only mount or a full disk the way a real write does).
  const fs::path probe = dir / ".mimicat-write-probe";
  errno = 0;
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (f == nullptr) return fail(errno != 0 ? std::strerror(errno) : "cannot create a file there");
  const bool wrote = std::fputc('x', f) != EOF;
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!closed) err = errno;
  if (!wrote || !closed) {
    fs::remove(probe, ec);
    return fail(err != 0 ? std::strerror(err) : "cannot write a file there");
  }
  if (!fs::remove(probe, ec) || ec) return fail(ec ? ec.message() : "cannot remove the write probe");
  return dir;
}

}  // namespace eng
