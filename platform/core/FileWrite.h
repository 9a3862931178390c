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

}  // namespace eng
