// Stored settings on SQLite: one table of (key TEXT, value INTEGER), WAL journal with
// synchronous=FULL so every committed unit survives the process being killed.
//
// The whole table is read once at open; afterwards reads come from memory and only commit()
// touches the file. Every statement that touches a key is prepared once and bound with
// sqlite3_bind_*; no SQL text is ever built from a key. Not thread-safe: use one Settings
// from one thread.
#include "platform/storage/Settings.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/Durable.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {
namespace {

// The first open may wait a moment for another reader to finish recovering the journal; the
// tries after it and every commit never wait, so a locked file cannot stall a frame.
constexpr int kOpenBusyTimeoutMs = 200;
constexpr auto kCommitRetryPause = std::chrono::milliseconds(50);

// The store's layout, kept in the file's user_version. 0 is the unversioned store of earlier
// releases (the same table); a file at a higher version than this comes from a later release.
constexpr int kSchemaVersion = 1;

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

// Text of a result column, empty for NULL.
std::string columnText(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  const int bytes = sqlite3_column_bytes(stmt, col);
  return text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

bool sameWord(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Runs `sql`, handing each row to `row` until it returns false; returns SQLITE_DONE on
// success, else the failing code (the connection's error message is still set).
template <class Row>
int eachRow(sqlite3* db, const char* sql, Row&& row) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!row(stmt)) {
      rc = SQLITE_DONE;
      break;
    }
  }
  if (rc != SQLITE_DONE) {
    sqlite3_finalize(stmt);  // keeps the step's error message on the connection
    return rc;
  }
  sqlite3_finalize(stmt);
  return SQLITE_DONE;
}

// A file is damaged only by SQLite's own verdict; a lock, a full disk or a permission is a
// failure to report, never a reason to move the player's file away. SQLITE_ERROR from our
// fixed statements means a schema this game cannot use.
bool isDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR;
}

// Another connection holds a lock that keeps this one out for now.
bool isBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A unit of writes as one line ("every setting deleted, money=70, food4=1").
std::string unitSummary(bool cleared, const std::map<std::string, std::int32_t>& values) {
  std::string out = cleared ? "every setting deleted" : "";
  for (const auto& [key, value] : values) {
    if (!out.empty()) out += ", ";
    out += printable(key) + "=" + std::to_string(value);
  }
  return out;
}

// The file suffixes SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"", "-wal", "-shm", "-journal"};

// Moves `file` and its companions to `<file>.damaged-<UTC time>[-N]`, a name none of them
// has yet, so nothing is ever overwritten. Returns the new name of `file`, or nullopt with
// `error` set when it cannot.
std::optional<std::string> moveAside(const std::filesystem::path& file, std::string& error) {
  namespace fs = std::filesystem;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char stamp[32] = "unknown-time";
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = file.string() + ".damaged-" + stamp;
  std::string moved;
  for (int n = 1; n <= 1000 && moved.empty(); ++n) {
    const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = false;
    for (const char* suffix : kCompanions) {
      std::error_code ec;
      const auto st = fs::symlink_status(candidate + suffix, ec);
      if (fs::exists(st) || (ec && ec != std::errc::no_such_file_or_directory)) taken = true;
    }
    if (!taken) moved = candidate;
  }
  if (moved.empty()) {
    error = "no free name beside '" + base + "'";
    return std::nullopt;
  }
  for (const char* suffix : kCompanions) {
    const std::string from = file.string() + suffix;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    const std::string to = moved + suffix;
    fs::rename(from, to, ec);
    if (ec) {
      error = "cannot move '" + from + "' to '" + to + "': ";
      error += ec.message();
      return std::nullopt;
    }
  }
  return moved;
}

}  // namespace

std::unique_ptr<Settings> Settings::open(const std::filesystem::path& dir, std::string& error) {
  // The destructor of this (still private) object cleans up whatever was set up before
  // a failure, so every early return below releases the connection and statements.
  std::unique_ptr<Settings> s(new Settings());
  s->file_ = dir / "settings.db";
  std::string why;
  switch (s->attach(kOpenBusyTimeoutMs, why)) {
    case Verdict::Ok:
    case Verdict::Newer:
      return s;
    case Verdict::Busy:
      // Played on like a commit that cannot get its lock: the file is read at a later try.
      s->mode_ = Mode::Waiting;
      s->failedTries_ = 1;
      s->lastError_ = "cannot read settings store '" + s->file_.string() + "': " + why;
      log().error("settings store '" + s->file_.string() + "' is locked by another program (" + why +
                  "); playing on without it and trying again every frame");
      return s;
    case Verdict::Damaged:
    case Verdict::Failed:
      break;
  }
  error = why;
  return nullptr;
}

