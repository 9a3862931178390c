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

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  auto fail = [&](const std::string& reason) {
    ::unlink(temp.c_str());
    error = path.string() + ": " + reason;
    return false;
  };
  // A temporary file left by a crash, or anything else in its place, goes first: the new one
  // is made afresh, never written through what was there.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path.string() + ": " + why("cannot create the temporary file");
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
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(why("cannot replace the file"));
  flushFolder(path.parent_path());
  persistWrites();
  return true;
}

}  // namespace eng
