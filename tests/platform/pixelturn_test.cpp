// A turned raster made once and laid as an upright copy against SDL's software renderer turning
// the same draw itself: the pictures of turned sprites stay what SDL drew.
#include <gtest/gtest.h>

#include <SDL.h>

#include <random>

#include "platform/render/PixelTurn.h"

namespace {

// The target is larger than the 30x50 texture, so background shows around the sprite and a case
// can hang it over an edge.
constexpr int kW = 96, kH = 80;

// One draw to compare: `src` is cut from the texture, `dst` is the place before turning, `angle`
// is in degrees clockwise, and `mod` carries the colour and alpha factors.
struct Case {
  const char* name;
  SDL_Rect src;
  SDL_FRect dst;
  double angle;
  bool flip;
  SDL_Color mod;
};

// The caller frees the surface. With `opaque` set, alpha is forced to 255 everywhere, as the
// background needs; otherwise clear, solid and mixed pixels alternate.
SDL_Surface* randomSurface(int w, int h, std::mt19937& rng, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = static_cast<std::uint32_t>(rng());
      // Clear and opaque stretches among the mixed pixels, as sprites have.
      if (opaque || (x / 5 + y) % 3 == 0) p |= 0xFF000000u;
      // Clearing comes after the opaque step and wins where both patterns meet: at x 0, y 3 the
      // first test gives 3 % 3 = 0 and this one 1 % 4 = 1, so the pixel ends clear. Its colour
      // bits stay.
      if (!opaque && (x / 7 + y / 2) % 4 == 1) p &= 0x00FFFFFFu;
      // `pitch` counts bytes and may include padding, so the row is found in bytes before the cast
      // to pixels.
      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch)[x] = p;
    }
  return s;
}

// Walks the size of `a`, so `b` must be at least as large and also 32 bits a pixel. `where` is
// written only when a difference is found.
bool samePixels(const SDL_Surface* a, const SDL_Surface* b, std::string& where) {
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const auto pa = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch)[x];
      const auto pb = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch)[x];
      if (pa != pb) {
        where = std::to_string(x) + "," + std::to_string(y);
        return false;
      }
    }
  return true;
}

}  // namespace

TEST(PixelTurnTest, ATurnedRasterLaidUprightIsWhatTheRendererDrawsTurned) {
  const SDL_Color white{255, 255, 255, 255};
  const Case cases[] = {
      {"a quarter turn back, whole", {0, 0, 30, 50}, {20, 10, 30, 50}, -90, false, white},
      {"a quarter turn, faded", {0, 0, 30, 50}, {20, 10, 30, 50}, 90, false, {255, 255, 255, 230}},
      // Float noise in the drawn size: one pixel short, so the renderer stretches first.
      {"a quarter turn, stretched by a pixel", {0, 0, 30, 50}, {20.4f, 10.7f, 29.99f, 49.99f}, -90, false, white},
      {"a half turn, mirrored and tinted", {0, 0, 30, 50}, {5, 5, 30, 50}, 180, true, {200, 120, 40, 255}},
      {"a quarter turn, cut out and stretched", {4, 6, 20, 30}, {-10.5f, 30.2f, 61, 17}, -90, false, white},
      {"partly off the target", {0, 0, 30, 50}, {-20, -15, 30, 50}, 270, true, white},
      {"any angle, smooth", {0, 0, 30, 50}, {30, 12, 30, 50}, 37.5, false, white},
      {"any angle, mirrored, stretched and faded", {2, 3, 25, 40}, {20.3f, 14.8f, 44.6f, 33.2f}, -123.25, true,
       {255, 128, 255, 180}},
      {"nearly a quarter turn", {0, 0, 30, 50}, {20, 10, 30, 50}, -89.99999, false, white},
  };
  std::mt19937 rng(5);
  SDL_Surface* texture = randomSurface(30, 50, rng, false);
  SDL_Surface* background = randomSurface(kW, kH, rng, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy per case, so nothing drawn by an earlier case is left beneath this one.
    SDL_Surface* want = SDL_ConvertSurfaceFormat(background, SDL_PIXELFORMAT_ARGB8888, 0);
    // The renderer draws straight into the pixels of `want`, which must therefore be freed after
    // it.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(want);
    ASSERT_TRUE(r) << SDL_GetError();
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, texture->w, texture->h);
    SDL_UpdateTexture(t, nullptr, texture->pixels, texture->pitch);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(t, c.mod.r, c.mod.g, c.mod.b);
    SDL_SetTextureAlphaMod(t, c.mod.a);
    // The null centre makes SDL turn about the middle of `dst`.
    ASSERT_EQ(SDL_RenderCopyExF(r, t, &c.src, &c.dst, c.angle, nullptr, c.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE), 0);
    // SDL may queue draws, so `want` is not ready to compare before the flush.
    SDL_RenderFlush(r);

    SDL_Surface* got = SDL_ConvertSurfaceFormat(background, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* raster = eng::turnedRaster(*texture, c.src, c.dst, c.angle, c.flip);
    ASSERT_TRUE(raster);
    SDL_Rect at = eng::turnedPlace(c.dst, c.angle);
    // The sizes are compared before the blit, because SDL_BlitSurface writes the clipped rectangle
    // back into `at`.
    EXPECT_EQ(raster->w, at.w);
    EXPECT_EQ(raster->h, at.h);
    SDL_SetSurfaceBlendMode(raster, SDL_BLENDMODE_BLEND);
    // Tint and fade are applied while laying the raster; turnedRaster is never told of them.
    SDL_SetSurfaceColorMod(raster, c.mod.r, c.mod.g, c.mod.b);
    SDL_SetSurfaceAlphaMod(raster, c.mod.a);
    SDL_BlitSurface(raster, nullptr, got, &at);
    std::string where;
    EXPECT_TRUE(samePixels(got, want, where)) << "first difference at " << where;
    // Two targets left untouched would also match each other, so the draw must have changed
    // something.
    EXPECT_FALSE(samePixels(got, background, where)) << "nothing was drawn";

    SDL_FreeSurface(raster);
    SDL_FreeSurface(got);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(want);
  }
  SDL_FreeSurface(background);
  SDL_FreeSurface(texture);
}
