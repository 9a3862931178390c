// One copy of the game per data directory: two writing the same settings would each commit
// over the other's coins. A copy that finds the folder taken can call the one holding it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace eng {

/// Hears later copies' calls while it lives (DataDirLock::callHolder), on a thread of its own.
class DataDirCalls {
 public:
  ~DataDirCalls();
  DataDirCalls(const DataDirCalls&) = delete;
  DataDirCalls& operator=(const DataDirCalls&) = delete;

  struct Impl;
  explicit DataDirCalls(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

/// Holds an exclusive lock on `dir/mimicat.lock` for as long as it lives. The kernel drops
/// the lock with the process however it ends, so a killed game never leaves a stale one.
class DataDirLock {
 public:
  /// Takes the lock without waiting. Returns nullptr with `error` set to one readable line
  /// when another process holds it or the lock file cannot be opened; `inUse` then says
  /// whether another copy holds it.
  static std::unique_ptr<DataDirLock> acquire(const std::filesystem::path& dir, std::string& error,
                                              bool* inUse = nullptr);
  /// Calls the copy holding the lock on `dir`: its lock file's times are touched, which that
  /// copy watches for. Nobody is told anything but that the call came. False when it cannot
  /// be made (no lock file, or a system without the watch).
  static bool callHolder(const std::filesystem::path& dir);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  /// Runs `onCall` (on the watch's thread) each time a later copy calls, for as long as the
  /// watch lives; null, with the reason in `error`, where the system cannot watch the file.
  std::unique_ptr<DataDirCalls> watchCalls(std::function<void()> onCall, std::string& error) const;

 private:
  DataDirLock() = default;
  std::filesystem::path file_;
  [[maybe_unused]] int fd_ = -1;  // unused where there is no flock
};

}  // namespace eng
