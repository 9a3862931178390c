// The software renderer's turn, step for step: the bounds from the corners' pixel centres, a
// plain copy for right angles, and 16.16 fixed-point bilinear sampling for any other angle.
#include "platform/render/PixelTurn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace eng {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// The right angles in the turn, 0..3, or -1 when it is not a whole number of them.
int quarterTurns(double angle) {
  int q = static_cast<int>(angle / 90);
  if (q != angle / 90) return -1;
  q %= 4;
  return q < 0 ? q + 4 : q;
}

void turnRightAngled(const SDL_Surface& src, SDL_Surface& dst, int quarters, bool flipX) {
  // Byte steps through the source for one pixel along a target row, and from one row's end to
  // the next one's start.
  const std::ptrdiff_t pitch = src.pitch;
  const std::ptrdiff_t bpp = flipX ? -4 : 4;
  std::ptrdiff_t stepX = 0, stepY = 0;
  int signX = 1, signY = 1;
  switch (quarters) {
    case 0:
      stepX = bpp;
      stepY = pitch - src.w * stepX;
      break;
    case 1:
      stepX = -pitch;
      stepY = bpp - stepX * src.h;
      signY = -1;
      break;
    case 2:
      stepX = -bpp;
      stepY = -src.w * stepX - pitch;
      signX = signY = -1;
      break;
    default:
      stepX = pitch;
      stepY = -stepX * src.h - bpp;
      signX = -1;
      break;
  }
  if (flipX) signX = -signX;
  const auto* in = static_cast<const std::uint8_t*>(src.pixels);
  auto* out = static_cast<std::uint8_t*>(dst.pixels);
  std::ptrdiff_t s = 0;
  if (signX < 0) s += (src.w - 1) * 4;
  if (signY < 0) s += (src.h - 1) * pitch;
  for (int y = 0; y < dst.h; ++y, s += stepY) {
    std::uint8_t* row = out + static_cast<std::ptrdiff_t>(y) * dst.pitch;
    if (stepX == 4) {
      std::memcpy(row, in + s, static_cast<std::size_t>(dst.w) * 4);
      s += static_cast<std::ptrdiff_t>(dst.w) * 4;
      continue;
    }
    for (int x = 0; x < dst.w; ++x, s += stepX) std::memcpy(row + x * 4, in + s, 4);
  }
}

void turnSmoothly(const SDL_Surface& src, SDL_Surface& dst, int isin, int icos, bool flipX, const SDL_Rect& bounds,
                  SDL_FPoint centre) {
  const int sw = src.w - 1;
  const int cx = static_cast<int>(static_cast<double>(centre.x) * 65536.0);
  const int cy = static_cast<int>(static_cast<double>(centre.y) * 65536.0);
  constexpr int kHalf = 1 << 15;
  const auto* in = static_cast<const std::uint8_t*>(src.pixels);
  for (int y = 0; y < dst.h; ++y) {
    auto* out = static_cast<std::uint8_t*>(dst.pixels) + static_cast<std::ptrdiff_t>(y) * dst.pitch;
    const double srcX = bounds.x + 0 + 0.5 - static_cast<double>(centre.x);
    const double srcY = bounds.y + y + 0.5 - static_cast<double>(centre.y);
    int sdx = static_cast<int>((icos * srcX - isin * srcY) + cx - kHalf);
    int sdy = static_cast<int>((isin * srcX + icos * srcY) + cy - kHalf);
    for (int x = 0; x < dst.w; ++x, sdx += icos, sdy += isin, out += 4) {
      int dx = sdx >> 16;
      const int dy = sdy >> 16;
      if (flipX) dx = sw - dx;
      if (dx <= -1 || dy <= -1 || dx >= src.w - 1 || dy >= src.h - 1) continue;
      const std::uint8_t* p00 = in + static_cast<std::ptrdiff_t>(dy) * src.pitch + dx * 4;
      const std::uint8_t* p01 = p00 + 4;
      const std::uint8_t* p10 = p00 + src.pitch;
      const std::uint8_t* p11 = p10 + 4;
      if (flipX) std::swap(p00, p01), std::swap(p10, p11);
      const int ex = sdx & 0xffff, ey = sdy & 0xffff;
      for (int k = 0; k < 4; ++k) {  // each byte alike, whatever channel it holds
        const int t1 = ((((p01[k] - p00[k]) * ex) >> 16) + p00[k]) & 0xff;
        const int t2 = ((((p11[k] - p10[k]) * ex) >> 16) + p10[k]) & 0xff;
        out[k] = static_cast<std::uint8_t>((((t2 - t1) * ey) >> 16) + t1);
      }
    }
  }
}

/// Where a picture of w x h pixels lands, relative to its top-left corner, when turned by
/// `angle` degrees clockwise about `centre`; with the cosine and sine the turn then uses.
struct TurnBounds {
  SDL_Rect rect;
  double cosA, sinA;
};