Settings::Verdict Settings::attach(int busyTimeoutMs, std::string& error) {
  std::string why;
  Verdict verdict = openFile(busyTimeoutMs, why);
  if (verdict == Verdict::Damaged) {
    closeDb();
    std::string moveError;
    const std::optional<std::string> moved = moveAside(file_, moveError);
    if (!moved) {
      error = "settings store '" + file_.string() + "' is damaged (" + why + ") and cannot be moved aside: " + moveError;
      return Verdict::Failed;
    }
    recovery_ = "settings store '" + file_.string() + "' was damaged (" + why + "); moved it to '" + *moved +
                "' and started with fresh settings";
    log().error(recovery_);
    verdict = openFile(busyTimeoutMs, why);
  }
  switch (verdict) {
    case Verdict::Ok:
      return verdict;
    case Verdict::Newer:
      closeDb();
      mode_ = Mode::Refused;
      refusal_ = "settings store '" + file_.string() + "' " + why +
                 ": playing without storing anything, and the file stays as it is";
      log().error(refusal_);
      return verdict;
    case Verdict::Busy:
      closeDb();
      error = why;
      return verdict;
    case Verdict::Damaged:
    case Verdict::Failed:
      break;
  }
  closeDb();
  error = "cannot open settings store '" + file_.string() + "': " + why;
  return Verdict::Failed;
}

Settings::Verdict Settings::openFile(int busyTimeoutMs, std::string& why) {
  auto verdict = [&](int rc) { return failure(rc, why); };

  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    why = errorText(db_, rc);
    return Verdict::Failed;
  }
  // Until the file is known to be sound nothing is written into it, not even the
  // checkpoint SQLite makes when the connection closes.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  sqlite3_busy_timeout(db_, busyTimeoutMs);

  // The version comes first, from the header alone: a later release's store may hold what
  // this one cannot even parse, and that is no damage.
  long long version = 0;
  rc = eachRow(db_, "PRAGMA user_version", [&](sqlite3_stmt* st) {
    version = sqlite3_column_int64(st, 0);
    return false;
  });
  if (rc != SQLITE_DONE) return verdict(rc);
  if (version < 0 || version > kSchemaVersion) {
    why = "is of version " + std::to_string(version) + (version > 0 ? ", newer than" : ", unknown to") +
          " this game (it knows " + std::to_string(kSchemaVersion) + " and earlier)";
    return Verdict::Newer;
  }

  // The first read of the pages fails here with SQLITE_NOTADB for a file that is not a
  // database; damaged pages show up as a result other than "ok". The full check, not the
  // quick one: the file is small, and an index that disagrees with its table would turn
  // each later write of a key into a second row.
  std::string check;
  rc = eachRow(db_, "PRAGMA integrity_check", [&](sqlite3_stmt* st) {
    check = columnText(st, 0);
    return false;  // the first line is enough to name the damage
  });
  if (rc != SQLITE_DONE) return verdict(rc);
  if (check != "ok") {
    for (char& c : check)
      if (c == '\n') c = ' ';
    why = "integrity check: " + printable(check);
    return Verdict::Damaged;
  }

  bool exists = false;
  if (const Verdict v = checkShape(why); v != Verdict::Ok) return v;
  rc = eachRow(
      db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings' COLLATE NOCASE",
      [&](sqlite3_stmt*) {
        exists = true;
        return false;
      });
  if (rc != SQLITE_DONE) return verdict(rc);
  std::map<std::string, std::int32_t> values;
  if (exists) {
    if (const Verdict v = load(values, why); v != Verdict::Ok) return v;
  }

  // Only now, with the file found sound, is anything written to it.
  std::string journal;
  rc = eachRow(db_, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* st) {
    journal = columnText(st, 0);
    return false;
  });
  if (rc != SQLITE_DONE) return verdict(rc);
  if (journal != "wal") {
    // Still durable with synchronous=FULL and a rollback journal; worth knowing about.
    log().info("settings store '" + file_.string() + "' uses journal mode '" + journal + "', not WAL");
  }
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return verdict(rc);
  // An older store becomes this version whole or not at all: the table and the version
  // number change in one transaction.
  const std::string schema =
      "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";
  const std::string upgrade = version < kSchemaVersion ? "BEGIN IMMEDIATE;" + schema + ";PRAGMA user_version=" +
                                                             std::to_string(kSchemaVersion) + ";COMMIT"
                                                       : schema;
  rc = sqlite3_exec(db_, upgrade.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const Verdict v = verdict(rc);
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return v;
  }

  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&set_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)"},
      {&clear_, "DELETE FROM settings"},
  };
  for (const auto& [stmt, sql] : statements) {
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) return verdict(rc);
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
  sqlite3_busy_timeout(db_, 0);
  values_ = std::move(values);
  return Verdict::Ok;
}

