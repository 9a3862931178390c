// Reading chunk text and tile lists.
#include "jumper/LevelFormat.h"

#include <random>
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Utf8.h"

namespace jumper {

namespace {

/// Lower case for the letters a tile list can sensibly use: ASCII, Latin-1, Greek and Cyrillic.
char16_t lower(char16_t c) {
  // The capitals sit 32 below their small letters, so 'A' (0x41) becomes 'a' (0x61).
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // These three blocks keep the same distance of 32. The two exceptions have no small letter
  // there: 0xD7 is the multiplication sign and 0x3A2 is unassigned.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 32);
  // The Cyrillic letters before 0x410 lie 80 below their small forms: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

/// The first UTF-16 unit of a code point (the high surrogate beyond the basic plane).
char16_t firstUnit(long cp) {
  if (cp < 0x10000) return static_cast<char16_t>(cp);
  // For 0x1F431 the offset is 0xF431, whose top bits are 0x3D, giving 0xD83D. Characters that
  // share a high surrogate, such as 0x1F431 and 0x1F436, therefore count as the same tile.
  return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
}

// Splits the range from `from` up to but not including `to`, and keeps empty pieces, so n
// separators give n + 1 pieces. "a", two spaces and "b" give "a", "" and "b"; an empty range gives
// one empty piece. parseChunk relies on this to notice doubled spaces and extra lines.
std::vector<std::string> cut(const std::string& s, std::size_t from, std::size_t to, char at) {
  std::vector<std::string> out;
  std::size_t start = from;
  // The loop goes one past the last character so that the final piece is closed too. The end test
  // comes first in the condition, so `to` is never taken for a separator.
  for (std::size_t i = from; i <= to; ++i)
    if (i == to || s[i] == at) {
      out.emplace_back(s, start, i - start);
      start = i + 1;
    }
  return out;
}

}  // namespace

char16_t tileCharacter(const std::string& token) {
  if (token.empty()) return 0;
  std::size_t i = 0;
  const long cp = eng::decodeUtf8(token, i);
  // Bytes that do not decode give 0, the same answer as an empty token.
  return cp < 0 ? char16_t{0} : lower(firstUnit(cp));
}

std::string utf8Of(char16_t c) {
  std::string out;
  const unsigned v = c;
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xC0 | (v >> 6));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else {
    // Three bytes are enough for one 16-bit unit: 0x20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (v >> 12));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  }
  return out;
}

std::optional<LevelGrid> parseChunk(const std::string& text, int width, int height, bool reversed,
                                    std::string& error) {
  // This comes before the cutting. In valid UTF-8 the bytes of a longer character are all 0x80 or
  // above, so cutting at a line feed or a space cannot split one.
  if (!eng::validUtf8(text)) {
    error = "is not UTF-8 text";
    return std::nullopt;
  }
  // An editor's byte-order mark is not part of the first token.
  const std::size_t begin = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const std::vector<std::string> lines = cut(text, begin, text.size(), '\n');
  const auto expected = static_cast<std::size_t>(height);
  // A line feed after the last line makes one more, empty, piece: a chunk of 17 lines then counts
  // 18 and is refused, with the hint below.
  if (lines.size() != expected) {
    error = std::to_string(lines.size()) + " lines, expected " + std::to_string(height);
    if (lines.size() == expected + 1 && lines.back().empty()) error += " (a line feed after the last line)";
    return std::nullopt;
  }
  // The grid takes height first, while this function takes width first.
  LevelGrid grid(height, width);
  for (int l = 0; l < height; ++l) {
    const std::string& line = lines[static_cast<std::size_t>(l)];
    const std::vector<std::string> tokens = cut(line, 0, line.size(), ' ');
    const std::string where = "line " + std::to_string(l + 1) + ": ";
    // Only line feeds and spaces separate, so a carriage return stays on the last token of its
    // line and does not change the count.
    if (tokens.size() != static_cast<std::size_t>(width)) {
      error = where + std::to_string(tokens.size()) + " tokens, expected " + std::to_string(width);
      return std::nullopt;
    }
    for (int t = 0; t < width; ++t) {
      const std::string& token = tokens[static_cast<std::size_t>(t)];
      if (token.empty()) {
        error = where + "token " + std::to_string(t + 1) + " is empty (a doubled, leading or trailing space)";
        return std::nullopt;
      }
      // With 17 lines of 19 tokens reversed, the first token of the first line goes to row 16,
      // column 18, and the last token of the last line to row 0, column 0.
      const int r = reversed ? height - 1 - l : l;
      const int c = reversed ? width - 1 - t : t;
      grid.at(r, c) = token;
    }
  }
  return grid;
}

TileLookUp buildTileLookUp(const std::vector<TilePrefab>& rows, std::string& error) {
  TileLookUp map;
  // emplace leaves an existing entry alone, which is what keeps the first row. Only the first
  // repeat is written to `error`, and a text already in it on entry stays.
  for (const auto& row : rows)
    if (!map.emplace(row.textRepresentation, row.prefab).second && error.empty())
      error = "the character '" + utf8Of(row.textRepresentation) + "' is in more than one row";
  return map;
}

void checkTileList(const eng::ReadContext& ctx, const std::string& field, const std::vector<TilePrefab>& rows) {
  // Each row is compared with those before it, so a pair is met once, the earlier row named first.
  // Row numbers in the message count from 0.
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (rows[k].textRepresentation == rows[i].textRepresentation)
        ctx.fail("field '" + field + "': rows " + std::to_string(k) + " and " + std::to_string(i) +
                 " both have the character '" + utf8Of(rows[i].textRepresentation) + "'");
}

int weightedIndex(const std::vector<float>& weights, float totalWeight, float draw) {
  // Weights 1 and 3 with total 4 and draw 0.5 start at 2; taking 1 leaves 1, taking 3 leaves -2,
  // so index 1 is picked. An empty list gives -1, and so can a total larger than the sum of the
  // weights.
  float rest = draw * totalWeight;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    rest -= weights[i];
    if (rest <= 0) return static_cast<int>(i);
  }
  return -1;
}

float drawInclusive01() {
  // 2^24 + 1 equally likely steps: every float it gives is exact, and 1 is among them.
  constexpr std::uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint32_t> pick(0, kSteps);
  return static_cast<float>(pick(eng::engine().random())) / static_cast<float>(kSteps);
}

}  // namespace jumper

