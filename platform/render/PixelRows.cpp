// The blend rows; built with -O3 (see the CMake file) and twice where the compiler can. On
// x86-64 with AVX2, eight pixels a step go through 16-bit lanes by hand (every product of two
// bytes fits one), with the same arithmetic, the last few of a row masked; elsewhere (the
// browser, older processors) a row goes pixel by pixel.
#include "platform/render/PixelRows.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__EMSCRIPTEN__)
#define MIMICAT_WIDE_ROWS 1
#include <immintrin.h>
#endif

namespace eng {

namespace {
/// x ÷ 255 rounded down, exact for every x up to 65535, without a division.
inline std::uint32_t div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

bool wideAllowed = true;

#ifdef MIMICAT_WIDE_ROWS
#define WIDE [[gnu::target("avx2")]] inline
bool wide() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && wideAllowed;
}

/// Each 16-bit lane ÷ 255 rounded down, as div255.
WIDE __m256i div255x(__m256i x) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}
/// In 16-bit lanes (blue, green, red, alpha per pixel): each pixel's alpha in all four of its lanes.
WIDE __m256i alphaEverywhere(__m256i x) {
  const __m256i pick = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7,
                                        14, 15, 14, 15, 14, 15, 14, 15);
  return _mm256_shuffle_epi8(x, pick);
}
WIDE __m256i alphaLanes() { return _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1); }
WIDE __m256i load8(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
WIDE void store8(std::uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
/// Eight pixels as two halves of 16-bit lanes, and back; the halves keep the pixels' order.
WIDE __m256i low(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
WIDE __m256i high(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
WIDE __m256i pack(__m256i lo, __m256i hi) { return _mm256_packus_epi16(lo, hi); }

WIDE __m256i tintBlendHalf(__m256i s, __m256i d, __m256i mod) {
  const __m256i tinted = div255x(_mm256_mullo_epi16(s, mod));
  const __m256i alpha = alphaEverywhere(tinted);
  const __m256i colour = _mm256_blendv_epi8(div255x(_mm256_mullo_epi16(tinted, alpha)), alpha, alphaLanes());
  return _mm256_add_epi16(colour, div255x(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), alpha), d)));
}

/// The first `n` (1 to 7) of eight lanes, for a row's last step: only those are read and written.
WIDE __m256i firstLanes(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
WIDE __m256i loadSome(const std::uint32_t* p, __m256i lanes) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanes);
}
WIDE void storeSome(std::uint32_t* p, __m256i lanes, __m256i v) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanes, v);
}

/// A row eight pixels a step, `step(in, out)` making each eight; a short last step goes through
/// masked loads and stores, so sprites a few pixels wide (particles) take the wide steps too.
template <class Step>
[[gnu::target("avx2")]] void wideRows(const std::uint32_t* in, std::uint32_t* out, int n, const Step& step) {
  int i = 0;
  for (; i + 8 <= n; i += 8) store8(out + i, step(load8(in + i), load8(out + i)));
  if (i < n) {
    const __m256i lanes = firstLanes(n - i);
    storeSome(out + i, lanes, step(loadSome(in + i, lanes), loadSome(out + i, lanes)));
  }
}

WIDE __m256i modLanes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return _mm256_setr_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
}

struct TintBlendStep {
  __m256i mod;
  WIDE __m256i operator()(__m256i s, __m256i d) const {
    return pack(tintBlendHalf(low(s), low(d), mod), tintBlendHalf(high(s), high(d), mod));
  }
};

[[gnu::target("avx2")]] void tintBlendWide(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r,
                                           std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  wideRows(in, out, n, TintBlendStep{modLanes(r, g, b, a)});
}

WIDE __m256i blendHalf(__m256i s, __m256i d) {
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i alpha = alphaEverywhere(s);
  const __m256i own = _mm256_blendv_epi8(s, full, alphaLanes());  // the alpha lane takes 255
  return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(own, alpha), 8),
                          _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alpha)), 8));
}