Settings::Verdict Settings::failure(int rc, std::string& why) const {
  why = errorText(db_, rc);
  return isBusy(rc) ? Verdict::Busy : isDamage(rc) ? Verdict::Damaged : Verdict::Failed;
}

Settings::Verdict Settings::checkShape(std::string& why) {
  // Whatever is called "settings" must be a plain table without triggers, with exactly a
  // unique text key and an integer value: without the key's uniqueness every write would add
  // a row, and a trigger could change what a write stores.
  std::string wrong;
  int rc = eachRow(db_,
                   "SELECT type, name, sql FROM sqlite_master "
                   "WHERE name = 'settings' COLLATE NOCASE OR tbl_name = 'settings' COLLATE NOCASE",
                   [&](sqlite3_stmt* st) {
                     const std::string type = columnText(st, 0);
                     const std::string sql = columnText(st, 2);
                     if (type == "trigger") {
                       wrong = "a trigger on the settings table";
                     } else if (sameWord(columnText(st, 1), "settings") &&
                                (type != "table" || !sameWord(sql.substr(0, 12), "CREATE TABLE"))) {
                       wrong = "'settings' is not a plain table";
                     }
                     return wrong.empty();
                   });
  if (rc != SQLITE_DONE) return failure(rc, why);
  int columns = 0;
  bool key = false, value = false;
  if (wrong.empty()) {
    rc = eachRow(db_, "PRAGMA table_info(settings)", [&](sqlite3_stmt* st) {
      ++columns;
      const std::string name = columnText(st, 1);
      const std::string type = columnText(st, 2);
      const int pk = sqlite3_column_int(st, 5);
      if (sameWord(name, "key") && sameWord(type, "TEXT") && pk == 1) key = true;
      if (sameWord(name, "value") && sameWord(type, "INTEGER") && pk == 0) value = true;
      return true;
    });
    if (rc != SQLITE_DONE) return failure(rc, why);
    if (columns != 0 && (columns != 2 || !key || !value))
      wrong = "the settings table is not (key TEXT PRIMARY KEY, value INTEGER)";
  }
  if (wrong.empty() && columns != 0) {
    // Keys compare byte for byte: under another collation "Money" would replace "money".
    int binary = 0, other = 0;
    rc = eachRow(db_,
                 "SELECT x.name, x.coll FROM pragma_index_list('settings') AS l, "
                 "pragma_index_xinfo(l.name) AS x WHERE l.origin = 'pk' AND x.key = 1",
                 [&](sqlite3_stmt* st) {
                   (sameWord(columnText(st, 0), "key") && sameWord(columnText(st, 1), "BINARY")
                        ? binary
                        : other)++;
                   return true;
                 });
    if (rc != SQLITE_DONE) return failure(rc, why);
    if (binary != 1 || other != 0) wrong = "the settings key does not compare byte for byte";
  }
  if (wrong.empty()) return Verdict::Ok;
  why = "wrong table shape: " + wrong;
  return Verdict::Damaged;
}

Settings::Verdict Settings::load(std::map<std::string, std::int32_t>& values, std::string& why) {
  std::string duplicate;
  long long keyless = 0;
  const int rc = eachRow(db_, "SELECT key, value FROM settings", [&](sqlite3_stmt* st) {
    // Keys the game writes are text; any other row cannot be one of its keys.
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
      ++keyless;
      return true;
    }
    std::string key = columnText(st, 0);
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    std::int32_t value = 0;
    if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
      const sqlite3_int64 raw = sqlite3_column_int64(st, 1);
      value = static_cast<std::int32_t>(raw < lo ? lo : raw > hi ? hi : raw);
      if (raw != value) {
        log().error("setting '" + printable(key) + "' holds " + std::to_string(raw) +
                    ", outside the 32-bit range; it reads as " + std::to_string(value));
      }
    } else {
      log().error("setting '" + printable(key) + "' holds no integer; it reads as 0");
    }
    // The key is unique by the table's shape, so a second row means a damaged index.
    if (!values.emplace(std::move(key), value).second) {
      duplicate = columnText(st, 0);
      return false;
    }
    return true;
  });
  if (rc != SQLITE_DONE) return failure(rc, why);
  if (!duplicate.empty()) {
    why = "setting '" + printable(duplicate) + "' is stored twice";
    return Verdict::Damaged;
  }
  if (keyless > 0)
    log().error(std::to_string(keyless) + " stored settings without a text key are ignored");
  return Verdict::Ok;
}

