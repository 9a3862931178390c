// The SDL drawing surface: a window's accelerated renderer, or the software renderer on a surface
// of the device's own (headless, or a window drawn in software), with SVG and text caches.
#include "platform/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/render/PixelRows.h"
#include "platform/render/PixelTurn.h"
#include "platform/render/SdlRenderDevice.h"

namespace eng {
namespace {

// Sprites animate in size, so every size gets its own texture; unused ones must go.
constexpr std::uint64_t kEvictAfterFrames = 300;
// A sprite that breathes or sways comes back to the same few sizes over and over: its rasters at
// those sizes stay a second, within a budget, the least recently drawn going first.
constexpr std::uint64_t kEvictScaledAfterFrames = 60;
constexpr std::size_t kScaledBudgetBytes = std::size_t{48} << 20;
constexpr int kMaxTextureSide = 4096;
constexpr int kMaxFontSize = 1024;
constexpr int kMaxScreenSide = 16384;

std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown error";
}

Uint8 toByte(float v) {
  if (!(v > 0.f)) return 0;  // also NaN
  if (v >= 1.f) return 255;
  return static_cast<Uint8>(std::lround(v * 255.f));
}

SDL_Color toSdl(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

SurfacePtr loadSizedSvg(const std::string& bytes, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  // The SVG parser leaks a little on text that isn't SVG at all, so reject that first.
  SurfacePtr s(IMG_isSVG(rw) ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr);
  SDL_RWclose(rw);
  if (s && (s->w <= 0 || s->h <= 0)) s.reset();
  return s;
}

// SDL_image keeps the file's aspect ratio (fitting inside w x h). Sprites are stretched to their
// quad, so rasterise large enough to cover w x h and resample the long axis down to exactly w x h.
SurfacePtr rasteriseSvg(const std::string& bytes, int w, int h) {
  SurfacePtr src = loadSizedSvg(bytes, w, h);
  if (!src || (src->w == w && src->h == h)) return src;
  const double aspect = static_cast<double>(src->w) / src->h;
  const bool widthShort = static_cast<double>(src->w) * h < static_cast<double>(w) * src->h;
  const double cover = widthShort ? w / aspect : h * aspect;  // the other side once covering
  const bool roundingOnly = std::abs((widthShort ? src->w : src->h) - (widthShort ? w : h)) <= 1;
  if (!roundingOnly && cover <= kMaxTextureSide) {
    if (SurfacePtr big = widthShort ? loadSizedSvg(bytes, w, 0) : loadSizedSvg(bytes, 0, h)) src = std::move(big);
  }
  SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, src->format->format));
  if (!dst || SDL_SoftStretchLinear(src.get(), nullptr, dst.get(), nullptr) != 0) return nullptr;
  return dst;
}

/// A window drawn in software: the window's own renderer only shows `picture`, a texture whose
/// pixels are the device's surface, drawn there as a headless run draws.
struct Shown {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;
};

