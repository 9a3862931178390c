// Stored settings: a durable map from a text key to a 32-bit signed integer, on SQLite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

/// The persistent key -> int32 store. Absent keys read as 0. Every write is committed
/// before the call returns, so it survives the process being killed right after.
class Settings {
 public:
  /// Opens (creating if needed) the store file `dir/settings.db`. On failure returns
  /// nullptr and sets `error` to one readable line naming the path and the reason.
  static std::unique_ptr<Settings> open(const std::filesystem::path& dir, std::string& error);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  /// The value of `key`, 0 when absent.
  std::int32_t getInt(const std::string& key) const;
  /// Stores `value` under `key`, durably.
  void setInt(const std::string& key, std::int32_t value);
  /// Whether `key` has ever been written (since the last deleteAll).
  bool hasKey(const std::string& key) const;
  /// Removes every key.
  void deleteAll();
  /// Every key with its value, sorted by key (for the state dump).
  std::map<std::string, std::int32_t> all() const;

  /// The last error SQLite reported for a write, empty when none (writes never throw).
  const std::string& lastError() const { return lastError_; }

 private:
  Settings() = default;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* has_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  std::string lastError_;
};

/// The game's data directory: `override` when not empty, else $XDG_DATA_HOME/mimicat,
/// else $HOME/.local/share/mimicat. Creates it and checks it can be written. On failure
/// returns nullopt with `error` set to one readable line.
std::optional<std::filesystem::path> prepareDataDir(const std::string& override, std::string& error);

}  // namespace eng