struct BlendStep {
  WIDE __m256i operator()(__m256i s, __m256i d) const {
    const __m256i mixed = pack(blendHalf(low(s), low(d)), blendHalf(high(s), high(d)));
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i kept = _mm256_blendv_epi8(mixed, d, _mm256_cmpeq_epi32(a, _mm256_setzero_si256()));
    return _mm256_blendv_epi8(kept, s, _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255)));
  }
};

[[gnu::target("avx2")]] void blendWide(const std::uint32_t* in, std::uint32_t* out, int n) {
  wideRows(in, out, n, BlendStep{});
}

/// What an added pixel brings: its colour tinted, times its tinted alpha; nothing to the alpha.
WIDE __m256i addHalf(__m256i s, __m256i mod) {
  const __m256i tinted = div255x(_mm256_mullo_epi16(s, mod));
  return _mm256_andnot_si256(alphaLanes(), div255x(_mm256_mullo_epi16(tinted, alphaEverywhere(tinted))));
}

struct AddStep {
  __m256i mod;
  WIDE __m256i operator()(__m256i s, __m256i d) const {
    return _mm256_adds_epu8(d, pack(addHalf(low(s), mod), addHalf(high(s), mod)));
  }
};

[[gnu::target("avx2")]] void addWide(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r, std::uint8_t g,
                                     std::uint8_t b, std::uint8_t a) {
  wideRows(in, out, n, AddStep{modLanes(r, g, b, a)});
}

WIDE __m256i fillHalf(__m256i d, __m256i keep, __m256i colour) {
  return _mm256_add_epi16(div255x(_mm256_mullo_epi16(d, keep)), colour);
}

/// A fill reads only what is there (its `in` is the row itself).
struct FillStep {
  __m256i keep, colour;
  WIDE __m256i operator()(__m256i, __m256i d) const {
    return pack(fillHalf(low(d), keep, colour), fillHalf(high(d), keep, colour));
  }
};

[[gnu::target("avx2")]] void fillWide(std::uint32_t* out, int n, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a) {
  const auto pre = [a](std::uint8_t c) { return static_cast<short>(div255(static_cast<std::uint32_t>(c) * a)); };
  const short pb = pre(b), pg = pre(g), pr = pre(r), pa = a;
  const __m256i colour = _mm256_setr_epi16(pb, pg, pr, pa, pb, pg, pr, pa, pb, pg, pr, pa, pb, pg, pr, pa);
  wideRows(out, out, n, FillStep{_mm256_set1_epi16(static_cast<short>(255 - a)), colour});
}
#undef WIDE

/// How many of n pixels the wide loops take: all of them, where the processor can.
int wideSpan(int n) { return wide() ? n : 0; }
#endif
}  // namespace

void allowWideRows(bool allow) { wideAllowed = allow; }

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r8, std::uint8_t g8, std::uint8_t b8,
             std::uint8_t a8, bool blend) {
#ifdef MIMICAT_WIDE_ROWS
  if (const int done = blend ? wideSpan(n) : 0) {
    tintBlendWide(in, out, done, r8, g8, b8, a8);
    in += done, out += done, n -= done;
  }
#endif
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
#ifdef MIMICAT_WIDE_ROWS
  if (const int done = wideSpan(n)) {
    blendWide(in, out, done);
    in += done, out += done, n -= done;
  }
#endif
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
#ifdef MIMICAT_WIDE_ROWS
  if (const int done = wideSpan(n)) {
    addWide(in, out, done, r8, g8, b8, a8);
    in += done, out += done, n -= done;
  }
#endif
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
#ifdef MIMICAT_WIDE_ROWS
  if (const int done = wideSpan(n)) {
    fillWide(out, done, r8, g8, b8, a8);
    out += done, n -= done;
  }
#endif
  const std::uint32_t a = a8, keep = 255 - a;
  const std::uint32_t r = div255(r8 * a), g = div255(g8 * a), b = div255(b8 * a);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = out[i];
    out[i] = (div255(keep * (d >> 24)) + a) << 24 | (div255(keep * ((d >> 16) & 0xFF)) + r) << 16 |
             (div255(keep * ((d >> 8) & 0xFF)) + g) << 8 | (div255(keep * (d & 0xFF)) + b);
  }
}

}  // namespace eng