/// A w x h texture of the software renderer `shower`, its pixels as a surface, and a software
/// renderer drawing on them; all null if any could not be made.
struct Picture {
  SDL_Texture* picture = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* drawer = nullptr;
};
Picture makePicture(SDL_Renderer* shower, int w, int h) {
  Picture p;
  p.picture = SDL_CreateTexture(shower, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  void* pixels = nullptr;
  int pitch = 0;
  if (p.picture && SDL_LockTexture(p.picture, nullptr, &pixels, &pitch) == 0) {
    SDL_UnlockTexture(p.picture);  // the software renderer's texture is its surface: the pixels stay
    SDL_SetTextureBlendMode(p.picture, SDL_BLENDMODE_NONE);
    p.surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    p.drawer = p.surface ? SDL_CreateSoftwareRenderer(p.surface) : nullptr;
  }
  if (!p.drawer) {
    if (p.surface) SDL_FreeSurface(p.surface);
    if (p.picture) SDL_DestroyTexture(p.picture);
    p = {};
  }
  return p;
}

class SdlRenderDevice final : public RenderDevice {
 public:
  SdlRenderDevice(SDL_Window* window, SDL_Surface* surface, SDL_Renderer* renderer, int w, int h, Shown shown = {},
                  bool ownPaths = true)
      : window_(window), surface_(surface), renderer_(renderer), width_(w), height_(h), shown_(shown),
        ownPaths_(ownPaths && surface) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) log().error(std::string("Could not start the font library: ") + TTF_GetError());
  }

  ~SdlRenderDevice() override {
    dropTextures();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f.font);
    fonts_.clear();
    SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (shown_.picture) SDL_DestroyTexture(shown_.picture);
    if (shown_.renderer) SDL_DestroyRenderer(shown_.renderer);
    if (ttfReady_) TTF_Quit();
  }

  SdlRenderDevice(const SdlRenderDevice&) = delete;
  SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }
  bool headless() const override { return window_ == nullptr; }

  void beginFrame(Color clear) override {
    current_.clear();
    current_.background = clear;
  }

  void drawQuad(const Vec2 corners[4], const Texture* tex, Color tint, const Vec2 uv[4]) override {
    if (!corners) return;
    static constexpr Vec2 kFullUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (!uv) uv = kFullUv;
    const SDL_Color c = toSdl(tint);
    if (tryCopy(corners, tex, c, uv)) return;
    const int first = static_cast<int>(current_.vertices.size());
    for (int i = 0; i < 4; ++i)
      current_.vertices.push_back({{corners[i].x, corners[i].y}, c, {uv[i].x, uv[i].y}});
    for (int k : {0, 1, 2, 0, 2, 3}) current_.indices.push_back(k);  // relative to this draw
    record(tex, first, 4, 6);
  }

  void fillRect(const Rect& r, Color c) override {
    const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    drawQuad(corners, nullptr, c, nullptr);
  }

  void drawGlow(const Rect& r, const Texture& tex, Color tint) override {
    if (!(r.w > 0) || !(r.h > 0) || !tex.sdl) return;
    Draw d{static_cast<SDL_Texture*>(tex.sdl), 0, 0, 0, 0};
    d.copy = true;
    d.additive = true;
    d.mod = toSdl(tint);
    d.dst = {r.x, r.y, r.w, r.h};
    d.src = {0, 0, tex.width, tex.height};
    current_.draws.push_back(d);
  }

  void clearRect(const Rect& r, Color c) override {
    if (!(r.w > 0) || !(r.h > 0)) return;
    Draw d{nullptr, 0, 0, 0, 0};
    d.copy = true;
    d.opaque = true;
    d.mod = toSdl(c);
    d.dst = {r.x, r.y, r.w, r.h};
    current_.draws.push_back(d);
  }

  void setClip(const Rect& r) override {
    Draw d{nullptr, 0, 0, 0, 0};
    d.clip = true;
    const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
    d.src = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    current_.draws.push_back(d);
  }

  void clearClip() override {
    Draw d{nullptr, 0, 0, 0, 0};
    d.clip = true;
    d.src = {0, 0, -1, -1};
    current_.draws.push_back(d);
  }

  void drawGeometry(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                    const Texture* tex) override {
    if (vertices.empty()) return;
    const int first = static_cast<int>(current_.vertices.size());
    for (const Vertex& v : vertices)
      current_.vertices.push_back({{v.pos.x, v.pos.y}, toSdl(v.color), {v.uv.x, v.uv.y}});
    current_.indices.insert(current_.indices.end(), indices.begin(), indices.end());
    record(tex, first, static_cast<int>(vertices.size()), static_cast<int>(indices.size()));
  }

  const Texture* svg(const std::string& path, int pxW, int pxH) override {
    pxW = std::clamp(pxW, 1, kMaxTextureSide);
    pxH = std::clamp(pxH, 1, kMaxTextureSide);
    const std::string key = std::to_string(pxW) + "x" + std::to_string(pxH) + ":" + path;
    if (auto it = svgTextures_.find(key); it != svgTextures_.end()) return use(it->second);

    SvgFile& file = svgFile(path);
    if (!file.readable) return nullptr;
    SurfacePtr s = rasteriseSvg(file.bytes, pxW, pxH);
    if (!s && !file.rasterised) {
      // Never drawn at any size: the file itself is broken, so stop trying it.
      file.readable = false;
      file.bytes.clear();
      failOnce(path);
      return nullptr;
    }
    if (s)
      file.rasterised = true;
    else
      failOnce(path);
    return use(svgTextures_[key] = makeTexture(s.get()));
  }

  const Texture* text(const std::string& utf8, int pixelSize, bool bold, i18n::Face face) override {
    if (utf8.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxFontSize);
    const std::string key = std::to_string(fontKey(face, bold, pixelSize)) + ":" + utf8;
    if (auto it = texts_.find(key); it != texts_.end()) return use(it->second);

    TTF_Font* f = font(face, bold, pixelSize);
    if (!f) return nullptr;
    SurfacePtr s(TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}));
    // Whitespace-only text has no pixels; that is not worth an error line.
    if (!s && utf8.find_first_not_of(" \t") != std::string::npos && textErrors_.insert(utf8).second)
      log().error("Error rendering text '" + utf8 + "': " + TTF_GetError());
    return use(texts_[key] = makeTexture(s.get()));
  }

  float textWidth(const std::string& utf8, int pixelSize, bool bold, i18n::Face face) override {
    if (utf8.empty()) return 0;
    TTF_Font* f = font(face, bold, std::clamp(pixelSize, 1, kMaxFontSize));
    int w = 0, h = 0;
    if (!f || TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
  }

  void endFrame() override {
    // A frame that draws exactly what is already shown is not drawn again: an idle screen costs
    // next to nothing. The window asks again when it is uncovered or resized.
    const bool same = current_ == finished_;
    if (stale_ || !same) {
      // A picture of the device's own that the window lost is only shown again; one that holds
      // the last frame has only what changed drawn again.
      const std::vector<SDL_Rect>* parts = nullptr;  // all that changed on a picture still shown
      if (!same || !surfaceHolds_) {
        if (!surfaceHolds_ || !ownPaths_ || !changedAreas(finished_, current_, dirtyAreas_)) {
          replay(current_);
        } else {
          for (const SDL_Rect& area : dirtyAreas_) replay(current_, &area);
          if (!stale_) parts = &dirtyAreas_;
        }
      }
      surfaceHolds_ = surface_ != nullptr;
      present(current_.background, parts);
      stale_ = false;
      ++drawnFrames_;
    }
    std::swap(finished_, current_);
    current_.clear();
    ++frame_;
    evict();
  }

  // The caller says what went wrong, naming what asked for the picture.
  bool savePNG(const std::string& path, std::string& error) override {
    SurfacePtr shot;
    SDL_Surface* image = surface_;
    if (!surface_) {
      shot.reset(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32));
      if (!shot) error = "Could not take a screenshot: " + sdlError();
      if (!shot || !replayLastFrame(SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch, error)) return false;
      image = shot.get();
    } else {
      flushClear();
      SDL_RenderFlush(renderer_);
    }
    if (IMG_SavePNG(image, path.c_str()) != 0) {
      error = "Could not write " + path + ": " + IMG_GetError();
      return false;
    }
    return true;
  }

  bool readPixels(std::uint32_t* argb, std::string& error) override {
    if (!surface_) return replayLastFrame(SDL_PIXELFORMAT_ARGB8888, argb, width_ * 4, error);
    flushClear();
    SDL_RenderFlush(renderer_);
    const auto rowBytes = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::memcpy(argb + static_cast<std::size_t>(y) * width_, static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch,
                  rowBytes);
    return true;
  }

  std::size_t cachedTextures() const override { return svgTextures_.size() + texts_.size(); }
  std::uint64_t drawnFrames() const override { return drawnFrames_; }

  void pictureLost() override { stale_ = true; }

  void texturesLost() override {
    // Rebuilt on demand; frames that used them are forgotten.
    log().info("Render device reset; reloading textures");
    dropTextures();
    current_.clear();
    finished_.clear();
    stale_ = true;
    surfaceHolds_ = false;
  }

  bool resizePicture(int w, int h, std::string& error) override {
    if (w == width_ && h == height_) return true;
    if (!window_) {
      error = "a picture in memory keeps its size";
      return false;
    }
    if (!sizeOk(w, h, error)) return false;
    auto failed = [&] {
      error = "Could not compose the picture at " + std::to_string(w) + "x" + std::to_string(h) + ": " + sdlError();
      return false;
    };
    if (shown_.renderer) {
      // A picture of its own at the new size, with a renderer of its own: the textures go with
      // the old one and are made again as they are drawn.
      Picture p = makePicture(shown_.renderer, w, h);
      if (!p.drawer) return failed();
      dropTextures();
      SDL_DestroyRenderer(renderer_);
      SDL_FreeSurface(surface_);
      SDL_DestroyTexture(shown_.picture);
      renderer_ = p.drawer;
      surface_ = p.surface;
      shown_.picture = p.picture;
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      surfaceHolds_ = false;
    }
    if (SDL_RenderSetLogicalSize(shown_.renderer ? shown_.renderer : renderer_, w, h) != 0) return failed();
    width_ = w;
    height_ = h;
    current_.clear();  // drawn for the old shape
    finished_.clear();
    stale_ = true;
    return true;
  }

 private:
  struct CachedTexture {
    Texture tex;  // tex.sdl null: creating it failed; kept so the failure isn't retried every frame
    std::uint64_t lastUse = 0;
  };
  struct ScaledKey {
    SDL_Texture* tex;
    int sx, sy, sw, sh, w, h;
    bool flip;
    double angle = 0;  // turned rasters: the turn, and (unless by right angles) the drawn size,
    float turnW = 0, turnH = 0;  // about whose middle the pixels are sampled
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    std::size_t operator()(const ScaledKey& k) const {
      std::size_t v = std::hash<const void*>()(k.tex);
      for (int i : {k.sx, k.sy, k.sw, k.sh, k.w, k.h, k.flip ? 1 : 0}) v = v * 1000003u ^ std::hash<int>()(i);
      v = v * 1000003u ^ std::hash<double>()(k.angle);
      v = v * 1000003u ^ std::hash<float>()(k.turnW);
      return v * 1000003u ^ std::hash<float>()(k.turnH);
    }
  };
  struct ScaledTexture {
    SDL_Texture* tex = nullptr;
    std::uint64_t lastUse = 0;
    std::size_t bytes = 0;
  };
  struct CachedFont {
    TTF_Font* font = nullptr;
    std::uint64_t lastUse = 0;
  };
  struct SvgFile {
    std::string bytes;
    bool readable = false;
    bool rasterised = false;  // drawn at some size at least once
  };
  struct Draw {
    SDL_Texture* tex;
    int firstVertex, vertexCount, firstIndex, indexCount;
    // Upright rectangles skip the triangle rasteriser, which is far slower in software.
    bool copy = false;
    bool flipX = false;
    bool opaque = false;  // copies: drawn without blending
    bool additive = false;  // copies: added onto what is below (glows)
    bool clip = false;    // sets the clip rectangle to src; a negative width turns it off
    SDL_Rect src{};
    SDL_FRect dst{};
    SDL_Color mod{};
    double angle = 0;  // copies: degrees clockwise about the centre of dst

    bool operator==(const Draw& o) const {
      return tex == o.tex && firstVertex == o.firstVertex && vertexCount == o.vertexCount &&
             firstIndex == o.firstIndex && indexCount == o.indexCount && copy == o.copy && flipX == o.flipX &&
             opaque == o.opaque && clip == o.clip && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w &&
             src.h == o.src.h && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h &&
             mod.r == o.mod.r && mod.g == o.mod.g && mod.b == o.mod.b && mod.a == o.mod.a && angle == o.angle &&
             additive == o.additive;
    }
  };
  // A frame's draw list, kept after presenting so a window screenshot can redraw it.
  struct FrameRecord {
    Color background{0, 0, 0, 1};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Draw> draws;
    void clear() {
      background = {0, 0, 0, 1};
      vertices.clear();
      indices.clear();
      draws.clear();
    }
    bool operator==(const FrameRecord& o) const {
      auto sameVertex = [](const SDL_Vertex& a, const SDL_Vertex& b) {
        return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
               a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
               a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
      };
      return background == o.background && indices == o.indices && draws == o.draws &&
             std::equal(vertices.begin(), vertices.end(), o.vertices.begin(), o.vertices.end(), sameVertex);
    }
  };

  /// Shows what the target holds: on a window drawn in software, its picture, letterboxed by
  /// the window's renderer in `bars` (only its `parts` where the window shows the rest already).
  void present(Color bars, const std::vector<SDL_Rect>* parts = nullptr) {
    if (!shown_.renderer) {
      if (window_)
        SDL_RenderPresent(renderer_);
      else
        SDL_RenderFlush(renderer_);
      return;
    }
    SDL_RenderFlush(renderer_);
    int w = 0, h = 0;
    const bool asLarge = SDL_GetRendererOutputSize(shown_.renderer, &w, &h) == 0 && w == width_ && h == height_;
    int rc = 0;
    if (parts && asLarge) {  // unscaled, so a part copied is what the whole would give there
      for (const SDL_Rect& r : *parts) rc |= SDL_RenderCopy(shown_.renderer, shown_.picture, &r, &r);
    } else {
      if (!asLarge) {
        const SDL_Color b = toSdl(bars);
        SDL_SetRenderDrawColor(shown_.renderer, b.r, b.g, b.b, b.a);
        SDL_RenderClear(shown_.renderer);
      }
      rc = SDL_RenderCopy(shown_.renderer, shown_.picture, nullptr, nullptr);
    }
    if (rc != 0 && !geometryErrorLogged_) {
      geometryErrorLogged_ = true;
      log().error("Could not show the picture: " + sdlError());
    }
    SDL_RenderPresent(shown_.renderer);
  }

  void clearTo(Color c) {
    const SDL_Color b = toSdl(c);
    SDL_SetRenderDrawColor(renderer_, b.r, b.g, b.b, b.a);
    SDL_RenderClear(renderer_);
  }

  /// Draws `f`, or (on the device's own surface) only its part inside `area`: every draw made as
  /// if the rest were drawn too, each pixel inside as a whole replay sets it.
  void replay(const FrameRecord& f, const SDL_Rect* area = nullptr) {
    area_ = area ? std::optional<SDL_Rect>(*area) : std::nullopt;
    SDL_RenderSetClipRect(renderer_, area);
    clip_ = area_;
    frameClip_.reset();
    // On the device's own surface the clear waits: a camera's clear or an opaque picture over the
    // whole surface would only paint over it.
    if (surface_)
      pendingClear_ = toSdl(f.background);
    else
      clearTo(f.background);
    for (const Draw& d : f.draws)
      if (!area || d.clip || touches(f, d, *area)) submit(f, d);
    flushClear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    clip_.reset();
    frameClip_.reset();
    area_.reset();
  }

  /// The pixels a draw can set, on the target: whole pixels round what it covers (of geometry,
  /// what its triangles from index `from`, `count` indices, cover).
  SDL_Rect reach(const FrameRecord& f, const Draw& d, int from = 0, int count = -1) const {
    float x0, y0, x1, y1;
    if (d.copy && d.angle != 0) {
      const SDL_Rect r = turnedPlace(d.dst, d.angle);
      x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
      x1 = static_cast<float>(r.x + r.w), y1 = static_cast<float>(r.y + r.h);
    } else if (d.copy) {
      x0 = d.dst.x, y0 = d.dst.y;
      x1 = d.dst.x + std::max(d.dst.w, 1.f), y1 = d.dst.y + std::max(d.dst.h, 1.f);
    } else {
      x0 = y0 = 1e30f, x1 = y1 = -1e30f;
      auto take = [&](int v) {
        const SDL_FPoint p = f.vertices[static_cast<std::size_t>(d.firstVertex + v)].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      };
      if (count < 0 && d.indexCount > 0) count = d.indexCount;
      if (count < 0)
        for (int i = 0; i < d.vertexCount; ++i) take(i);
      else
        for (int i = from; i < from + count && i < d.indexCount; ++i) {
          const int v = f.indices[static_cast<std::size_t>(d.firstIndex + i)];
          if (v >= 0 && v < d.vertexCount) take(v);
        }
    }
    // Far outside (or not numbers): the whole target.
    constexpr float kFar = 1e7f;
    if (!(x0 > -kFar && y0 > -kFar && x1 < kFar && y1 < kFar)) return {0, 0, width_, height_};
    const int left = static_cast<int>(std::floor(x0)) - 2, top = static_cast<int>(std::floor(y0)) - 2;
    return {left, top, static_cast<int>(std::ceil(x1)) + 2 - left, static_cast<int>(std::ceil(y1)) + 2 - top};
  }

  bool touches(const FrameRecord& f, const Draw& d, const SDL_Rect& area) const {
    const SDL_Rect r = reach(f, d);
    return SDL_HasIntersection(&r, &area);
  }

  /// Whether two draws of two frames draw the same, wherever their triangles sit in the frames.
  static bool sameDraw(const FrameRecord& fa, const Draw& a, const FrameRecord& fb, const Draw& b) {
    Draw x = a, y = b;
    x.firstVertex = y.firstVertex = x.firstIndex = y.firstIndex = 0;
    if (!(x == y)) return false;
    for (int i = 0; i < a.vertexCount; ++i) {
      const SDL_Vertex& p = fa.vertices[static_cast<std::size_t>(a.firstVertex + i)];
      const SDL_Vertex& q = fb.vertices[static_cast<std::size_t>(b.firstVertex + i)];
      if (p.position.x != q.position.x || p.position.y != q.position.y || p.color.r != q.color.r ||
          p.color.g != q.color.g || p.color.b != q.color.b || p.color.a != q.color.a ||
          p.tex_coord.x != q.tex_coord.x || p.tex_coord.y != q.tex_coord.y)
        return false;
    }
    return std::equal(fa.indices.begin() + a.firstIndex, fa.indices.begin() + a.firstIndex + a.indexCount,
                      fb.indices.begin() + b.firstIndex);
  }

  /// Where `now` differs from `before`, whose picture the surface holds: the reach of the draws
  /// between the two lists' common start and end, in a few rectangles. False where the whole
  /// frame must be drawn: its clipping changed, a copy is stretched by SDL to fit its clip (which
  /// a smaller clip would change), or too much changed to be worth the parts.
  bool changedAreas(const FrameRecord& before, const FrameRecord& now, std::vector<SDL_Rect>& areas) const {
    if (!(before.background == now.background)) return false;
    const auto& a = before.draws;
    const auto& b = now.draws;
    std::size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && sameDraw(before, a[head], now, b[head])) ++head;
    while (tail < a.size() - head && tail < b.size() - head &&
           sameDraw(before, a[a.size() - 1 - tail], now, b[b.size() - 1 - tail]))
      ++tail;
    std::optional<SDL_Rect> clip;
    for (const Draw& d : b) {
      if (d.clip) {
        clip = d.src.w < 0 ? std::nullopt : std::optional<SDL_Rect>(d.src);
        continue;
      }
      if (d.copy && d.tex && d.angle == 0 && clip && stretchedToClip(d, *clip)) return false;
    }
    areas.clear();
    const SDL_Rect target{0, 0, width_, height_};
    // Geometry of a few triangles (particles, a trail) by its triangles: they are often far apart.
    constexpr int kFewTriangles = 96;
    auto add = [&](const FrameRecord& f, const std::vector<Draw>& list, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const Draw& d = list[i];
        if (d.clip) return false;
        const bool apart = !d.copy && d.indexCount > 0 && d.indexCount <= 3 * kFewTriangles;
        for (int t = 0; t < (apart ? d.indexCount : 1); t += 3) {
          SDL_Rect r = apart ? reach(f, d, t, 3) : reach(f, d);
          if (SDL_IntersectRect(&r, &target, &r)) areas.push_back(r);
        }
      }
      return true;
    };
    if (!add(before, a, head, a.size() - tail) || !add(now, b, head, b.size() - tail)) return false;
    constexpr std::size_t kMostPieces = 400;
    if (areas.size() > kMostPieces) return false;
    // Rectangles that meet or nearly meet become one, until none do.
    constexpr int kNear = 8;
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t i = 0; i < areas.size() && !merged; ++i)
        for (std::size_t j = i + 1; j < areas.size() && !merged; ++j) {
          const SDL_Rect grown{areas[i].x - kNear, areas[i].y - kNear, areas[i].w + 2 * kNear, areas[i].h + 2 * kNear};
          if (!SDL_HasIntersection(&grown, &areas[j])) continue;
          SDL_UnionRect(&areas[i], &areas[j], &areas[i]);
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
    }
    // Then the two whose union wastes least, until few are left.
    constexpr std::size_t kMostAreas = 12;
    auto size = [](const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; };
    while (areas.size() > kMostAreas) {
      std::size_t bi = 0, bj = 1;
      long best = -1;
      for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
          SDL_Rect u;
          SDL_UnionRect(&areas[i], &areas[j], &u);
          const long waste = size(u) - size(areas[i]) - size(areas[j]);
          if (best < 0 || waste < best) best = waste, bi = i, bj = j;
        }
      SDL_UnionRect(&areas[bi], &areas[bj], &areas[bi]);
      areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    long covered = 0;
    for (const SDL_Rect& r : areas) covered += static_cast<long>(r.w) * r.h;
    return covered * 2 < static_cast<long>(width_) * height_;
  }

  /// Whether SDL would stretch copy `d` itself, fitting the stretch to the part of it inside `clip`.
  /// One that reaches past the picture's edge (a band's neighbour, a backdrop wider than the view)
  /// SDL stretches whole into a temporary surface and only cuts the copy of that, so its pixels
  /// are those of the kept raster, whatever the clip.
  bool stretchedToClip(const Draw& d, const SDL_Rect& clip) const {
    const int x = static_cast<int>(d.dst.x), y = static_cast<int>(d.dst.y);
    const int w = static_cast<int>(d.dst.w), h = static_cast<int>(d.dst.h);
    if (w <= 0 || h <= 0 || (w == d.src.w && h == d.src.h && !d.flipX)) return false;
    if (surface_ && (x < 0 || y < 0 || x + w > surface_->w || y + h > surface_->h)) return false;
    return x < clip.x || y < clip.y || x + w > clip.x + clip.w || y + h > clip.y + clip.h;
  }

  void record(const Texture* tex, int firstVertex, int vertexCount, int indexCount) {
    const int firstIndex = static_cast<int>(current_.indices.size()) - indexCount;
    current_.draws.push_back({tex ? static_cast<SDL_Texture*>(tex->sdl) : nullptr, firstVertex, vertexCount,
                              firstIndex, indexCount});
  }

  /// An axis-aligned quad whose texture coordinates are a rectangle becomes a copy or a fill.
  bool tryCopy(const Vec2 q[4], const Texture* tex, SDL_Color c, const Vec2 uv[4]) {
    const bool uvRect = uv[0].y == uv[1].y && uv[1].x == uv[2].x && uv[2].y == uv[3].y && uv[3].x == uv[0].x &&
                        uv[3].y > uv[0].y && uv[0].x != uv[1].x;
    if (!uvRect) return false;
    const bool upright = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x &&
                         q[1].x > q[0].x && q[3].y > q[0].y;
    Draw d{tex ? static_cast<SDL_Texture*>(tex->sdl) : nullptr, 0, 0, 0, 0};
    bool flipped = false;
    if (upright) {
      // On whole pixels: a sprite that breathes or drifts slowly changes the picture only when it
      // crosses a pixel, so the frames between are the same and need not be drawn.
      const float x0 = std::round(q[0].x), y0 = std::round(q[0].y);
      d.dst = {x0, y0, std::round(q[1].x) - x0, std::round(q[3].y) - y0};
      if (!(d.dst.w > 0) || !(d.dst.h > 0)) return true;  // thinner than half a pixel
    } else {
      // A turned rectangle is copied turned, which samples the texture smoothly; the triangle
      // rasteriser would pick the nearest texel and leave jagged edges.
      Vec2 across = q[1] - q[0];
      const Vec2 down = q[3] - q[0];
      const float w = glm::length(across), h = glm::length(down);
      if (!tex || !(w >= 1 && h >= 1) || std::abs(glm::dot(across, down)) > 1e-3f * w * h ||
          glm::length(q[0] + across + down - q[2]) > 0.05f)
        return false;
      if (across.x * down.y - across.y * down.x < 0) {
        // Seen from behind: the same picture mirrored.
        across = -across;
        flipped = true;
      }
      const Vec2 centre = (q[0] + q[2]) * 0.5f;
      d.dst = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
      d.angle = std::atan2(static_cast<double>(across.y), static_cast<double>(across.x)) * 180.0 / 3.14159265358979323846;
      if (std::abs(d.angle) < 1e-3) d.angle = 0;  // float noise on an upright quad
    }
    d.copy = true;
    d.opaque = tex && tex->opaque && c.a == 255 && d.angle == 0;
    d.mod = c;
    if (tex) {
      const float u0 = std::min(uv[0].x, uv[1].x), u1 = std::max(uv[0].x, uv[1].x);
      d.flipX = (uv[0].x > uv[1].x) != flipped;
      const int x0 = static_cast<int>(std::lround(u0 * static_cast<float>(tex->width)));
      const int x1 = static_cast<int>(std::lround(u1 * static_cast<float>(tex->width)));
      const int y0 = static_cast<int>(std::lround(uv[0].y * static_cast<float>(tex->height)));
      const int y1 = static_cast<int>(std::lround(uv[3].y * static_cast<float>(tex->height)));
      if (x1 <= x0 || y1 <= y0) return true;  // nothing of the texture to show
      d.src = {x0, y0, x1 - x0, y1 - y0};
    }
    current_.draws.push_back(d);
    return true;
  }

  /// Whether `d` sets every pixel of the device's own surface, whatever was there.
  bool coversAll(const Draw& d) const {
    if (!surface_ || frameClip_ || !d.copy || d.clip || !d.opaque) return false;
    const int x = static_cast<int>(d.dst.x), y = static_cast<int>(d.dst.y);
    const int w = static_cast<int>(d.dst.w), h = static_cast<int>(d.dst.h);
    return x <= 0 && y <= 0 && x + w >= surface_->w && y + h >= surface_->h;
  }

  void flushClear() {
    if (!pendingClear_) return;
    const SDL_Color c = *pendingClear_;
    pendingClear_.reset();
    if (area_) {  // a clear ignores the clip: only the part being drawn again is cleared
      SDL_RenderFlush(renderer_);
      SDL_FillRect(surface_, &*area_, SDL_MapRGBA(surface_->format, c.r, c.g, c.b, c.a));
      return;
    }
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
  }

  void submit(const FrameRecord& f, const Draw& d) {
    if (coversAll(d)) {
      if (!d.tex) {  // a clear of everything: it becomes the one waiting
        pendingClear_ = d.mod;
        return;
      }
      pendingClear_.reset();  // an opaque picture over everything hides any clear
    }
    flushClear();
    if (d.clip) {
      // An empty rectangle would mean "no clipping" to SDL, so nothing-visible gets one outside.
      static constexpr SDL_Rect kNowhere{-2, -2, 1, 1};
      const SDL_Rect* clip = d.src.w < 0 ? nullptr : d.src.w == 0 || d.src.h == 0 ? &kNowhere : &d.src;
      frameClip_ = clip ? std::optional<SDL_Rect>(*clip) : std::nullopt;
      SDL_Rect inArea;
      if (area_) clip = !clip ? &*area_ : SDL_IntersectRect(clip, &*area_, &inArea) ? &inArea : &kNowhere;
      SDL_RenderSetClipRect(renderer_, clip);
      clip_ = clip ? std::optional<SDL_Rect>(*clip) : std::nullopt;
      return;
    }
    if (d.copy) {
      int rc = 0;
      if (d.tex) {
        rc = copyTexture(d);
      } else {
        if (!d.opaque && fillExact(d.dst, d.mod)) return;
        SDL_SetRenderDrawBlendMode(renderer_, d.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, d.mod.r, d.mod.g, d.mod.b, d.mod.a);
        rc = SDL_RenderFillRectF(renderer_, &d.dst);
        // Untextured triangles take the renderer's blend mode.
        if (d.opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      }
      if (rc != 0 && !geometryErrorLogged_) {
        geometryErrorLogged_ = true;
        log().error("Could not draw a rectangle: " + sdlError());
      }
      return;
    }
    const int* idx = d.indexCount > 0 ? f.indices.data() + d.firstIndex : nullptr;
    if (geometryAsCopies(f, d)) return;
    // A copy of the same texture may have left it opaque or additive.
    if (d.tex) SDL_SetTextureBlendMode(d.tex, SDL_BLENDMODE_BLEND);
    // Indices are relative to the draw's own vertices.
    if (SDL_RenderGeometry(renderer_, d.tex, f.vertices.data() + d.firstVertex, d.vertexCount, idx,
                           d.indexCount) != 0 &&
        !geometryErrorLogged_) {
      geometryErrorLogged_ = true;
      log().error("Could not draw triangles: " + sdlError());
    }
  }

  /// A texture copied into a rectangle: by the device's own paths where they draw what SDL would,
  /// else by the renderer. SDL's result code.
  int copyTexture(const Draw& d) {
    SDL_Texture* tex = d.tex;
    const SDL_Rect* src = &d.src;
    SDL_FRect dst = d.dst;
    bool flip = d.flipX;
    double angle = d.angle;
    SDL_Rect whole{}, at{};
    if (d.angle == 0 && offPicture(d)) return 0;
    if (SDL_Texture* ready = d.angle == 0 ? prescaled(d) : nullptr) {
      tex = ready;
      whole = {0, 0, static_cast<int>(dst.w), static_cast<int>(dst.h)};
      src = &whole;
      dst.w = std::trunc(dst.w);
      dst.h = std::trunc(dst.h);
      flip = false;
    } else if (SDL_Texture* turnedTex = d.angle != 0 ? turned(d, at) : nullptr) {
      tex = turnedTex;
      whole = {0, 0, at.w, at.h};
      src = &whole;
      dst = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.w), static_cast<float>(at.h)};
      flip = false;
      angle = 0;
    }
    const bool tinted = d.mod.r != 255 || d.mod.g != 255 || d.mod.b != 255 || d.mod.a != 255;
    const Rows rows = d.additive ? Rows::Add
                      : tinted   ? Rows::Tint
                      : d.opaque ? Rows::None
                      : textLike_.count(tex) ? Rows::Text
                                             : Rows::Blend;
    if (rows != Rows::None && !flip && angle == 0 && blitExact(tex, *src, dst, d.mod, !d.opaque, rows)) return 0;
    SDL_SetTextureColorMod(tex, d.mod.r, d.mod.g, d.mod.b);
    SDL_SetTextureAlphaMod(tex, d.mod.a);
    SDL_SetTextureBlendMode(tex, d.additive ? SDL_BLENDMODE_ADD : d.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return SDL_RenderCopyExF(renderer_, tex, src, &dst, angle, nullptr, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  }

  /// Whether upright copy `d` lies wholly off the device's own surface, two pixels clear of it
  /// whatever the renderer's rounding: SDL would still stretch it into a temporary surface, only
  /// to lay none of it down.
  bool offPicture(const Draw& d) const {
    if (!surface_ || !ownPaths_ || SDL_GetRenderTarget(renderer_)) return false;
    constexpr float kClear = 2.f;
    return d.dst.x + d.dst.w < -kClear || d.dst.y + d.dst.h < -kClear ||
           d.dst.x > static_cast<float>(surface_->w) + kClear || d.dst.y > static_cast<float>(surface_->h) + kClear;
  }

  /// The software renderer takes textured triangles apart, two by two, into upright rectangle
  /// copies where each pair makes an upright rectangle of one colour (particles, sprites in a
  /// batch). On the device's own surface, geometry made only of such pairs is drawn here as those
  /// same copies, through the device's own paths; false, having drawn nothing, for any other.
  bool geometryAsCopies(const FrameRecord& f, const Draw& d) {
    if (!d.tex || !ownPaths_ || SDL_GetRenderTarget(renderer_) || d.indexCount <= 0 || d.indexCount % 6 != 0)
      return false;
    const SDL_Vertex* v = f.vertices.data() + d.firstVertex;
    const int* idx = f.indices.data() + d.firstIndex;
    for (int i = 0; i < d.vertexCount; ++i) {
      const SDL_FPoint uv = v[i].tex_coord;
      if (uv.x < 0.0f || uv.y < 0.0f || uv.x > 1.0f || uv.y > 1.0f) return false;  // SDL refuses these
    }
    for (int i = 0; i < d.indexCount; ++i)
      if (idx[i] < 0 || idx[i] >= d.vertexCount) return false;
    int texW = 0, texH = 0;
    if (SDL_QueryTexture(d.tex, nullptr, nullptr, &texW, &texH) != 0) return false;
    auto sameColour = [&](int a, int b) {
      const SDL_Color x = v[a].color, y = v[b].color;
      return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    quadCopies_.clear();
    for (int i = 0; i < d.indexCount; i += 6) {
      const int* prev = idx + i;
      const int* k = idx + i + 3;
      int shared = 0;
      for (int j = 0; j < 3; ++j) shared += prev[j] == k[0] || prev[j] == k[1] || prev[j] == k[2];
      if (shared != 2) return false;
      // The corners as the renderer names them: top-left, bottom-right, and the third of each.
      auto at = [&](int n) { return v[n].position; };
      const SDL_FPoint p0 = at(k[0]), p1 = at(k[1]), p2 = at(k[2]);
      int a, b;
      if (p0.x <= p1.x && p0.y <= p1.y)
        a = p0.x <= p2.x && p0.y <= p2.y ? k[0] : k[2];
      else
        a = p1.x <= p2.x && p1.y <= p2.y ? k[1] : k[2];
      if (p0.x >= p1.x && p0.y >= p1.y)
        b = p0.x >= p2.x && p0.y >= p2.y ? k[0] : k[2];
      else
        b = p1.x >= p2.x && p1.y >= p2.y ? k[1] : k[2];
      const int c = k[0] != a && k[0] != b ? k[0] : k[1] != a && k[1] != b ? k[1] : k[2];
      const int c2 = prev[0] != a && prev[0] != b ? prev[0] : prev[1] != a && prev[1] != b ? prev[1] : prev[2];
      const SDL_FPoint tl = at(a), br = at(b);
      auto rectangle = [&](SDL_FPoint third) {
        return (tl.x == third.x && br.y == third.y) || (tl.y == third.y && br.x == third.x);
      };
      if (!rectangle(at(c)) || !rectangle(at(c2))) return false;
      if (!sameColour(a, b) || !sameColour(a, c) || !sameColour(a, c2)) return false;
      Draw q{d.tex, 0, 0, 0, 0};
      q.copy = true;
      q.mod = v[k[0]].color;
      q.src.x = static_cast<int>(v[a].tex_coord.x * static_cast<float>(texW));
      q.src.y = static_cast<int>(v[a].tex_coord.y * static_cast<float>(texH));
      q.src.w = static_cast<int>(v[b].tex_coord.x * static_cast<float>(texW) - static_cast<float>(q.src.x));
      q.src.h = static_cast<int>(v[b].tex_coord.y * static_cast<float>(texH) - static_cast<float>(q.src.y));
      if (q.src.w <= 0 || q.src.h <= 0) return false;  // nothing, a fill or a mirrored copy: SDL's own
      q.dst = {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
      quadCopies_.push_back(q);
    }
    const SDL_FRect view{0, 0, static_cast<float>(surface_->w), static_cast<float>(surface_->h)};
    for (const Draw& q : quadCopies_) {
      // As the renderer's copy: a part outside the texture is cut off, a rectangle off the
      // target is passed by.
      SDL_Rect part;
      const SDL_Rect whole{0, 0, texW, texH};
      if (!SDL_IntersectRect(&q.src, &whole, &part) || !SDL_HasIntersectionF(&q.dst, &view)) continue;
      Draw c = q;
      c.src = part;
      if (copyTexture(c) != 0 && !geometryErrorLogged_) {
        geometryErrorLogged_ = true;
        log().error("Could not draw triangles: " + sdlError());
      }
    }
    return true;
  }

  struct Pixels {
    void* data = nullptr;
    int pitch = 0, w = 0, h = 0;
  };
  /// A texture's own pixels, on the device's own surface (where every texture is ARGB8888 and
  /// streaming; locking one on the software renderer hands out its surface, after the draws
  /// queued on it).
  static Pixels pixels(SDL_Texture* t) {
    Pixels p;
    Uint32 format = 0;
    int access = 0;
    if (SDL_QueryTexture(t, &format, &access, &p.w, &p.h) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
        access != SDL_TEXTUREACCESS_STREAMING || SDL_LockTexture(t, nullptr, &p.data, &p.pitch) != 0)
      return {};
    SDL_UnlockTexture(t);
    return p;
  }

  /// A tinted, faded or blended copy, on the device's own surface: the same arithmetic as the renderer's blitters,
  /// exact to the last bit (the pictures stay those it drew), in loops the compiler vectorises.
  /// False where the renderer must draw it.
  enum class Rows { None, Tint, Blend, Text, Add };
  bool blitExact(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dstF, SDL_Color mod, bool blend, Rows rows) {
    // Text keeps the arithmetic of the pictures it was first drawn in, even where SDL alone draws.
    if (!surface_ || (!ownPaths_ && rows != Rows::Text) || SDL_GetRenderTarget(renderer_) || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    const int w = static_cast<int>(dstF.w), h = static_cast<int>(dstF.h);
    if (w != src.w || h != src.h) return false;  // a stretch the cache could not take
    Pixels from = pixels(tex);
    if (!from.data || src.x < 0 || src.y < 0 || src.x + src.w > from.w || src.y + src.h > from.h) return false;
    flushClear();
    SDL_RenderFlush(renderer_);  // the draws before this one reach the surface first
    SDL_Rect area{static_cast<int>(dstF.x), static_cast<int>(dstF.y), w, h};
    const SDL_Rect bounds{0, 0, surface_->w, surface_->h};
    SDL_Rect visible;
    if (!SDL_IntersectRect(&area, &bounds, &visible)) return true;
    if (clip_) {
      SDL_Rect clipped;
      if (!SDL_IntersectRect(&visible, &*clip_, &clipped)) return true;
      visible = clipped;
    }
    const int sx = src.x + visible.x - area.x, sy = src.y + visible.y - area.y;
    // Without a tint, or with one over what is there, clear stretches of the texture change
    // nothing and are passed by; untinted opaque ones are copied. The rows' arithmetic gives the
    // same there, so the skipping changes no pixel, only the memory read and written.
    const Runs* runs = blend ? &runsOf(tex, from) : nullptr;
    for (int row = 0; row < visible.h; ++row) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(from.data) +
                                                             (sy + row) * from.pitch);
      auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface_->pixels) +
                                                   (visible.y + row) * surface_->pitch) + visible.x - sx;
      const auto draw = [&](int x0, int x1) {
        if (rows == Rows::Text)
          overRow(in + x0, out + x0, x1 - x0);
        else if (rows == Rows::Add)
          addRow(in + x0, out + x0, x1 - x0, mod.r, mod.g, mod.b, mod.a);
        else if (rows == Rows::Blend)
          blendRow(in + x0, out + x0, x1 - x0);
        else
          tintRow(in + x0, out + x0, x1 - x0, mod.r, mod.g, mod.b, mod.a, blend);
      };
      if (!runs) {
        draw(sx, sx + visible.w);
        continue;
      }
      const std::size_t y = static_cast<std::size_t>(sy + row);
      for (std::size_t k = runs->first[y]; k < runs->first[y + 1]; ++k) {
        const Run& r = runs->runs[k];
        const int x0 = std::max(r.x0, sx), x1 = std::min(r.x1, sx + visible.w);
        if (x0 >= x1 || r.kind == Run::Clear) continue;
        if (r.kind == Run::Opaque && rows != Rows::Tint && rows != Rows::Add)
          std::memcpy(out + x0, in + x0, static_cast<std::size_t>(x1 - x0) * 4);
        else
          draw(x0, x1);
      }
    }
    return true;
  }

  /// A blended rectangle fill on the device's own surface (a fade, a dimmed backdrop), by the
  /// device's rows with SDL's own arithmetic; false where the renderer must fill it.
  bool fillExact(const SDL_FRect& r, SDL_Color c) {
    if (!ownPaths_ || SDL_GetRenderTarget(renderer_) || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    flushClear();
    SDL_RenderFlush(renderer_);
    // Whole pixels as the renderer takes them, at least one each way.
    SDL_Rect area{static_cast<int>(r.x), static_cast<int>(r.y), std::max(static_cast<int>(r.w), 1),
                  std::max(static_cast<int>(r.h), 1)};
    const SDL_Rect bounds{0, 0, surface_->w, surface_->h};
    SDL_Rect visible;
    if (!SDL_IntersectRect(&area, clip_ ? &*clip_ : &bounds, &visible) || !SDL_IntersectRect(&visible, &bounds, &visible))
      return true;
    for (int row = 0; row < visible.h; ++row)
      fillRow(reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface_->pixels) + (visible.y + row) * surface_->pitch) +
                  visible.x,
              visible.w, c.r, c.g, c.b, c.a);
    return true;
  }

  /// A texture's rows cut into stretches of clear, opaque and mixed pixels (short clear or opaque
  /// stretches count as mixed: not worth a stop), found once per texture.
  struct Run {
    enum Kind : std::uint8_t { Clear, Opaque, Mixed };
    int x0, x1;
    Kind kind;
  };
  struct Runs {
    std::vector<std::size_t> first;  // row y's runs are runs[first[y] .. first[y + 1])
    std::vector<Run> runs;
  };
  const Runs& runsOf(SDL_Texture* t, const Pixels& p) {
    auto [it, fresh] = runs_.try_emplace(t);
    Runs& rs = it->second;
    if (!fresh) return rs;
    constexpr int kShortest = 16;
    auto kindOf = [](std::uint32_t v) {
      const std::uint32_t a = v >> 24;
      return a == 0 ? Run::Clear : a == 255 ? Run::Opaque : Run::Mixed;
    };
    rs.first.reserve(static_cast<std::size_t>(p.h) + 1);
    for (int y = 0; y < p.h; ++y) {
      rs.first.push_back(rs.runs.size());
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(p.data) + y * p.pitch);
      for (int x = 0; x < p.w;) {
        Run::Kind k = kindOf(row[x]);
        int e = x + 1;
        while (e < p.w && kindOf(row[e]) == k) ++e;
        if (k != Run::Mixed && e - x < kShortest) k = Run::Mixed;
        if (k == Run::Mixed && rs.runs.size() > rs.first.back() && rs.runs.back().kind == Run::Mixed)
          rs.runs.back().x1 = e;
        else
          rs.runs.push_back({x, e, k});
        x = e;
      }
    }
    rs.first.push_back(rs.runs.size());
    return rs;
  }

  /// The software renderer scales a texture by stretching it into a fresh temporary surface at
  /// every draw (and flips through another). On the device's own surface, a copy drawn at another
  /// size or flipped gets its raster made once at the drawn size, by the very stretch SDL would
  /// use, and kept while it is drawn; null where SDL must do it itself (an accelerated window, a
  /// draw cut by the clip rectangle, whose stretch SDL fits to the visible part).
  SDL_Texture* prescaled(const Draw& d) {
    if (!surface_ || (!ownPaths_ && !textLike_.count(d.tex)) || SDL_GetRenderTarget(renderer_)) return nullptr;
    const int w = static_cast<int>(d.dst.w), h = static_cast<int>(d.dst.h);  // as the renderer truncates
    if (w <= 0 || h <= 0 || (w == d.src.w && h == d.src.h && !d.flipX)) return nullptr;
    if (frameClip_ && stretchedToClip(d, *frameClip_)) return nullptr;
    const ScaledKey key{d.tex, d.src.x, d.src.y, d.src.w, d.src.h, w, h, d.flipX};
    if (auto it = scaled_.find(key); it != scaled_.end()) {
      it->second.lastUse = frame_;
      return it->second.tex;
    }
    Pixels from = pixels(d.tex);
    if (!from.data || d.src.x < 0 || d.src.y < 0 || d.src.x + d.src.w > from.w || d.src.y + d.src.h > from.h)
      return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    Pixels to = t ? pixels(t) : Pixels{};
    SurfacePtr a(from.data ? SDL_CreateRGBSurfaceWithFormatFrom(from.data, from.w, from.h, 32, from.pitch, SDL_PIXELFORMAT_ARGB8888) : nullptr);
    SurfacePtr b(to.data ? SDL_CreateRGBSurfaceWithFormatFrom(to.data, w, h, 32, to.pitch, SDL_PIXELFORMAT_ARGB8888) : nullptr);
    SDL_Rect part = d.src;
    // The stretch the renderer itself would make into its temporary surface; a flip mirrors the
    // stretched rows, as the renderer's flip does.
    if (!a || !b || SDL_SoftStretchLinear(a.get(), &part, b.get(), nullptr) != 0) {
      if (t) SDL_DestroyTexture(t);
      return nullptr;
    }
    if (d.flipX)
      for (int row = 0; row < h; ++row) {
        auto* r = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(to.data) + row * to.pitch);
        std::reverse(r, r + w);
      }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (textLike_.count(d.tex)) textLike_.insert(t);
    keepScaled(key, t, w, h);
    return t;
  }

  /// The software renderer turns a copy by stretching it to the drawn size, then turning that into
  /// a fresh surface, at every draw. On the device's own surface, the turned raster is made once
  /// by the same steps and kept while it is drawn; it then lands as an upright copy, of which
  /// only what is inside the target is drawn. Its place is set in `at`. Null where SDL must turn
  /// it itself (a texture whose pixels the device cannot read).
  SDL_Texture* turned(const Draw& d, SDL_Rect& at) {
    if (!ownPaths_ || SDL_GetRenderTarget(renderer_)) return nullptr;
    at = turnedPlace(d.dst, d.angle);
    if (at.w <= 0 || at.h <= 0) return nullptr;
    // A right-angled turn copies pixels wherever its centre lies; any other samples about it.
    const bool right = rightAngled(d.angle);
    const ScaledKey key{d.tex, d.src.x, d.src.y, d.src.w, d.src.h, static_cast<int>(d.dst.w), static_cast<int>(d.dst.h),
                        d.flipX, d.angle, right ? 0.f : d.dst.w, right ? 0.f : d.dst.h};
    if (auto it = scaled_.find(key); it != scaled_.end()) {
      it->second.lastUse = frame_;
      return it->second.tex;
    }
    Pixels from = pixels(d.tex);
    SurfacePtr whole(from.data ? SDL_CreateRGBSurfaceWithFormatFrom(from.data, from.w, from.h, 32, from.pitch, SDL_PIXELFORMAT_ARGB8888) : nullptr);
    SurfacePtr raster(whole ? turnedRaster(*whole, d.src, d.dst, d.angle, d.flipX) : nullptr);
    if (!raster || raster->w != at.w || raster->h != at.h) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, at.w, at.h);
    if (!t || SDL_UpdateTexture(t, nullptr, raster->pixels, raster->pitch) != 0) {
      if (t) SDL_DestroyTexture(t);
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    keepScaled(key, t, at.w, at.h);
    return t;
  }

  // Redraws the last finished frame into an offscreen target of the game's size and reads it back
  // into `pixels` in `format`; the window's own back buffer is undefined once presented.
  bool replayLastFrame(Uint32 format, void* pixels, int pitch, std::string& error) {
    if (!SDL_RenderTargetSupported(renderer_)) {
      error = "Could not take a screenshot: the renderer cannot draw offscreen";
      return false;
    }
    // Kept for the next picture: a video reads one back every other frame.
    if (!readTarget_)
      readTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    bool ok = readTarget_ && SDL_SetRenderTarget(renderer_, readTarget_) == 0;
    if (ok) {
      replay(finished_);
      ok = SDL_RenderReadPixels(renderer_, nullptr, format, pixels, pitch) == 0;
    }
    if (!ok) error = "Could not take a screenshot: " + sdlError();
    SDL_SetRenderTarget(renderer_, previous);
    stale_ = true;  // some renderers lose the window's picture when the target changes
    return ok;
  }

  const Texture* use(CachedTexture& c) {
    c.lastUse = frame_;
    return c.tex.sdl ? &c.tex : nullptr;
  }

  static bool isOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x)
        if ((row[x] & s->format->Amask) != s->format->Amask) return false;
    }
    return true;
  }

  CachedTexture makeTexture(SDL_Surface* s) {
    CachedTexture c;
    if (!s) return c;
    // Textures for the device's own surface share its layout, for which the software blitters are fast.
    // Those that came in that layout already (text) were blended by the generic blitter while
    // the target had another; they keep its arithmetic, so the pictures stay as they were.
    const bool textLike = surface_ && s->format->format == SDL_PIXELFORMAT_ARGB8888;
    SurfacePtr converted;
    if (surface_ && s->format->format != surface_->format->format) {
      converted.reset(SDL_ConvertSurfaceFormat(s, surface_->format->format, 0));
      if (converted) s = converted.get();
    }
    SDL_Texture* t = nullptr;
    if (surface_ && s->format->format == SDL_PIXELFORMAT_ARGB8888) {
      // Streaming, so the device can read its pixels back for the stretches and tints it makes itself.
      t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
      if (t && SDL_UpdateTexture(t, nullptr, s->pixels, s->pitch) != 0) {
        SDL_DestroyTexture(t);
        t = nullptr;
      }
    }
    if (!t) t = SDL_CreateTextureFromSurface(renderer_, s);
    if (!t) {
      if (!textureErrorLogged_) log().error("Could not create a texture: " + sdlError());
      textureErrorLogged_ = true;
      return c;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (textLike) textLike_.insert(t);
    c.tex = {t, s->w, s->h, isOpaque(s)};
    return c;
  }

  SvgFile& svgFile(const std::string& path) {
    auto [it, inserted] = svgFiles_.try_emplace(path);
    if (inserted) {
      std::string error;
      it->second.readable = readFile(path, FileKind::Sprite, it->second.bytes, error) && !it->second.bytes.empty();
      if (!it->second.readable) failOnce(path);
    }
    return it->second;
  }

  void failOnce(const std::string& path) {
    if (failedPaths_.insert(path).second) log().error("Error loading file: " + path);
  }

  static int fontKey(i18n::Face face, bool bold, int size) {
    return (size * 2 + (bold ? 1 : 0)) * 4 + static_cast<int>(face);
  }

  TTF_Font* font(i18n::Face face, bool bold, int size) {
    const int which = static_cast<int>(face) * 2 + (bold ? 1 : 0);
    if (!ttfReady_ || fontFailed_.count(which)) return nullptr;
    const int key = fontKey(face, bold, size);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
      it->second.lastUse = frame_;
      return it->second.font;
    }
    const std::string path = fontPath(face, bold);
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f) {
      fontFailed_.insert(which);
      log().error("Error loading font: " + path + " (" + TTF_GetError() + ")");
      return nullptr;
    }
    fonts_[key] = {f, frame_};
    return f;
  }

  bool stale(std::uint64_t lastUse) const { return frame_ - lastUse > kEvictAfterFrames; }

  void evict() {
    for (auto* cache : {&svgTextures_, &texts_}) {
      for (auto it = cache->begin(); it != cache->end();) {
        if (!stale(it->second.lastUse)) {
          ++it;
          continue;
        }
        if (it->second.tex.sdl) forget(static_cast<SDL_Texture*>(it->second.tex.sdl));
        it = cache->erase(it);
      }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
      if (frame_ - it->second.lastUse <= kEvictScaledAfterFrames) {
        ++it;
        continue;
      }
      scaledBytes_ -= it->second.bytes;
      destroy(it->second.tex);
      it = scaled_.erase(it);
    }
    while (scaledBytes_ > kScaledBudgetBytes) {
      auto oldest = scaled_.end();
      for (auto it = scaled_.begin(); it != scaled_.end(); ++it)
        if (it->second.lastUse + 1 < frame_ && (oldest == scaled_.end() || it->second.lastUse < oldest->second.lastUse))
          oldest = it;
      if (oldest == scaled_.end()) break;  // all drawn in the last frame
      scaledBytes_ -= oldest->second.bytes;
      destroy(oldest->second.tex);
      scaled_.erase(oldest);
    }
    for (auto it = fonts_.begin(); it != fonts_.end();) {
      if (!stale(it->second.lastUse)) {
        ++it;
        continue;
      }
      TTF_CloseFont(it->second.font);
      it = fonts_.erase(it);
    }
  }

  void keepScaled(const ScaledKey& key, SDL_Texture* t, int w, int h) {
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    scaled_[key] = {t, frame_, bytes};
    scaledBytes_ += bytes;
  }

  /// Destroys a cached texture and the rasters made from it.
  void forget(SDL_Texture* t) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
      if (it->first.tex != t) {
        ++it;
        continue;
      }
      scaledBytes_ -= it->second.bytes;
      destroy(it->second.tex);
      it = scaled_.erase(it);
    }
    destroy(t);
  }

  void destroy(SDL_Texture* t) {
    textLike_.erase(t);
    runs_.erase(t);
    SDL_DestroyTexture(t);
  }

  void dropTextures() {
    if (readTarget_) SDL_DestroyTexture(readTarget_);
    readTarget_ = nullptr;
    for (auto& [key, c] : scaled_) SDL_DestroyTexture(c.tex);
    scaled_.clear();
    scaledBytes_ = 0;
    textLike_.clear();
    runs_.clear();
    for (auto* cache : {&svgTextures_, &texts_}) {
      for (auto& [key, c] : *cache)
        if (c.tex.sdl) SDL_DestroyTexture(static_cast<SDL_Texture*>(c.tex.sdl));
      cache->clear();
    }
  }

  SDL_Window* window_;  // the backend's, null headless
  // The device's own ARGB8888 surface, which the software renderer draws on: headless, or a
  // window drawn in software (over the pixels of the picture it shows); null on an accelerated
  // window.
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  SDL_Texture* readTarget_ = nullptr;  // where a window's last frame is drawn again to be read
  int width_, height_;
  bool ttfReady_ = false;
  std::uint64_t frame_ = 0;
  FrameRecord current_, finished_;
  std::unordered_map<std::string, SvgFile> svgFiles_;
  std::unordered_map<std::string, CachedTexture> svgTextures_, texts_;
  std::unordered_map<int, CachedFont> fonts_;
  // Rasters at a drawn size or turn (on the device's own surface), by the texture and part they
  // come from; each goes a few frames after its last draw, or with its texture.
  std::unordered_map<ScaledKey, ScaledTexture, ScaledKeyHash> scaled_;
  std::size_t scaledBytes_ = 0;
  std::optional<SDL_Rect> clip_;       // where draws land now: the frame's clip within area_
  std::optional<SDL_Rect> frameClip_;  // the clip the frame's draws set
  std::optional<SDL_Rect> area_;       // the part of the target being drawn again, if not all
  std::vector<SDL_Rect> dirtyAreas_;
  std::optional<SDL_Color> pendingClear_;  // own surface: a clear of all of it not made yet
  std::unordered_set<SDL_Texture*> textLike_;  // own surface: textures blended with the generic arithmetic
  std::unordered_map<SDL_Texture*, Runs> runs_;
  std::vector<Draw> quadCopies_;  // a geometry draw's rectangles, kept for its capacity
  std::unordered_set<std::string> failedPaths_, textErrors_;
  std::unordered_set<int> fontFailed_;  // typeface and weight whose file would not open
  bool geometryErrorLogged_ = false, textureErrorLogged_ = false;
  bool stale_ = true;  // what the target shows is not finished_
  bool surfaceHolds_ = false;  // the device's own surface holds finished_'s picture
  Shown shown_;
  bool ownPaths_;  // the device's own ways of drawing on its own surface, else SDL's renderer's
  std::uint64_t drawnFrames_ = 0;
};

