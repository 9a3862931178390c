// One copy of the game per data directory: two writing the same settings would each commit
// over the other's coins.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace eng {

/// Holds an exclusive lock on `dir/mimicat.lock` for as long as it lives. The kernel drops
/// the lock with the process however it ends, so a killed game never leaves a stale one.
class DataDirLock {
 public:
  /// Takes the lock without waiting. Returns nullptr with `error` set to one readable line
  /// when another process holds it or the lock file cannot be opened.
  static std::unique_ptr<DataDirLock> acquire(const std::filesystem::path& dir, std::string& error);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

 private:
  DataDirLock() = default;
  [[maybe_unused]] int fd_ = -1;  // unused where there is no flock
};

}  // namespace eng
