// The one place asset names become paths.
#include "platform/core/AssetPath.h"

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

std::filesystem::path assetPath(const std::filesystem::path& folder, const std::string& name, std::string& why) {
  why = assetNameProblem(name);
  if (!why.empty()) return {};
  const std::filesystem::path path = folder / std::filesystem::path(name).lexically_normal();
  // Links are followed as far as the files exist; a missing file is left for its reader.
  std::error_code ec;
  const auto realFolder = std::filesystem::weakly_canonical(folder, ec);
  const auto realPath = ec ? std::filesystem::path() : std::filesystem::weakly_canonical(path, ec);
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