bool fail(std::string& error, const std::string& what) {
  error = what + ": " + sdlError();
  log().error(error);
  return false;
}

}  // namespace

bool RenderDevice::sizeOk(int w, int h, std::string& error) {
  if (w > 0 && h > 0 && w <= kMaxScreenSide && h <= kMaxScreenSide) return true;
  error = "Bad screen size " + std::to_string(w) + "x" + std::to_string(h);
  log().error(error);
  return false;
}

std::unique_ptr<RenderDevice> makeWindowDevice(SDL_Window* window, SDL_Renderer* renderer, int w, int h) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
    // Drawn as headless runs draw, with their kept rasters and exact rows, onto the pixels of
    // one texture that the window's renderer only has to show.
    if (Picture p = makePicture(renderer, w, h); p.drawer)
      return std::make_unique<SdlRenderDevice>(window, p.surface, p.drawer, w, h, Shown{renderer, p.picture});
    log().warning("Could not draw the window's picture on its own (" + sdlError() + "); the renderer draws it");
  }
  return std::make_unique<SdlRenderDevice>(window, nullptr, renderer, w, h);
}

SDL_Surface* svgSurface(const std::string& path, int w, int h, std::string& error) {
  std::string bytes;
  if (!readFile(path, FileKind::Sprite, bytes, error)) return nullptr;
  SurfacePtr s = rasteriseSvg(bytes, w, h);
  if (!s) error = "cannot draw '" + path + "' as an SVG picture";
  return s.release();
}

