// Stored settings: a durable map from a text key to a 32-bit signed integer, on SQLite.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/System.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

/// The persistent key -> int32 store. Absent keys read as 0.
///
/// Writes collect in a pending unit in memory, which every read sees at once; commit()
/// writes the whole unit in one transaction, so a kill leaves the file as it was before the
/// unit or after it, never between. A unit that cannot be written (the file is locked by
/// someone else) is kept and goes with the next commit. Destroying the store without a
/// commit drops the unit, as a kill would.
///
/// The file carries the version of its layout; an older one is brought up to date at open in
/// one transaction. Two kinds of file are played without: one locked by another program at
/// open, read at a later commit (waiting()), and one of a version this game does not know,
/// never touched (refusal()). Either way reads and writes work in memory meanwhile.
class Settings {
 public:
  /// Opens (creating if needed) the store file `dir/settings.db` and checks it. A damaged
  /// file, or one whose table has the wrong shape, is moved aside and a fresh store opened
  /// in its place; recovery() then says where the old file went. A file locked by another
  /// program, or of a later version, gives a store that plays without it (one log line). On
  /// failure returns nullptr and sets `error` to one readable line naming the path and the
  /// reason.
  static std::unique_ptr<Settings> open(const std::filesystem::path& dir, std::string& error);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  /// The value of `key` (pending writes included), 0 when absent.
  std::int32_t getInt(const std::string& key) const;
  /// Stores `value` under `key` at the next commit.
  void setInt(const std::string& key, std::int32_t value);
  /// setInt for a value asked for from outside before the game begins: it also holds over
  /// what a file read late holds.
  void preset(const std::string& key, std::int32_t value);
  /// Whether `key` has a value (since the last deleteAll).
  bool hasKey(const std::string& key) const;
  /// Removes every key, at the next commit.
  void deleteAll();
  /// Every key with its value, sorted by key (for the state dump).
  const std::map<std::string, std::int32_t>& all() const { return values_; }

  /// Writes the pending unit in one transaction without waiting for a lock. Returns true when
  /// nothing is left pending. On failure the unit is kept, lastError() says why and the log
  /// gets one line per stall (not one per try). Free when nothing is pending, except while
  /// waiting(): then each commit tries to read the file first, and once it can, what the file
  /// holds replaces what this run wrote without it (presets excepted), and takeReread() says so.
  /// A refused store keeps nothing and succeeds.
  bool commit();
  /// commit(), retried until it succeeds or `limit` has passed (for start and exit, never a frame).
  bool commitWithin(std::chrono::milliseconds limit);
  /// Whether writes are waiting for a commit.
  bool pending() const { return cleared_ || !pendingValues_.empty(); }
  /// The pending unit as one line ("everything deleted, money=70, food4=1"), for messages.
  std::string pendingSummary() const;

  /// Why the last commit failed, empty after a successful one (writes never throw).
  const std::string& lastError() const { return lastError_; }
  /// Empty, or one line saying that a damaged store was moved aside at open and to where.
  const std::string& recovery() const { return recovery_; }
  /// The file was locked at open and has not been read yet.
  bool waiting() const { return mode_ == Mode::Waiting; }
  /// True once after a commit has read a file that was locked at open: what the game holds
  /// in memory from before is stale.
  bool takeReread();
  /// Empty, or the one line saying why the file is left alone and nothing is stored.
  const std::string& refusal() const { return refusal_; }

 private:
  enum class Verdict { Ok, Damaged, Failed, Busy, Newer };
  enum class Mode { Stored, Waiting, Refused };

  Settings() = default;
  /// Opens the file, moving a damaged one aside; Busy and Newer leave the store without one.
  Verdict attach(int busyTimeoutMs, std::string& error);
  Verdict openFile(int busyTimeoutMs, std::string& why);
  Verdict failure(int rc, std::string& why) const;
  Verdict checkShape(std::string& why);
  Verdict load(std::map<std::string, std::int32_t>& values, std::string& why);
  /// A waiting store's try to read its file.
  bool readLate();
  int writeUnit(std::string& why);
  void closeDb();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  std::filesystem::path file_;
  // What reads see: the committed values with the pending unit applied.
  std::map<std::string, std::int32_t> values_;
  // The pending unit: delete everything first (cleared_), then store these.
  std::map<std::string, std::int32_t> pendingValues_;
  bool cleared_ = false;
  std::map<std::string, std::int32_t> presets_;
  Mode mode_ = Mode::Stored;
  bool reread_ = false;
  int failedTries_ = 0;
  std::string lastError_;
  std::string recovery_;
  std::string refusal_;
};

/// The game's data directory: `override` when not empty, else $XDG_DATA_HOME/mimicat,
/// else $HOME/.local/share/mimicat. Creates it and checks it can be written. On failure
/// returns nullopt with `error` set to one readable line.
std::optional<std::filesystem::path> prepareDataDir(const std::string& override,
                                                    std::string& error);

/// Commits the engine's stored settings once every frame, after the frame and any scene load
/// it asked for: the frame's writes, the new scene's included, reach the disk as one unit, and
/// a locked file keeps them for a later frame.
class SettingsCommitSystem : public System {
 public:
  void frameDone(Engine& e) override;
};

}  // namespace eng
