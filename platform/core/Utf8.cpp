// UTF-8 decoding.
#include "platform/core/Utf8.h"

namespace eng {

// Strict UTF-8 reading, one code point at a time. The decoder moves the index only on success and
// needs it to be inside the text on entry; the validity check repeats it until the end or the
// first -1.
long decodeUtf8(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned b0 = byte(i);
  int extra = 0;
  long cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07;
  } else {
    return -1;
  }
  // The last byte needed is at i + extra: with i = 1, extra = 2 and size 3, 3 >= 3 refuses.
  if (i + static_cast<std::size_t>(extra) >= s.size()) return -1;
  for (int k = 1; k <= extra; ++k) {
    const unsigned b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr long kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (decodeUtf8(s, i) < 0) return false;
  return true;
}

}  // namespace eng
