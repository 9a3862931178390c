// Replacing a file through a flushed temporary file and a rename.
#include "platform/core/FileWrite.h"

#include <fcntl.h>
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
}  // namespace

namespace {
/// Writes and flushes a new temporary file; on failure it is gone and `error` says why.
bool writeTemporary(const std::filesystem::path& temp, const std::filesystem::path& named, std::string_view bytes,
                    std::string& error) {
  auto fail = [&](const std::string& reason) {
    ::unlink(temp.c_str());
    error = named.string() + ": " + reason;
    return false;
  };
  // A temporary file left by a crash, or anything else in its place, goes first: the new one
  // is made afresh, never written through what was there.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = named.string() + ": " + why("cannot create the temporary file");
    return false;
  }
  if (!writeAll(fd, bytes)) {
    const std::string reason = why("cannot write");
    ::close(fd);
    return fail(reason);
  }
  if (::fsync(fd) != 0) {
    const std::string reason = why("cannot flush to the disk");
    ::close(fd);
    return fail(reason);
  }
  if (::close(fd) != 0) return fail(why("cannot close"));
  return true;
}
}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  if (!writeTemporary(temp, path, bytes, error)) return false;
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
  const std::filesystem::path temp = dir / ("." + stem + ext + ".tmp");
  const std::filesystem::path first = dir / (stem + ext);
  if (!writeTemporary(temp, first, bytes, error)) return {};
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

}  // namespace eng
