// What the two jumper variants differ in: the axis the level grows along, the grid, the
// folder of their chunk files, how a file's lines and tokens map to grid cells, the order in
// which a chunk's cells are visited, and how far ahead the stream keeps building.
#pragma once

namespace jumper {

/// The level runs to the right: chunks side by side along x.
struct HorizontalLevel {
  static constexpr const char* kNamespace = "Hoplark.Horizontal";
  static constexpr int kWidth = 19, kHeight = 17;
  static constexpr const char* kLocalLocation = "Horizontal_Levels/";
  /// Lines and tokens are stored back to front: row 0 is the last line, column 0 the last token.
  static constexpr bool kReversedOnLoad = true;
  /// The grid index that runs along the level: columns.
  static constexpr bool kAlongColumns = true;
  /// Cells are visited column by column from column 0, each from row 0 up.
  static constexpr bool kVisitAlongDescending = false;
  /// The stream builds the next chunk once the player is this many chunk lengths before its edge.
  static constexpr float kAheadFactor = -0.8f;
  /// The build position's other coordinate is the stream's own (it is not used by the builder).
  static constexpr bool kAcrossFromStream = true;
  static constexpr const char* kCurrentName = "_currentX";
  static constexpr const char* kIncrementName = "IncrementCurrentX";
};

/// The level climbs: chunks stacked along y.
struct VerticalLevel {
  static constexpr const char* kNamespace = "Hoplark.Verical";
  static constexpr int kWidth = 12, kHeight = 20;
  static constexpr const char* kLocalLocation = "Vertical_Levels/";
  static constexpr bool kReversedOnLoad = false;
  static constexpr bool kAlongColumns = false;
  /// Rows from the last down to 0, each from column 0.
  static constexpr bool kVisitAlongDescending = true;
  static constexpr float kAheadFactor = -0.6f;
  static constexpr bool kAcrossFromStream = false;
  static constexpr const char* kCurrentName = "_currentY";
  static constexpr const char* kIncrementName = "IncrementCurrentY";
};

}  // namespace jumper
