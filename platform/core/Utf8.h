// UTF-8 checks for text that comes from outside: file names, stored keys, file contents.
#pragma once

#include <cstddef>
#include <string_view>

namespace eng {

/// The code point starting at `s[i]`, moving `i` past it; -1 where no well-formed UTF-8
/// sequence starts (overlong forms and surrogates included).
long decodeUtf8(std::string_view s, std::size_t& i);

/// Whether all of `s` is well-formed UTF-8.
bool validUtf8(std::string_view s);

}  // namespace eng
