// The data-directory lock: flock where the system has it; elsewhere (the browser, where one
// page owns its storage) the lock always succeeds.
#include "platform/storage/DataDirLock.h"

#include <cerrno>
#include <cstring>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define MIMICAT_HAVE_FLOCK 1
#endif

namespace eng {

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::filesystem::path& dir,
                                                  std::string& error) {
  std::unique_ptr<DataDirLock> lock(new DataDirLock());
#ifdef MIMICAT_HAVE_FLOCK
  // The file stays after the game ends: removing it would race a copy that is just opening it.
  const std::filesystem::path file = dir / "mimicat.lock";
  lock->fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock->fd_ < 0) {
    error = "cannot open lock file '" + file.string() + "': " + std::strerror(errno);
    return nullptr;
  }
  // flock, not fcntl: an fcntl lock would vanish when any descriptor of the file in this
  // process closes.
  if (::flock(lock->fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      error = "data directory '" + dir.string() +
              "' is in use by another copy of mimicat; quit it first or pass another --data-dir";
    } else {
      error = "cannot lock '" + file.string() + "': " + std::strerror(err);
    }
    return nullptr;
  }
#else
  (void)dir;
  (void)error;
#endif
  return lock;
}

DataDirLock::~DataDirLock() {
#ifdef MIMICAT_HAVE_FLOCK
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
#endif
}

}  // namespace eng
