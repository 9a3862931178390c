// The drawing surface: SDL's renderer on a window (which a backend makes, platform/backend), or a
// software renderer on a surface when headless. Everything is in logical pixels (the game's
// fixed resolution, letterboxed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/i18n/Language.h"
#include "platform/i18n/TextLayout.h"

namespace eng {

/// A texture owned by the device's cache; valid until the device evicts it (see svg()).
struct Texture {
  void* sdl = nullptr;  // SDL_Texture*
  int width = 0, height = 0;
  bool opaque = false;  // every pixel fully opaque: drawn without blending when untinted
};

struct Vertex {
  Vec2 pos;
  Color color;
  Vec2 uv;
};

class RenderDevice {
 public:
  /// A software renderer on a w x h RGBA surface; needs no display. Without `ownPaths` SDL's
  /// renderer draws everything itself, as the device's own faster ways draw it (text apart, which
  /// keeps its own arithmetic): far slower, for comparing the two.
  static std::unique_ptr<RenderDevice> createHeadless(int w, int h, std::string& error, bool ownPaths = true);
  /// Whether a picture of w x h pixels can be drawn; if not, says why in `error` and the log.
  static bool sizeOk(int w, int h, std::string& error);
  virtual ~RenderDevice() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool headless() const = 0;

  virtual void beginFrame(Color clear) = 0;
  /// A textured (or, with tex null, flat) quad; corners clockwise from top-left.
  virtual void drawQuad(const Vec2 corners[4], const Texture* tex, Color tint, const Vec2 uv[4]) = 0;
  virtual void fillRect(const Rect& r, Color c) = 0;
  /// An upright rectangle of `tex` added onto what is below (a light's glow): each colour
  /// channel gains tint x texture x their alphas, so dark places brighten and nothing darkens.
  virtual void drawGlow(const Rect& r, const Texture& tex, Color tint) = 0;
  /// Sets every pixel of r to c, alpha included, without blending (a camera clearing its viewport).
  virtual void clearRect(const Rect& r, Color c) = 0;
  /// Limits the following draws to r (whole pixels, corners rounded) until clearClip or the next
  /// beginFrame.
  virtual void setClip(const Rect& r) = 0;
  virtual void clearClip() = 0;
  /// Triangles, for batches such as particles.
  virtual void drawGeometry(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                            const Texture* tex) = 0;
  /// An SVG file rasterised at exactly pxW x pxH (each clamped to 1..4096; stretched if the file's
  /// shape differs), cached by (path, size). Textures not used for a few hundred frames are
  /// evicted. Null (and one error line per path) on failure.
  virtual const Texture* svg(const std::string& path, int pxW, int pxH) = 0;
  /// A line of white UTF-8 text in the typeface `face` (tint it when drawing), cached. Null
  /// when no font.
  virtual const Texture* text(const std::string& utf8, int pixelSize, bool bold,
                              i18n::Face face = i18n::Face::Latin) = 0;
  /// How wide text() would draw the line, without drawing it; 0 when no font.
  virtual float textWidth(const std::string& utf8, int pixelSize, bool bold, i18n::Face face = i18n::Face::Latin) = 0;
  /// Presents the frame (window) and advances the cache's frame counter. A frame whose draws are
  /// the same as the last one's is not drawn again (unless the window lost its picture); on a
  /// picture of the device's own, one that differs in a few places has only those drawn again.
  virtual void endFrame() = 0;
  /// How many frames were really drawn (diagnostics and tests).
  virtual std::uint64_t drawnFrames() const = 0;
  /// Writes the last finished frame (the one the latest endFrame completed) as a width() x height()
  /// PNG; call it any time after endFrame. Headless, or a window drawn in software, writes its
  /// own picture. An accelerated window's back buffer is undefined once presented, so the device
  /// keeps the frame's draw list and redraws it into an offscreen target for the picture (the
  /// letterbox bars are not in it).
  virtual bool savePNG(const std::string& path, std::string& error) = 0;
  /// The picture savePNG writes, as width() x height() ARGB8888 pixels (0xAARRGGBB), row after
  /// row, into `argb`; false with the reason in `error`.
  virtual bool readPixels(std::uint32_t* argb, std::string& error) = 0;
  /// How many SVG and text textures the caches hold now (diagnostics and tests).
  virtual std::size_t cachedTextures() const = 0;
  /// What the window shows has gone (it was uncovered or resized, or its targets were reset):
  /// the next frame is drawn whole, even if it is the same as the last.
  virtual void pictureLost() = 0;
  /// The graphics device lost every texture: they are made again as they are drawn.
  virtual void texturesLost() = 0;
  /// Composes the picture at w x h logical pixels from the next frame on (a page's canvas that
  /// changed shape); false, with the reason in `error`, where the device cannot.
  virtual bool resizePicture(int w, int h, std::string& error) = 0;
};

/// A device's widths for one weight and typeface, to lay text out as the device will draw it.
class DeviceTextMeasure final : public i18n::TextMeasure {
 public:
  DeviceTextMeasure(RenderDevice& d, bool bold, i18n::Face face) : d_(d), bold_(bold), face_(face) {}
  float width(const std::string& line, int px) const override { return d_.textWidth(line, px, bold_, face_); }

 private:
  RenderDevice& d_;
  bool bold_;
  i18n::Face face_;
};

/// Draws laid-out lines in white tinted by `tint`, one under another about the middle of `box`,
/// each aligned in it (0 left, 1 centred, 2 right); the widest line's width.
float drawTextLines(RenderDevice& d, const i18n::TextFit& fit, bool bold, i18n::Face face, const Rect& box, int align,
                    Color tint);

/// The DejaVu font file to use: $MIMICAT_FONT_DIR or the Debian font folder.
std::string fontPath(bool bold);
/// The font file of a typeface: DejaVu for Latin, the game's cuts of Noto Sans CJK (made at build
/// time, in the folder setCjkFontDir names) for Japanese and Chinese.
std::string fontPath(i18n::Face face, bool bold);
/// Where the CJK typefaces are (the build's i18n/fonts folder).
void setCjkFontDir(const std::string& dir);

}  // namespace eng
