// The chunk text format: a grid of tokens, one cell a world unit, and the tile list that maps a
// cell's character to a template. Shared by both variants; what differs is in LevelTraits.h.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"  // the field codecs, with the object types they need

namespace jumper {

/// One row of a scene's tile list: the template placed for a character.
struct TilePrefab {
  eng::TemplateRef prefab;
  char16_t textRepresentation = 0;
};

/// Rows by index, columns by index; every cell holds one token (empty only in a grid not loaded).
class LevelGrid {
 public:
  LevelGrid(int height, int width)
      : height_(height), width_(width), cells_(static_cast<std::size_t>(height) * static_cast<std::size_t>(width)) {}
  int height() const { return height_; }
  int width() const { return width_; }
  const std::string& at(int r, int c) const { return cells_[index(r, c)]; }
  std::string& at(int r, int c) { return cells_[index(r, c)]; }

 private:
  std::size_t index(int r, int c) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(c);
  }
  int height_, width_;
  std::vector<std::string> cells_;
};

/// The character a token stands for: its first character in lower case, as one UTF-16 unit
/// (0 for an empty token). The rest of the token, a carriage return included, does not count.
char16_t tileCharacter(const std::string& token);

/// Cuts a chunk's text into a grid of `height` lines of `width` tokens. With `reversed` the
/// last line becomes row 0 and the last token of a line column 0. A file that is not UTF-8, has
/// the wrong number of lines or tokens, or an empty token is refused whole: nothing, and
/// `error` says where ("line 4: 18 tokens, expected 19").
std::optional<LevelGrid> parseChunk(const std::string& text, int width, int height, bool reversed,
                                    std::string& error);

using TileLookUp = std::map<char16_t, eng::TemplateRef>;

/// The tile list as a map, rows in list order. A repeated character keeps its first row and
/// is named in `error` (scenes are refused before this can happen).
TileLookUp buildTileLookUp(const std::vector<TilePrefab>& rows, std::string& error);

/// Fails the scene, naming `field`, when two rows of the list share a character.
void checkTileList(const eng::ReadContext& ctx, const std::string& field, const std::vector<TilePrefab>& rows);

/// The weighted pick: `draw` (0 to 1, both included) times `totalWeight`, less each weight in
/// turn; the first index where the rest is at or below 0, or -1 when it never is.
int weightedIndex(const std::vector<float>& weights, float totalWeight, float draw);

/// A uniform value in [0, 1], both ends included, from the engine's random source.
float drawInclusive01();

/// `c` written as UTF-8, for log lines and the dump.
std::string utf8Of(char16_t c);

}  // namespace jumper

template <>
struct eng::FieldCodec<jumper::TilePrefab> {
  static void read(const Json& j, jumper::TilePrefab& v, const ReadContext& c);
  static Json write(const jumper::TilePrefab& v);
};
