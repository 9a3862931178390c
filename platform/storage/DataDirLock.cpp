// The data-directory lock: flock where the system has it; elsewhere (the browser, where one
// page owns its storage) the lock always succeeds. Calls between copies go through the lock
// file's times, watched with inotify where there is one.
#include "platform/storage/DataDirLock.h"

#include <cerrno>
#include <cstring>
#include <thread>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#define MIMICAT_HAVE_FLOCK 1
#endif
#if defined(__linux__) && defined(MIMICAT_HAVE_FLOCK)
#include <poll.h>
#include <sys/inotify.h>
#define MIMICAT_HAVE_INOTIFY 1
#endif

namespace eng {

namespace {
constexpr const char* kLockName = "mimicat.lock";
}  // namespace

struct DataDirCalls::Impl {
#ifdef MIMICAT_HAVE_INOTIFY
  int watch = -1;
  int stop[2] = {-1, -1};  // a byte down it ends the thread
  std::function<void()> onCall;
  std::thread thread;

  void listen() {
    pollfd fds[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
    alignas(inotify_event) char buf[4096];
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      // However many touches came together, they are one call.
      bool called = false;
      while (::read(watch, buf, sizeof buf) > 0) called = true;
      if (called) onCall();
    }
  }
  ~Impl() {
    if (thread.joinable()) {
      const char byte = 0;
      while (::write(stop[1], &byte, 1) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    for (int fd : {watch, stop[0], stop[1]})
      if (fd >= 0) ::close(fd);
  }
#endif
};

DataDirCalls::DataDirCalls(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DataDirCalls::~DataDirCalls() = default;

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::filesystem::path& dir,
                                                  std::string& error, bool* inUse) {
  if (inUse) *inUse = false;
  std::unique_ptr<DataDirLock> lock(new DataDirLock());
  lock->file_ = dir / kLockName;
#ifdef MIMICAT_HAVE_FLOCK
  // The file stays after the game ends: removing it would race a copy that is just opening it.
  const std::filesystem::path& file = lock->file_;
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
      if (inUse) *inUse = true;
      error = "data directory '" + dir.string() +
              "' is in use by another copy of mimicat; quit it first or pass another --data-dir";
    } else {
      error = "cannot lock '" + file.string() + "': " + std::strerror(err);
    }
    return nullptr;
  }
#else
  (void)error;
#endif
  return lock;
}

bool DataDirLock::callHolder(const std::filesystem::path& dir) {
#ifdef MIMICAT_HAVE_INOTIFY
  const std::filesystem::path file = dir / kLockName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::futimens(fd, nullptr) == 0;
  ::close(fd);
  return ok;
#else
  (void)dir;
  return false;
#endif
}

std::unique_ptr<DataDirCalls> DataDirLock::watchCalls(std::function<void()> onCall,
                                                      std::string& error) const {
#ifdef MIMICAT_HAVE_INOTIFY
  auto impl = std::make_unique<DataDirCalls::Impl>();
  impl->onCall = std::move(onCall);
  impl->watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl->watch < 0 || ::inotify_add_watch(impl->watch, file_.c_str(), IN_ATTRIB) < 0 ||
      ::pipe2(impl->stop, O_CLOEXEC) != 0) {
    error = "cannot watch '" + file_.string() + "' for other copies: " + std::strerror(errno);
    return nullptr;
  }
  impl->thread = std::thread([p = impl.get()] { p->listen(); });
  return std::make_unique<DataDirCalls>(std::move(impl));
#else
  (void)onCall;
  error = "this system cannot watch the lock file for other copies";
  return nullptr;
#endif
}

DataDirLock::~DataDirLock() {
#ifdef MIMICAT_HAVE_FLOCK
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
#endif
}

}  // namespace eng
