// What the cat can wear: the wardrobe's items, each in one of four slots, with its price and the
// cat's level that unlocks it.
#pragma once

#include <span>
#include <string>

namespace house {

enum class Slot { Hat, Glasses, Neck, Back };
inline constexpr int kSlots = 4;
/// "hat", "glasses", "neck" or "back": how scripts and the dump name a slot.
const char* slotName(Slot s);
/// The slot named so, or -1.
int slotIndex(const std::string& name);

/// Where on a picture of the cat an item sits (each picture has its own point for each).
enum class Anchor { Head, Eyes, Neck, Back, Tail };
inline constexpr int kAnchors = 5;

struct Item {
  int number;          // its stored keys' number: never reused, so a later catalogue reads old files
  const char* id;      // what scripts and the dump call it
  Slot slot;
  Anchor anchor;
  int price;           // coins
  int level;           // the cat's level from which it can be bought
  const char* sprite;  // a 200 x 200 picture whose centre sits on the anchor
  const char* name;    // what the player reads
};

/// Every item, slot by slot, cheapest first.
std::span<const Item> catalogue();
/// The item called `id`, or null.
const Item* itemById(const std::string& id);
/// The item stored as `number`, or null.
const Item* itemByNumber(int number);

}  // namespace house
