// Rows of ARGB8888 pixels blended the way SDL's generic software blitters blend them, bit for
// bit, in loops the compiler vectorises.
#pragma once

#include <cstdint>

namespace eng {

/// `in` tinted by (r, g, b, a) into `out`: each channel times its tint ÷ 255; with `blend`, then
/// laid over `out` by its alpha: the colour times alpha ÷ 255 plus what is there times
/// (255 − alpha) ÷ 255, every quotient rounded down. Without `blend` it replaces `out`.
void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r, std::uint8_t g, std::uint8_t b,
             std::uint8_t a, bool blend);

/// `in` laid over `out` by its alpha, untinted, with the steps SDL takes within one layout: each
/// channel becomes s × alpha ÷ 256 + d × (255 − alpha) ÷ 256 (each quotient rounded down; for the
/// alpha itself, s is taken as 255); a clear pixel leaves `out` as it is, an opaque one replaces it.
void blendRow(const std::uint32_t* in, std::uint32_t* out, int n);

/// `in` laid over `out` by its alpha, untinted, with the steps SDL takes between two different
/// layouts: each channel moves (s − d) × alpha ÷ 256 towards the source (rounded down), the alpha
/// becomes alpha + d × (255 − alpha) ÷ 256; a clear pixel leaves `out` as it is, an opaque one
/// replaces it.
void overRow(const std::uint32_t* in, std::uint32_t* out, int n);

/// `in` tinted by (r, g, b, a) and added onto `out`, as SDL's additive blend adds it: each colour
/// channel times its tint ÷ 255, then times the tinted alpha ÷ 255, added and held at 255; the
/// alpha of `out` stays.
void addRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint8_t r, std::uint8_t g, std::uint8_t b,
            std::uint8_t a);

/// A colour laid over `out` by its alpha, as SDL's blended rectangle fill lays it: the colour
/// premultiplied (each channel times alpha ÷ 255), then each channel becomes that plus what is
/// there times (255 − alpha) ÷ 255, every quotient rounded down.
void fillRow(std::uint32_t* out, int n, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

/// Whether rows may go eight pixels a step where the processor can (on by default); tests turn
/// it off to check the pixel-by-pixel rows that the browser and older processors draw with.
void allowWideRows(bool allow);

}  // namespace eng
