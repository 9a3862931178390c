// The binary object stream of .NET's standard formatter, as far as one object of a class with
// 32-bit integer members needs it: the header, the class's library, the class with its member
// names and types, the values, and the end mark. Pure bytes; nothing here touches a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jumper::nrbf {

/// One object whose members are all Int32, in the order they are stored.
struct Int32Object {
  std::string className;    // full name with namespace, "A.B.C"
  std::string libraryName;  // display name of the defining library
  std::vector<std::pair<std::string, std::int32_t>> members;

  /// The value of the member named `name`, or null.
  const std::int32_t* member(std::string_view name) const;
};

/// The display name of a library with version 0.0.0.0, neutral culture and no key.
std::string libraryDisplayName(std::string_view name);

/// The whole stream for `o`, as the standard formatter writes it: root and object id 1,
/// library id 2.
std::string write(const Int32Object& o);

/// Reads one object from the start of `bytes` (bytes after the end mark are not looked at).
/// On failure returns nothing and `error` says what is wrong and at which byte.
std::optional<Int32Object> read(std::string_view bytes, std::string& error);

}  // namespace jumper::nrbf
