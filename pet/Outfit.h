// The cat's outfit as it is drawn: what it wears, placed on whichever picture shows the cat
// (each face, asleep, purring, turned away, dead, the jumper's poses) by that picture's own points.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "house/Wardrobe.h"
#include "platform/render/SpriteRenderer.h"

namespace pet {

/// Where an item sits on one picture.
struct ItemPlace {
  bool given = false;        // the picture names this point; else nothing is worn there
  eng::Vec2 at{0.5f, 0.5f};  // a point of the picture, 0..1 from its top left
  float angle = 0;           // degrees, anticlockwise
  float size = 0.5f;         // the item's width as a share of the picture's width
  int order = 3;             // drawn this many orders above the picture (below it when negative)
  bool hidden = false;       // not worn on this picture (glasses on a cat seen from behind)
  bool onTail = false;       // rides the tail piece, which swishes on its own
  bool flip = false;         // mirrored (a back item seen from behind)
};

/// The points of one picture, by anchor (head, eyes, neck, back, tail).
struct PicturePlaces {
  std::string sprite;
  std::array<ItemPlace, house::kAnchors> places;
};

}  // namespace pet

template <>
struct eng::FieldCodec<pet::PicturePlaces> {
  static void read(const Json& j, pet::PicturePlaces& v, const ReadContext& c);
  static Json write(const pet::PicturePlaces& v);
};

namespace pet {

/// Dresses the cat on every picture. The items are drawn by the mounts, sprite renderers below
/// this object (the tail's below the tail piece), placed each frame on the picture that shows.
class Outfit : public eng::Component {
 public:
  /// The pictures that may show the cat, the first drawn winning (the broken-bones picture
  /// over the body it replaces).
  std::vector<eng::Weak<eng::SpriteRenderer>> bodies;
  std::vector<PicturePlaces> pictures;
  /// One per slot: hat, glasses, neck, back.
  std::vector<eng::Weak<eng::SpriteRenderer>> mounts;
  /// The back slot's mount on the tail piece, for a picture whose tail swishes.
  eng::Weak<eng::SpriteRenderer> tailMount;
  eng::Vec2 tailPivot{0.5f, 0.5f};  // where the tail piece turns, as a point of the picture
  std::string picture;  // the picture that showed at the last frame, for the dump

  static void describe(eng::Describe<Outfit>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void LateUpdate() override;

 private:
  const PicturePlaces* placesFor(const std::string& sprite);
  std::set<std::string> unknownSaid_;  // pictures without places, said once each
};

}  // namespace pet
