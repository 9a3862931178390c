// Sprites by name, text and flat colour through the render device.
#include "platform/render/Painter.h"

#include <unordered_map>

#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

/// The file of sprite `s`; empty, said once, when the name is refused.
const std::string& spritePath(const Engine& e, const std::string& s) {
  // Checking a name looks at the disk for links, and a frame draws the same few sprites again.
  static std::unordered_map<std::string, std::string> paths;
  auto [it, fresh] = paths.try_emplace(e.assetDir().string() + '\0' + s);
  if (fresh) {
    std::string why;
    it->second = assetPath(e.assetDir() / "sprites", s, why).string();
    if (it->second.empty()) log().error("sprite " + jsonExcerpt(Json(s)) + " " + why);
  }
  return it->second;
}

}  // namespace

Vec2 Painter::screen() const { return engine_.screenSize(); }

const Texture* Painter::sprite(const std::string& name, float w, float h) {
  const std::string& path = spritePath(engine_, name);
  return path.empty() ? nullptr : device_.svg(path, rasterSide(w), rasterSide(h));
}

void Painter::text(const i18n::TextFit& fit, bool bold, i18n::Face face, const Rect& box, int align, Color tint) {
  drawTextLines(device_, fit, bold, face, box, align, tint);
}

void Painter::draw(const Rect& r, const Texture* tex, Color tint, const Rect& uv) {
  const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
  device_.drawQuad(corners, tex, tint, uvs);
}

}  // namespace eng
