// Writing a small file so that a crash or a full disk leaves the old file or the new one,
// never a part of either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

/// Writes `bytes` to "PATH.tmp" in the same folder, flushes it to the disk, and renames it over
/// `path`. On failure the file at `path` is as it was, the temporary file is gone, and `error`
/// is "PATH: why".
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

/// Writes `bytes` as a new file in `dir` called STEM + EXT, or STEM-2 + EXT, STEM-3 + EXT, ...
/// when that name is taken: never over a file that exists, never half a file (a flushed
/// temporary file linked into place). The folder is made when missing. Returns the new file's
/// path, or an empty path with "PATH: why" in `error`.
std::filesystem::path writeNewFile(const std::filesystem::path& dir, const std::string& stem, const std::string& ext,
                                   std::string_view bytes, std::string& error);

/// Removes the temporary files that writeNewFile left in `dir` for stems starting with
/// `stemPrefix` and `ext` when a crash or a kill stopped it, passing over those still being
/// written. Returns how many went; a folder that cannot be read counts none.
int removeLeftoverTemporaries(const std::filesystem::path& dir, const std::string& stemPrefix, const std::string& ext);

}  // namespace eng
