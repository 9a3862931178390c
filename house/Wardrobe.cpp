// The wardrobe's catalogue.
#include "house/Wardrobe.h"

#include <array>

#include "platform/i18n/Translator.h"

namespace house {

namespace {
// Keeps the whole wardrobe in one compile-time table and answers lookups from it. The slot
// functions convert between a Slot and its text name, while the item functions scan the table by
// text id or by stored number. Items are handed out as pointers or a span into that constant
// table, so callers never free them and they stay valid for the program's life.
constexpr Slot Hat = Slot::Hat, Glasses = Slot::Glasses, Neck = Slot::Neck, Back = Slot::Back;
using eng::i18n::N_;
// An anchor is separate from a slot: tail_bow fills the Back slot but sits at the tail.
constexpr Anchor kHead = Anchor::Head, kEyes = Anchor::Eyes, kNeck = Anchor::Neck, kBack = Anchor::Back,
                 kTail = Anchor::Tail;

// Numbers are the stored keys' and stay with their item for good; a new item takes the next one.
constexpr std::array<Item, 20> kItems{{
    {1, "party_hat", Hat, kHead, 40, 1, "wear_party_hat.svg", N_("Party hat")},
    {2, "beanie", Hat, kHead, 60, 1, "wear_beanie.svg", N_("Beanie")},
    {3, "flower_crown", Hat, kHead, 90, 2, "wear_flower_crown.svg", N_("Flower crown")},
    {4, "top_hat", Hat, kHead, 150, 4, "wear_top_hat.svg", N_("Top hat")},
    {5, "crown", Hat, kHead, 300, 7, "wear_crown.svg", N_("Crown")},
    {6, "round_glasses", Glasses, kEyes, 50, 1, "wear_round_glasses.svg", N_("Round glasses")},
    {7, "sunglasses", Glasses, kEyes, 70, 1, "wear_sunglasses.svg", N_("Sunglasses")},
    {8, "heart_glasses", Glasses, kEyes, 100, 3, "wear_heart_glasses.svg", N_("Heart glasses")},
    {9, "star_glasses", Glasses, kEyes, 140, 5, "wear_star_glasses.svg", N_("Star glasses")},
    {10, "monocle", Glasses, kEyes, 200, 6, "wear_monocle.svg", N_("Monocle")},
    {11, "bow_tie", Neck, kNeck, 40, 1, "wear_bow_tie.svg", N_("Bow tie")},
    {12, "bell_collar", Neck, kNeck, 60, 1, "wear_bell_collar.svg", N_("Bell collar")},
    {13, "scarf", Neck, kNeck, 90, 2, "wear_scarf.svg", N_("Scarf")},
    {14, "bandana", Neck, kNeck, 120, 3, "wear_bandana.svg", N_("Bandana")},
    {15, "pearls", Neck, kNeck, 250, 6, "wear_pearls.svg", N_("Pearls")},
    {16, "tail_bow", Back, kTail, 40, 1, "wear_tail_bow.svg", N_("Tail bow")},
    {17, "balloon", Back, kBack, 80, 2, "wear_balloon.svg", N_("Balloon")},
    {18, "cape", Back, kBack, 130, 3, "wear_cape.svg", N_("Hero cape")},
    {19, "fairy_wings", Back, kBack, 180, 5, "wear_fairy_wings.svg", N_("Fairy wings")},
    {20, "angel_wings", Back, kBack, 280, 8, "wear_angel_wings.svg", N_("Angel wings")},
}};
}  // namespace

const char* slotName(Slot s) {
  switch (s) {
    case Slot::Hat: return "hat";
    case Slot::Glasses: return "glasses";
    case Slot::Neck: return "neck";
    case Slot::Back: return "back";
  }
  // Reached only by a value outside the four enumerators, such as a cast from 7.
  return "hat";
}

// Inverts slotName by trying each index, so Slot must keep counting from 0 without gaps up to
// kSlots; "neck" gives 2.
int slotIndex(const std::string& name) {
  for (int i = 0; i < kSlots; ++i)
    if (name == slotName(static_cast<Slot>(i))) return i;
  return -1;
}

std::span<const Item> catalogue() { return kItems; }

const Item* itemById(const std::string& id) {
  for (const Item& i : kItems)
    if (id == i.id) return &i;
  return nullptr;
}

// Matches the number field, not the position, so rows can be reordered without changing what a
// stored number means; 0 gives null.
const Item* itemByNumber(int number) {
  for (const Item& i : kItems)
    if (i.number == number) return &i;
  return nullptr;
}

}  // namespace house
