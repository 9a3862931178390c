// Reading compiled gettext catalogs.
#include "platform/i18n/Catalog.h"

#include <cstdint>

#include "platform/core/FileRead.h"

namespace eng::i18n {

namespace {

// Turns the bytes of a .mo file into a map from key to translation and answers lookups from it.
// Loading reads the file and hands its bytes to the parser, which checks the header, then the two
// string tables, then each entry's bounds before using it. The strings are copied, so the catalog
// does not depend on the input bytes afterwards. Lookups rebuild the key in the form the file
// stores it.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr char kContextGlue = '\x04';

// Built byte by byte, so alignment and the host's byte order do not matter. The caller must have
// checked that four bytes exist at `at`.
std::uint32_t word(std::string_view b, std::size_t at, bool swap) {
  const auto u = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
  };
  return swap ? (u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3))
              : (u(3) << 24 | u(2) << 16 | u(1) << 8 | u(0));
}

/// The header's value for `field` ("Language"), empty when absent.
std::string headerField(std::string_view header, std::string_view field) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(at, end - at);
    // The length test makes the colon's index valid, and the colon keeps "Language" from matching
    // "Language-Team: x".
    if (line.size() > field.size() && line.substr(0, field.size()) == field &&
        line[field.size()] == ':') {
      std::string_view v = line.substr(field.size() + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      return std::string(v);
    }
    at = end + 1;
  }
  return {};
}

bool utf8Header(std::string_view header) {
  const std::string type = headerField(header, "Content-Type");
  if (type.empty()) return true;  // msgfmt writes one; a catalog without says nothing else
  std::string lower;
  for (char c : type) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("charset=utf-8") != std::string::npos;
}

}  // namespace

std::optional<Catalog> Catalog::parse(std::string_view b, std::string& error) {
  // Covers the header words read below without further checks.
  if (b.size() < 28) {
    error = "too short for a catalog (" + std::to_string(b.size()) + " bytes)";
    return std::nullopt;
  }
  bool swap = false;
  if (word(b, 0, false) != kMagic) {
    if (word(b, 0, true) != kMagic) {
      error = "not a compiled catalog (no .mo magic number)";
      return std::nullopt;
    }
    swap = true;
  }
  const std::uint32_t revision = word(b, 4, swap);
  if ((revision >> 16) > 1) {
    error = "catalog revision " + std::to_string(revision >> 16) + " is not known";
    return std::nullopt;
  }
  // 64-bit, so the sums below cannot wrap: a count of 0x20000000 times 8 would be 0 in 32 bits and
  // pass.
  const std::uint64_t count = word(b, 8, swap), originals = word(b, 12, swap),
                      translations = word(b, 16, swap);
  if (originals + count * 8 > b.size() || translations + count * 8 > b.size()) {
    error = "its string tables run past the end of the file";
    return std::nullopt;
  }
  // A string entry: its length and where it starts, with the NUL after it inside the file.
  // (The tables were checked to lie inside the file, so their places fit a size_t.)
  const auto string = [&](std::uint64_t table, std::uint64_t i, std::string_view& out) {
    const auto at = static_cast<std::size_t>(table + i * 8);
    const std::uint64_t len = word(b, at, swap), off = word(b, at + 4, swap);
    // Equality fails too, leaving room for the NUL: offset 40 and length 5 need at least 46 bytes.
    if (off + len >= b.size()) return false;
    out = b.substr(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
    return true;
  };
  Catalog c;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string_view id, text;
    if (!string(originals, i, id) || !string(translations, i, text)) {
      error = "message " + std::to_string(i) + " points past the end of the file";
      return std::nullopt;
    }
    // The empty id marks the header entry, which is read for its fields and not stored as a
    // message.
    if (id.empty()) {
      if (!utf8Header(text)) {
        error = "not in UTF-8 (" + headerField(text, "Content-Type") + ")";
        return std::nullopt;
      }
      c.language_ = headerField(text, "Language");
      continue;
    }
    // Plural entries hold their forms after NULs: the singular and the first form answer.
    id = id.substr(0, id.find('\0'));
    text = text.substr(0, text.find('\0'));
    // An empty translation is left out, so find() gives null for it; of duplicate keys the first
    // stays.
    if (!text.empty()) c.messages_.emplace(std::string(id), std::string(text));
  }
  return c;
}

std::optional<Catalog> Catalog::load(const std::filesystem::path& path, std::string& error) {
  std::string bytes, why;
  if (!readFile(path, FileKind::Catalog, bytes, why)) {
    error = why;
    return std::nullopt;
  }
  auto c = parse(bytes, why);
  if (!c) error = path.string() + ": " + why;
  return c;
}

const std::string* Catalog::find(std::string_view msgid, std::string_view context) const {
  std::string key;
  if (!context.empty()) {
    key.reserve(context.size() + 1 + msgid.size());
    // Context "menu" and msgid "Open" give "menu", the glue byte, then "Open".
    key.append(context).push_back(kContextGlue);
  }
  key.append(msgid);
  const auto it = messages_.find(key);
  // The pointer leads into this catalog's map, so it must not be used after the catalog is gone.
  return it == messages_.end() ? nullptr : &it->second;
}

}  // namespace eng::i18n