std::unique_ptr<RenderDevice> RenderDevice::createHeadless(int w, int h, std::string& error, bool ownPaths) {
  if (!sizeOk(w, h, error)) return nullptr;
  // ARGB8888 is the layout SDL's software blitters are written for; with RGBA every blend took
  // the generic per-pixel path.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    fail(error, "Could not create the headless surface");
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    fail(error, "Could not create the software renderer");
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::make_unique<SdlRenderDevice>(nullptr, surface, renderer, w, h, Shown{}, ownPaths);
}

namespace {
std::string& cjkFontDir() {
  static std::string dir;
  return dir;
}
}  // namespace

std::string fontPath(bool bold) {
  const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  if (const char* dir = std::getenv("MIMICAT_FONT_DIR"); dir && *dir)
    return (std::filesystem::path(dir) / name).string();
  return std::string("/usr/share/fonts/truetype/dejavu/") + name;
}

std::string fontPath(i18n::Face face, bool bold) {
  const char* weight = bold ? "Bold" : "Regular";
  switch (face) {
    case i18n::Face::Latin: return fontPath(bold);
    case i18n::Face::Japanese: return (std::filesystem::path(cjkFontDir()) / (std::string("NotoSansCJKjp-") + weight + ".otf")).string();
    case i18n::Face::Chinese: return (std::filesystem::path(cjkFontDir()) / (std::string("NotoSansCJKsc-") + weight + ".otf")).string();
  }
  return fontPath(bold);
}

void setCjkFontDir(const std::string& dir) { cjkFontDir() = dir; }

float drawTextLines(RenderDevice& d, const i18n::TextFit& fit, bool bold, i18n::Face face, const Rect& box, int align,
                    Color tint) {
  const float step = static_cast<float>(fit.lineStep);
  const float first = box.y + box.h * 0.5f - step * static_cast<float>(fit.lines.size() - 1) * 0.5f;
  for (std::size_t i = 0; i < fit.lines.size(); ++i) {
    const Texture* tex = d.text(fit.lines[i], fit.px, bold, face);
    if (!tex) continue;
    const float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
    const float x = align == 1 ? box.x + (box.w - tw) * 0.5f : align == 2 ? box.x + box.w - tw : box.x;
    const float y = first + step * static_cast<float>(i) - th * 0.5f;
    const Vec2 corners[4] = {{x, y}, {x + tw, y}, {x + tw, y + th}, {x, y + th}};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    d.drawQuad(corners, tex, tint, uv);
  }
  return fit.width;
}

}  // namespace eng