void eng::FieldCodec<jumper::TilePrefab>::read(const eng::Json& j, jumper::TilePrefab& v, const eng::ReadContext& c) {
  if (!j.is_object()) c.fail("expected a tile row {\"prefab\": ..., \"textRepresentation\": ...}, got " + jsonExcerpt(j));
  // Any other key is refused, so a misspelt one is reported by name.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "prefab" && it.key() != "textRepresentation") c.fail("unknown key '" + it.key() + "' in a tile row");
  if (!j.contains("prefab") || j["prefab"].is_null()) c.fail("a tile row needs a \"prefab\"");
  FieldCodec<TemplateRef>::read(j["prefab"], v.prefab, c);
  const Json* t = j.contains("textRepresentation") ? &j["textRepresentation"] : nullptr;
  std::string s;
  if (t && t->is_string()) s = t->get<std::string>();
  // After decoding, `i` must stand at the end of the text, otherwise more than one character was
  // given. Code points above 0xFFFF are refused because the field holds a single UTF-16 unit. A
  // missing or non-string value leaves `s` empty and fails the same test.
  std::size_t i = 0;
  const long cp = s.empty() ? -1 : eng::decodeUtf8(s, i);
  if (cp < 0 || cp > 0xFFFF || i != s.size())
    c.fail("a tile row's \"textRepresentation\" must be one character, got " + (t ? jsonExcerpt(*t) : std::string("nothing")));
  // The character is kept as written, without the lower-casing that tileCharacter applies to
  // tokens.
  v.textRepresentation = static_cast<char16_t>(cp);
}

eng::Json eng::FieldCodec<jumper::TilePrefab>::write(const jumper::TilePrefab& v) {
  return Json{{"prefab", v.prefab ? Json(v.prefab.name) : Json(nullptr)},
              {"textRepresentation", jumper::utf8Of(v.textRepresentation)}};
}
