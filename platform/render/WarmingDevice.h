// Drawing a scene's first picture a slice at a time: the pictures a frame has not made yet
// (SVG rasters, text lines) are made until the slice's time is spent, and the rest wait for the
// next pass. A page draws its first scene so, in several short tasks behind its loading screen,
// rather than in one that blocks it; the first frame shown then finds every raster made.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/RenderDevice.h"

namespace eng {

class WarmingDevice final : public RenderDevice {
 public:
  using Clock = std::function<double()>;  // milliseconds, from any origin
  /// Draws through `inner`; each pass makes new pictures for `sliceMs` at most (the one that
  /// crosses it finishes). `now` is the clock the slice is measured by (a steady clock unless
  /// given).
  WarmingDevice(RenderDevice& inner, double sliceMs, Clock now = {});

  /// Starts a pass: its slice is whole again.
  void beginPass();
  /// True when the pass made or found every picture it was asked for: a whole picture was drawn.
  bool passComplete() const { return !skipped_; }

  int width() const override { return inner_.width(); }
  int height() const override { return inner_.height(); }
  bool headless() const override { return inner_.headless(); }
  void beginFrame(Color clear) override { inner_.beginFrame(clear); }
  void drawQuad(const Vec2 corners[4], const Texture* tex, Color tint, const Vec2 uv[4]) override {
    inner_.drawQuad(corners, tex, tint, uv);
  }
  void fillRect(const Rect& r, Color c) override { inner_.fillRect(r, c); }
  void drawGlow(const Rect& r, const Texture& tex, Color tint) override { inner_.drawGlow(r, tex, tint); }
  void clearRect(const Rect& r, Color c) override { inner_.clearRect(r, c); }
  void setClip(const Rect& r) override { inner_.setClip(r); }
  void clearClip() override { inner_.clearClip(); }
  void drawGeometry(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                    const Texture* tex) override {
    inner_.drawGeometry(vertices, indices, tex);
  }
  const Texture* svg(const std::string& path, int pxW, int pxH) override;
  const Texture* text(const std::string& utf8, int pixelSize, bool bold, i18n::Face face) override;
  float textWidth(const std::string& utf8, int pixelSize, bool bold, i18n::Face face) override {
    return inner_.textWidth(utf8, pixelSize, bold, face);
  }
  void endFrame() override { inner_.endFrame(); }
  std::uint64_t drawnFrames() const override { return inner_.drawnFrames(); }
  bool savePNG(const std::string& path, std::string& error) override { return inner_.savePNG(path, error); }
  bool readPixels(std::uint32_t* argb, std::string& error) override { return inner_.readPixels(argb, error); }
  std::size_t cachedTextures() const override { return inner_.cachedTextures(); }
  void pictureLost() override { inner_.pictureLost(); }
  void texturesLost() override;
  bool resizePicture(int w, int h, std::string& error) override { return inner_.resizePicture(w, h, error); }

 private:
  // Whether a picture not made yet may be made in this pass.
  bool mayMake();
  template <class Make>
  const Texture* made(std::tuple<std::string, int, int, int> key, Make make);

  RenderDevice& inner_;
  double sliceMs_;
  Clock now_;
  double spent_ = 0;
  bool skipped_ = false;
  std::set<std::tuple<std::string, int, int, int>> made_;  // what the inner device holds now
};

}  // namespace eng
