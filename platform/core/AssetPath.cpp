// The one place asset names become paths.
#include "platform/core/AssetPath.h"

#include <map>

#include "platform/core/Engine.h"

namespace eng {

namespace {
/// True when `p`, already normal, is inside (or is) the folder it is relative to.
bool staysInside(const std::filesystem::path& relative) {
  return !relative.empty() && *relative.begin() != "..";
}
}  // namespace

std::string assetNameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.find('\0') != std::string::npos) return "holds a NUL byte";
  const std::filesystem::path p(name);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return "is an absolute path";
  const std::filesystem::path normal = p.lexically_normal();
  if (!staysInside(normal)) return "leads out of its folder";
  if (normal == ".") return "names the folder itself";
  return {};
}

/// The folder with its links followed, worked out once for each folder: the game's own folders
/// are looked up for every asset a scene names, and each lookup walks the whole path.
std::filesystem::path realFolderOf(const std::filesystem::path& folder, std::error_code& ec) {
  static std::map<std::filesystem::path, std::filesystem::path> known;
  if (auto it = known.find(folder); it != known.end()) return it->second;
  auto real = std::filesystem::weakly_canonical(folder, ec);
  if (!ec) known.emplace(folder, real);
  return real;
}

/// `realFolder / relative` with its links followed as far as the files exist, as
/// weakly_canonical would give it, looking only at the part below the folder.
std::filesystem::path realPathBelow(const std::filesystem::path& realFolder, const std::filesystem::path& relative,
                                    std::error_code& ec) {
  std::filesystem::path real = realFolder;
  for (auto it = relative.begin(); it != relative.end(); ++it) {
    const std::filesystem::path next = real / *it;
    const auto status = std::filesystem::symlink_status(next, ec);
    if (ec || !std::filesystem::exists(status)) {
      // Missing from here on: the rest stands as it is written.
      ec.clear();
      for (; it != relative.end(); ++it) real /= *it;
      return real.lexically_normal();
    }
    real = std::filesystem::is_symlink(status) ? std::filesystem::weakly_canonical(next, ec) : next;
    if (ec) return {};
  }
  return real;
}

std::filesystem::path assetPath(const std::filesystem::path& folder, const std::string& name, std::string& why) {
  why = assetNameProblem(name);
  if (!why.empty()) return {};
  const std::filesystem::path normal = std::filesystem::path(name).lexically_normal();
  const std::filesystem::path path = folder / normal;
  // Links are followed as far as the files exist; a missing file is left for its reader.
  std::error_code ec;
  const auto realFolder = realFolderOf(folder, ec);
  const auto realPath = ec ? std::filesystem::path() : realPathBelow(realFolder, normal, ec);
  if (ec) {
    why = "cannot be looked up (" + ec.message() + ")";
    return {};
  }
  const std::filesystem::path rel = realPath.lexically_relative(realFolder);
  if (!staysInside(rel) || rel == ".") {
    why = "leads out of its folder through a link";
    return {};
  }
  return path;
}

std::filesystem::path assetFolder(const std::string& kind) {
  return (Engine::hasCurrent() ? Engine::current().assetDir() : std::filesystem::path()) / kind;
}

void checkAssetField(const ReadContext& ctx, const std::string& field, const std::string& kind,
                     const std::string& name) {
  if (name.empty()) return;
  std::string why;
  if (assetPath(assetFolder(kind), name, why).empty())
    ctx.fail("field '" + field + "': " + jsonExcerpt(Json(name)) + " " + why);
}

}  // namespace eng
