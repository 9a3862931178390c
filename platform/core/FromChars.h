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

/// from_chars for float or double on strtod: no leading space, no '+', no hex (those stop at
/// the first character or at the 'x', as from_chars's general format does).
template <class T>
std::from_chars_result fromCharsByStrtod(const char* first, const char* last, T& value) {
  static_assert(std::is_floating_point_v<T>);
  if (first == last || *first == ' ' || (*first >= '\t' && *first <= '\r') || *first == '+')
    return {first, std::errc::invalid_argument};
  std::string text(first, last);
  if (const auto x = text.find_first_of("xX"); x != std::string::npos) text.resize(x);
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  const T narrowed = static_cast<T>(d);
  const bool overflow =
      (errno == ERANGE && std::isinf(d)) || (std::isinf(narrowed) && !std::isinf(d));
  const bool underflow = (errno == ERANGE && !std::isinf(d)) || (narrowed == 0 && d != 0);
  if (overflow || underflow) return {stop, std::errc::result_out_of_range};
  value = narrowed;
  return {stop, std::errc()};
}

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  if constexpr (std::is_floating_point_v<T>)
    return fromCharsByStrtod(first, last, value);
  else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace eng
