// The blend rows; built with -O3 (see the CMake file) and twice where the compiler can.
#include "platform/render/PixelRows.h"

#include <algorithm>

namespace eng {

namespace {
/// x ÷ 255 rounded down, exact for every x up to 65535, without a division.
inline std::uint32_t div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }
}  // namespace

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r8, std::uint8_t g8, std::uint8_t b8,
             std::uint8_t a8, bool blend) {
  const std::uint32_t mr = r8, mg = g8, mb = b8, ma = a8;
  if (!blend) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t s = in[i];
      out[i] = div255((s >> 24) * ma) << 24 | div255(((s >> 16) & 0xFF) * mr) << 16 |
               div255(((s >> 8) & 0xFF) * mg) << 8 | div255((s & 0xFF) * mb);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    const std::uint32_t s = in[i], d = out[i];
    const std::uint32_t a = div255((s >> 24) * ma), keep = 255 - a;
    const std::uint32_t r = div255(div255(((s >> 16) & 0xFF) * mr) * a) + div255(keep * ((d >> 16) & 0xFF));
    const std::uint32_t g = div255(div255(((s >> 8) & 0xFF) * mg) * a) + div255(keep * ((d >> 8) & 0xFF));
    const std::uint32_t b = div255(div255((s & 0xFF) * mb) * a) + div255(keep * (d & 0xFF));
    out[i] = (a + div255(keep * (d >> 24))) << 24 | r << 16 | g << 8 | b;
  }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void blendRow(const std::uint32_t* in, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t s = in[i], d = out[i];
    const std::uint32_t a = s >> 24, keep = 255 - a;
    const std::uint32_t r = ((((s >> 16) & 0xFF) * a) >> 8) + ((((d >> 16) & 0xFF) * keep) >> 8);
    const std::uint32_t g = ((((s >> 8) & 0xFF) * a) >> 8) + ((((d >> 8) & 0xFF) * keep) >> 8);
    const std::uint32_t b = (((s & 0xFF) * a) >> 8) + (((d & 0xFF) * keep) >> 8);
    const std::uint32_t alpha = ((a * 255) >> 8) + (((d >> 24) * keep) >> 8);
    const std::uint32_t mixed = alpha << 24 | r << 16 | g << 8 | b;
    out[i] = a == 0 ? d : a == 255 ? s : mixed;
  }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void overRow(const std::uint32_t* in, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t s = in[i], d = out[i];
    const auto a = static_cast<std::int32_t>(s >> 24);
    const auto towards = [a](std::uint32_t sc, std::uint32_t dc) {
      const auto from = static_cast<std::int32_t>(dc);
      return static_cast<std::uint32_t>(from + (((static_cast<std::int32_t>(sc) - from) * a) >> 8));
    };
    const std::uint32_t r = towards((s >> 16) & 0xFF, (d >> 16) & 0xFF);
    const std::uint32_t g = towards((s >> 8) & 0xFF, (d >> 8) & 0xFF);
    const std::uint32_t b = towards(s & 0xFF, d & 0xFF);
    const std::uint32_t alpha = static_cast<std::uint32_t>(a) + (((d >> 24) * (255 - static_cast<std::uint32_t>(a))) >> 8);
    const std::uint32_t mixed = alpha << 24 | r << 16 | g << 8 | b;
    out[i] = a == 0 ? d : a == 255 ? s : mixed;
  }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void addRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r8, std::uint8_t g8, std::uint8_t b8,
            std::uint8_t a8) {
  const std::uint32_t mr = r8, mg = g8, mb = b8, ma = a8;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t s = in[i], d = out[i];
    const std::uint32_t a = div255((s >> 24) * ma);
    const std::uint32_t r = std::min<std::uint32_t>(255, ((d >> 16) & 0xFF) + div255(div255(((s >> 16) & 0xFF) * mr) * a));
    const std::uint32_t g = std::min<std::uint32_t>(255, ((d >> 8) & 0xFF) + div255(div255(((s >> 8) & 0xFF) * mg) * a));
    const std::uint32_t b = std::min<std::uint32_t>(255, (d & 0xFF) + div255(div255((s & 0xFF) * mb) * a));
    out[i] = (d & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void fillRow(std::uint32_t* out, int n, std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, std::uint8_t a8) {
  const std::uint32_t a = a8, keep = 255 - a;
  const std::uint32_t r = div255(r8 * a), g = div255(g8 * a), b = div255(b8 * a);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = out[i];
    out[i] = (div255(keep * (d >> 24)) + a) << 24 | (div255(keep * ((d >> 16) & 0xFF)) + r) << 16 |
             (div255(keep * ((d >> 8) & 0xFF)) + g) << 8 | (div255(keep * (d & 0xFF)) + b);
  }
}

}  // namespace eng
