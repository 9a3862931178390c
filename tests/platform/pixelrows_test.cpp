// The device's own blend rows against SDL's blitters on the same pixels: the headless pictures
// stay what SDL drew.
#include <gtest/gtest.h>

#include <SDL.h>

#include <random>
#include <vector>

#include "platform/render/PixelRows.h"

namespace {

constexpr std::uint32_t kPastTheRow = 0xDEADBEEF;  // beside a row, where nothing may be written

/// Runs `check` with the rows eight pixels a step (where this processor can) and pixel by pixel.
template <class Check>
void bothWays(const Check& check) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "eight pixels a step" : "pixel by pixel");
    eng::allowWideRows(wide);
    check();
  }
  eng::allowWideRows(true);
}

struct Case {
  const char* name;
  Uint32 srcFormat, dstFormat;
  bool tint, blend;
  bool add = false;  // added on (glows) rather than laid over
};

/// Random pixels, with fully clear and fully opaque ones among them, blended by SDL from a
/// surface of `srcFormat` onto one of `dstFormat`; the result read back as ARGB8888.
std::vector<std::uint32_t> sdlBlend(const Case& c, const std::vector<std::uint32_t>& src, const std::vector<std::uint32_t>& dst,
                                    SDL_Color mod) {
  const int n = static_cast<int>(src.size());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, c.srcFormat);
  SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, c.dstFormat);
  const SDL_PixelFormat* argb = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  auto convert = [argb](std::uint32_t p, const SDL_PixelFormat* to) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(p, argb, &r, &g, &b, &a);
    return SDL_MapRGBA(to, r, g, b, a);
  };
  for (int i = 0; i < n; ++i) {
    static_cast<Uint32*>(s->pixels)[i] = convert(src[static_cast<std::size_t>(i)], s->format);
    static_cast<Uint32*>(d->pixels)[i] = convert(dst[static_cast<std::size_t>(i)], d->format);
  }
  SDL_SetSurfaceBlendMode(s, c.add ? SDL_BLENDMODE_ADD : c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetSurfaceColorMod(s, mod.r, mod.g, mod.b);
  SDL_SetSurfaceAlphaMod(s, mod.a);
  SDL_BlitSurface(s, nullptr, d, nullptr);
  std::vector<std::uint32_t> out(src.size());
  for (int i = 0; i < n; ++i) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(static_cast<Uint32*>(d->pixels)[i], d->format, &r, &g, &b, &a);
    out[static_cast<std::size_t>(i)] = SDL_MapRGBA(argb, r, g, b, a);
  }
  SDL_FreeFormat(const_cast<SDL_PixelFormat*>(argb));
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
  return out;
}

}  // namespace

TEST(PixelRowsTest, BlendLikeSdlsBlittersBitForBit) {
  // Tinted copies and blends take SDL's generic arithmetic in any layout; an untinted blend takes
  // the steps of its per-pixel alpha blitters, which differ between one layout and two.
  const Case cases[] = {
      {"tinted blend", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, true, true},
      {"tinted blend, same layout", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, true, true},
      {"tinted copy", SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ABGR8888, true, false},
      {"untinted blend between layouts", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, false, true},
      {"untinted blend", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, false, true},
      {"tinted add", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, true, true, true},
      {"untinted add", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, false, true, true},
  };
  std::mt19937 rng(11);
  bothWays([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (int round = 0; round < 28; ++round) {
        // Rows a few pixels wide (particles), then odd widths that leave a few after the whole steps.
        const int n = round < 8 ? 1 + round : 1 + static_cast<int>(rng() % 700);
        std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), dst(src.size());
        for (std::size_t i = 0; i < src.size(); ++i) {
          src[i] = static_cast<std::uint32_t>(rng());
          dst[i] = static_cast<std::uint32_t>(rng());
          if (i % 7 == 0) src[i] |= 0xFF000000u;
          if (i % 11 == 0) src[i] &= 0x00FFFFFFu;
          if (i % 5 == 0) dst[i] |= 0xFF000000u;
        }
        const SDL_Color mod = c.tint ? SDL_Color{static_cast<Uint8>(rng()), static_cast<Uint8>(rng()), static_cast<Uint8>(rng()),
                                                 static_cast<Uint8>(round % 2 ? 255 : rng())}
                                     : SDL_Color{255, 255, 255, 255};
        const std::vector<std::uint32_t> want = sdlBlend(c, src, dst, mod);
        std::vector<std::uint32_t> got = dst;
        got.resize(got.size() + 8, kPastTheRow);
        if (c.add)
          eng::addRow(src.data(), got.data(), n, mod.r, mod.g, mod.b, mod.a);
        else if (c.tint)
          eng::tintRow(src.data(), got.data(), n, mod.r, mod.g, mod.b, mod.a, c.blend);
        else if (c.srcFormat != c.dstFormat)
          eng::overRow(src.data(), got.data(), n);
        else
          eng::blendRow(src.data(), got.data(), n);
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "pixel " << i << " of " << n;
        for (std::size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], kPastTheRow) << "written past the row";
      }
    }
  });
}

TEST(PixelRowsTest, FillLikeSdlsBlendedRectangleBitForBit) {
  std::mt19937 rng(13);
  bothWays([&] {
    for (int round = 0; round < 48; ++round) {
      const int n = round < 8 ? 1 + round : 1 + static_cast<int>(rng() % 700);
      SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, SDL_PIXELFORMAT_ARGB8888);
      auto* px = static_cast<std::uint32_t*>(d->pixels);
      for (int i = 0; i < n; ++i) px[i] = static_cast<std::uint32_t>(rng()) | (i % 5 == 0 ? 0xFF000000u : 0);
      std::vector<std::uint32_t> got(px, px + n);
      got.resize(got.size() + 8, kPastTheRow);
      const auto c = static_cast<std::uint32_t>(rng());
      const Uint8 r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      const Uint8 a = round % 4 == 0 ? 255 : round % 4 == 1 ? 0 : static_cast<Uint8>(c >> 24);
      SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(d);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, r, g, b, a);
      SDL_RenderFillRect(renderer, nullptr);
      SDL_RenderFlush(renderer);
      eng::fillRow(got.data(), n, r, g, b, a);
      for (int i = 0; i < n; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], px[i]) << "pixel " << i << " of " << n;
      for (std::size_t i = static_cast<std::size_t>(n); i < got.size(); ++i)
        ASSERT_EQ(got[i], kPastTheRow) << "written past the row";
      SDL_DestroyRenderer(renderer);
      SDL_FreeSurface(d);
    }
  });
}