void Settings::closeDb() {
  // sqlite3_finalize(nullptr) is a harmless no-op, so a half-opened store is fine here.
  for (sqlite3_stmt** stmt : {&set_, &clear_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

Settings::~Settings() { closeDb(); }

std::int32_t Settings::getInt(const std::string& key) const {
  const auto it = values_.find(key);
  return it != values_.end() ? it->second : 0;
}

void Settings::setInt(const std::string& key, std::int32_t value) {
  values_[key] = value;
  pendingValues_[key] = value;
}

void Settings::preset(const std::string& key, std::int32_t value) {
  setInt(key, value);
  presets_[key] = value;
}

bool Settings::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void Settings::deleteAll() {
  values_.clear();
  pendingValues_.clear();
  cleared_ = true;
}

int Settings::writeUnit(std::string& why) {
  auto failed = [&](int rc) {
    why = errorText(db_, rc);
    // A failed statement may have ended the transaction already; otherwise end it here.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  };
  // IMMEDIATE takes the write lock up front, so a lock held elsewhere answers SQLITE_BUSY
  // here, before anything is written.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  if (cleared_) {
    StatementUse use(clear_);
    rc = sqlite3_step(clear_);
    if (rc != SQLITE_DONE) return failed(rc);
  }
  for (const auto& [key, value] : pendingValues_) {
    StatementUse use(set_);
    rc = bindKey(set_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(set_, 2, value);
    if (rc == SQLITE_OK) rc = sqlite3_step(set_);
    if (rc != SQLITE_DONE) return failed(rc);
  }
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  return SQLITE_OK;
}

bool Settings::readLate() {
  std::string why;
  const Verdict verdict = attach(0, why);
  if (verdict == Verdict::Busy || verdict == Verdict::Failed) {
    lastError_ = "cannot read settings store '" + file_.string() + "': " + why;
    ++failedTries_;
    return false;
  }
  // What the run did without the file started from nothing, not from what the file holds:
  // written over it, it would undo the player's progress. Only the presets go on top.
  std::map<std::string, std::int32_t> lost;
  for (const auto& [key, value] : pendingValues_) {
    const auto preset = presets_.find(key);
    if (preset == presets_.end() || preset->second != value) lost.emplace(key, value);
  }
  const std::string dropped = unitSummary(cleared_, lost);
  if (verdict == Verdict::Newer) values_.clear();
  for (const auto& [key, value] : presets_) values_[key] = value;
  pendingValues_ = presets_;
  cleared_ = false;
  log().info("settings store '" + file_.string() + "' read after " + std::to_string(failedTries_) +
             " tries; the game goes on with what it holds" + (dropped.empty() ? "" : ", dropping " + dropped));
  if (mode_ == Mode::Waiting) mode_ = Mode::Stored;
  failedTries_ = 0;
  lastError_.clear();
  reread_ = true;
  return true;
}

bool Settings::takeReread() {
  const bool was = reread_;
  reread_ = false;
  return was;
}

bool Settings::commit() {
  if (mode_ == Mode::Waiting && !readLate()) return false;
  if (mode_ == Mode::Refused) {
    // Nothing of this run is stored, by choice: that is no failure.
    pendingValues_.clear();
    cleared_ = false;
    return true;
  }
  if (!pending()) return true;
  std::string why;
  if (writeUnit(why) == SQLITE_OK) {
    if (failedTries_ > 0) {
      log().info("settings stored after " + std::to_string(failedTries_) + " failed tries");
    }
    failedTries_ = 0;
    lastError_.clear();
    pendingValues_.clear();
    cleared_ = false;
    persistWrites();
    return true;
  }
  lastError_ = "cannot store settings in '" + file_.string() + "': " + why;
  // One line per stall: the game tries again every frame until the file can be written.
  if (failedTries_++ == 0) log().error(lastError_ + "; keeping the changes and trying again");
  return false;
}

bool Settings::commitWithin(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!commit()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kCommitRetryPause);
  }
  return true;
}

std::string Settings::pendingSummary() const { return unitSummary(cleared_, pendingValues_); }

std::optional<std::filesystem::path> prepareDataDir(const std::string& override,
                                                    std::string& error) {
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
  if (!fs::remove(probe, ec) || ec)
    return fail(ec ? ec.message() : "cannot remove the write probe");
  return dir;
}

void SettingsCommitSystem::frameDone(Engine& e) {
  if (Settings* s = e.settings()) s->commit();
}

}  // namespace eng