TurnBounds turnedBounds(int w, int h, double angle, SDL_FPoint centre) {
  const double radians = angle * (kPi / 180.0);
  const double s = std::sin(radians), c = std::cos(radians);
  double xs[4], ys[4];
  const double corners[4][2] = {{0.5, 0.5}, {w - 0.5, 0.5}, {0.5, h - 0.5}, {w - 0.5, h - 0.5}};
  for (int i = 0; i < 4; ++i) {
    const double sx = corners[i][0] - static_cast<double>(centre.x), sy = corners[i][1] - static_cast<double>(centre.y);
    xs[i] = c * sx - s * sy + static_cast<double>(centre.x);
    ys[i] = s * sx + c * sy + static_cast<double>(centre.y);
  }
  auto low = [](const double* v) { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); };
  auto high = [](const double* v) { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); };
  const int minX = static_cast<int>(std::floor(low(xs))), maxX = static_cast<int>(std::ceil(high(xs)));
  const int minY = static_cast<int>(std::floor(low(ys))), maxY = static_cast<int>(std::ceil(high(ys)));
  TurnBounds b{{minX, minY, maxX - minX, maxY - minY}, c, -s};  // the sine reversed: turns are clockwise
  // The corners' arithmetic can miss by a pixel on a right angle; there the sizes are known.
  if (const int q = quarterTurns(angle); q >= 0) {
    if (q & 1) {
      b.rect.w = h;
      b.rect.h = w;
      b.cosA = 0;
      b.sinA = q == 1 ? -1 : 1;
    } else {
      b.rect.w = w;
      b.rect.h = h;
      b.cosA = q == 0 ? 1 : -1;
      b.sinA = 0;
    }
  }
  return b;
}

/// The renderer's centre of a turn: the middle of the drawn rectangle, before it is truncated.
SDL_FPoint centreOf(const SDL_FRect& dst) { return {dst.w / 2.0f, dst.h / 2.0f}; }

}  // namespace

bool rightAngled(double angle) { return quarterTurns(angle) >= 0; }

SDL_Rect turnedPlace(const SDL_FRect& dst, double angle) {
  const SDL_Rect r = turnedBounds(static_cast<int>(dst.w), static_cast<int>(dst.h), angle, centreOf(dst)).rect;
  return {static_cast<int>(dst.x) + r.x, static_cast<int>(dst.y) + r.y, r.w, r.h};
}

SDL_Surface* turnedRaster(const SDL_Surface& texture, const SDL_Rect& src, const SDL_FRect& dst, double angle, bool flipX) {
  const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);  // as the renderer truncates
  if (w <= 0 || h <= 0 || src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > texture.w ||
      src.y + src.h > texture.h || texture.format->format != SDL_PIXELFORMAT_ARGB8888)
    return nullptr;
  const SDL_FPoint centre = centreOf(dst);
  const TurnBounds bounds = turnedBounds(w, h, angle, centre);
  if (bounds.rect.w <= 0 || bounds.rect.h <= 0) return nullptr;
  const SDL_Surface* source = &texture;
  SDL_Surface* sized = nullptr;
  if (src.x != 0 || src.y != 0 || src.w != texture.w || src.h != texture.h || w != src.w || h != src.h) {
    // Cut out, and stretched to the drawn size, first.
    sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sized) return nullptr;
    if (w == src.w && h == src.h) {
      for (int row = 0; row < h; ++row)
        std::memcpy(static_cast<std::uint8_t*>(sized->pixels) + static_cast<std::ptrdiff_t>(row) * sized->pitch,
                    static_cast<const std::uint8_t*>(texture.pixels) +
                        static_cast<std::ptrdiff_t>(src.y + row) * texture.pitch + src.x * 4,
                    static_cast<std::size_t>(w) * 4);
    } else {
      SDL_Rect part = src;
      if (SDL_SoftStretchLinear(const_cast<SDL_Surface*>(&texture), &part, sized, nullptr) != 0) {
        SDL_FreeSurface(sized);
        return nullptr;
      }
    }
    source = sized;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, bounds.rect.w, bounds.rect.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    for (int row = 0; row < out->h; ++row)
      std::memset(static_cast<std::uint8_t*>(out->pixels) + static_cast<std::ptrdiff_t>(row) * out->pitch, 0,
                  static_cast<std::size_t>(out->w) * 4);
    if (const int q = quarterTurns(angle); q >= 0)
      turnRightAngled(*source, *out, q, flipX);
    else
      turnSmoothly(*source, *out, static_cast<int>(bounds.sinA * 65536.0), static_cast<int>(bounds.cosA * 65536.0),
                   flipX, bounds.rect, centre);
  }
  if (sized) SDL_FreeSurface(sized);
  return out;
}

}  // namespace eng
