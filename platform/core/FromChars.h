// std::from_chars for every number type, where the C++ library lacks the floating-point
// overloads (the browser build's libc++): the same rules there through strtod in the "C"
// locale, which the game never changes.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace eng {

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  if constexpr (std::is_integral_v<T>) {
    return std::from_chars(first, last, value);
  } else {
    // from_chars takes no leading space, no '+' and, in its general format, no hex; strtod
    // would, so those stop at the first character as from_chars does.
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' ||
        *first == '\f' || *first == '\v' || *first == '+')
      return {first, std::errc::invalid_argument};
    std::string text(first, last);
    if (const auto x = text.find_first_of("xX"); x != std::string::npos) text.resize(x);
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    const T narrowed = static_cast<T>(d);
    if (errno == ERANGE || (std::isinf(narrowed) && !std::isinf(d)))
      return {stop, std::errc::result_out_of_range};
    value = narrowed;
    return {stop, std::errc()};
  }
#endif
}

}  // namespace eng
