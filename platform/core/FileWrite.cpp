// Replacing a file through a flushed temporary file and a rename.
#include "platform/core/FileWrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Durable.h"

namespace eng {

namespace {
std::string why(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// Makes a rename in `dir` last across a power cut. Where folders cannot be flushed the rename
/// still stands; only its durability is left to the system.
void flushFolder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

/// A flushed temporary file, held open under an exclusive lock until it is in place, so a
/// cleaner of leftovers can tell it from one that a killed writer left behind.
class Temporary {
 public:
  Temporary() = default;
  ~Temporary() { release(); }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  /// Writes and flushes a new temporary file; on failure it is gone and `error` says why.
  bool write(const std::filesystem::path& temp, const std::filesystem::path& named, std::string_view bytes,
             std::string& error) {
    auto fail = [&](const std::string& reason) {
      ::unlink(temp.c_str());
      release();
      error = named.string() + ": " + reason;
      return false;
    };
    // A temporary file left by a crash, or anything else in its place, goes first: the new one
    // is made afresh, never written through what was there.
    ::unlink(temp.c_str());
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error = named.string() + ": " + why("cannot create the temporary file");
      return false;
    }
    // Marks the file as being written: a cleaner of leftovers passes over a locked one.
    ::flock(fd_, LOCK_EX);
    if (!writeAll(fd_, bytes)) return fail(why("cannot write"));
    if (::fsync(fd_) != 0) return fail(why("cannot flush to the disk"));
    return true;
  }
  /// Closes the file, ending the lock; false with `error` set when the close fails.
  bool close(const std::filesystem::path& named, std::string& error) {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) {
      error = named.string() + ": " + why("cannot close");
      return false;
    }
    return true;
  }

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

/// The name writeNewFile gives its temporary file.
std::string temporaryName(const std::string& stem, const std::string& ext) { return "." + stem + ext + ".tmp"; }
}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  Temporary file;
  if (!file.write(temp, path, bytes, error)) return false;
  if (!file.close(path, error)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = path.string() + ": " + why("cannot replace the file");
    ::unlink(temp.c_str());
    return false;
  }
  flushFolder(path.parent_path());
  persistWrites();
  return true;
}

std::filesystem::path writeNewFile(const std::filesystem::path& dir, const std::string& stem, const std::string& ext,
                                   std::string_view bytes, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir.string() + ": cannot make the folder: " + ec.message();
    return {};
  }
  const std::filesystem::path temp = dir / temporaryName(stem, ext);
  const std::filesystem::path first = dir / (stem + ext);
  // Held under its lock until it is linked into place and unlinked.
  Temporary file;
  if (!file.write(temp, first, bytes, error)) return {};
  // A hard link fails on a name that is taken, so two savers never overwrite each other.
  constexpr int kTries = 1000;
  for (int n = 1; n <= kTries; ++n) {
    const std::filesystem::path path = n == 1 ? first : dir / (stem + "-" + std::to_string(n) + ext);
    if (::link(temp.c_str(), path.c_str()) == 0) {
      ::unlink(temp.c_str());
      flushFolder(dir);
      persistWrites();
      return path;
    }
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS) {
      // A file system without hard links: a rename to a name seen free.
      if (std::filesystem::exists(path, ec)) continue;
      if (::rename(temp.c_str(), path.c_str()) == 0) {
        flushFolder(dir);
        persistWrites();
        return path;
      }
    }
    error = path.string() + ": " + why("cannot put the file in place");
    ::unlink(temp.c_str());
    return {};
  }
  ::unlink(temp.c_str());
  error = first.string() + ": every name up to -" + std::to_string(kTries) + " is taken";
  return {};
}

int removeLeftoverTemporaries(const std::filesystem::path& dir, const std::string& stemPrefix, const std::string& ext) {
  // temporaryName(stem, ext) for any stem with the prefix.
  const std::string head = "." + stemPrefix, tail = ext + ".tmp";
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  int removed = 0;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer holds its temporary file locked until it is in place; only an unlocked one is
    // left over, and only if the name still leads to the file that was looked at.
    struct stat held{}, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(it->path().c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
        ::unlink(it->path().c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace eng
