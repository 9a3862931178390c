// Chunk files from the game's levels folder.
#include "jumper/Level.h"

#include <filesystem>

#include "platform/core/AssetPath.h"
#include "platform/core/FileRead.h"

namespace jumper {

std::optional<LevelGrid> loadChunkResource(const std::string& resourcePath, int width, int height, bool reversed) {
  const std::string prefix = "Error loading file: " + resourcePath;
  std::string why;
  const std::filesystem::path path = eng::assetPath(eng::assetFolder("levels"), resourcePath + ".txt", why);
  if (path.empty()) {
    eng::log().error(prefix + ": the name " + why);
    return std::nullopt;
  }
  // With an error code, exists returns false instead of throwing, so a failed lookup is logged
  // like a missing file.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    eng::log().error(prefix);
    return std::nullopt;
  }
  std::string text, error;
  if (!eng::readFile(path, eng::FileKind::Chunk, text, error)) {
    // The prefix already names the file, so the full path and two separator characters are cut
    // from the front of the error; substr throws if the message is shorter than that.
    eng::log().error(prefix + ": " + error.substr(path.string().size() + 2));
    return std::nullopt;
  }
  auto grid = parseChunk(text, width, height, reversed, error);
  if (!grid) eng::log().error(prefix + ": " + error);
  return grid;
}

void checkChunkName(const eng::ReadContext& ctx, const std::string& field, const std::string& name) {
  // An empty name passes here, so it does not stop the scene from loading; any other name is
  // checked without the loader's folder prefix.
  if (name.empty()) return;
  const std::string why = eng::assetNameProblem(name);
  if (!why.empty()) ctx.fail("field '" + field + "': " + eng::jsonExcerpt(eng::Json(name)) + " " + why);
}

}  // namespace jumper
