// The wardrobe's panel and what its cards do.
#include "pet/Wardrobe.h"

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace pet {

namespace {
// Lays one slot's items out over a fixed set of cards and lets a tap buy, wear or take off an
// item. The house state holds coins, level, ownership and what is worn; the panel keeps only
// whether it is open, the slot on show and a summary of what it last drew. Choose passes a tap on
// to Buy, Wear or TakeOff, which change the house state and then call refresh. Update also calls
// refresh while the panel is open, so changes made elsewhere show up. Items are compared by their
// address in the catalogue.
eng::Json itemsShown(const eng::Engine& e) {
  const house::HouseState& h = house::state(e);
  eng::Json out = eng::Json::array();
  for (const house::Item& i : house::catalogue())
    out.push_back({{"id", i.id}, {"name", i.name}, {"slot", house::slotName(i.slot)}, {"price", i.price},
                   {"level", i.level}, {"owned", h.owns(i)}, {"worn", h.worn(i.slot) == &i}});
  return out;
}

// Every slot gets an entry, with null for one that has nothing on it.
eng::Json wornShown(const eng::Engine& e) {
  const house::HouseState& h = house::state(e);
  eng::Json out = eng::Json::object();
  for (int s = 0; s < house::kSlots; ++s) {
    const house::Item* i = h.worn(static_cast<house::Slot>(s));
    out[house::slotName(static_cast<house::Slot>(s))] = i ? eng::Json(i->id) : eng::Json(nullptr);
  }
  return out;
}

// Takes a null object quietly and leaves one alone that is already as wanted, so callers need no
// checks of their own.
void show(eng::GameObject* o, bool on) {
  if (o && o->activeSelf() != on) o->SetActive(on);
}

/// How a card frames an item's picture: an item fills only part of its box (a hat sits above the
/// box's middle, a bow is small), so each anchor's pictures are drawn larger and moved to the middle.
struct IconFrame {
  float zoom, down;  // times the icon's size; share of the drawn size moved down
};
IconFrame iconFrame(house::Anchor a) {
  switch (a) {
    case house::Anchor::Head: return {1.5f, 0.2f};
    case house::Anchor::Eyes: return {1.05f, 0.f};
    case house::Anchor::Neck: return {1.3f, -0.1f};
    case house::Anchor::Back: return {1.f, 0.f};
    case house::Anchor::Tail: return {2.2f, -0.04f};
  }
  // An anchor that matches no case keeps the scene's size and place.
  return {1.f, 0.f};
}

// A missing card, child or component all give null, so the caller tests once. A path such as
// "Price/Label" reaches a child of a child.
template <class T>
T* part(eng::GameObject* card, const char* path) {
  eng::GameObject* o = card ? card->Find(path) : nullptr;
  return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

void Wardrobe::describe(eng::Describe<Wardrobe>& d) {
  d.field("panel", &Wardrobe::panel)
      .field("cards", &Wardrobe::cards)
      .field("tabMarks", &Wardrobe::tabMarks)
      .field("hideWhileOpen", &Wardrobe::hideWhileOpen)
      .field("prop", &Wardrobe::prop)
      .field("closedSprite", &Wardrobe::closedSprite)
      .field("openSprite", &Wardrobe::openSprite)
      .field("doorSound", &Wardrobe::doorSound)
      .field("buySound", &Wardrobe::buySound)
      .field("wearSound", &Wardrobe::wearSound)
      .state("open", &Wardrobe::open_)
      .state("slot", std::function<eng::Json(const Wardrobe&)>(
                         [](const Wardrobe& w) { return eng::Json(house::slotName(static_cast<house::Slot>(w.slot_))); }))
      .op("Open", &Wardrobe::Open)
      .op("Close", &Wardrobe::Close)
      .op("Toggle", &Wardrobe::Toggle)
      .op("ShowSlot", &Wardrobe::ShowSlot)
      .op("NextSlot", &Wardrobe::NextSlot)
      .op("PreviousSlot", &Wardrobe::PreviousSlot)
      .op("Choose", &Wardrobe::Choose)
      .op("Buy", &Wardrobe::Buy)
      .op("Wear", &Wardrobe::Wear)
      .op("TakeOff", &Wardrobe::TakeOff)
      .staticField("items", itemsShown)
      .staticField("worn", wornShown);
}

void Wardrobe::validate(const eng::ReadContext& ctx) const {
  if (!panel) ctx.fail("'panel' must be set");
  // refresh lights the mark whose index equals the slot, so there must be exactly one for each.
  if (tabMarks.size() != house::kSlots) ctx.fail("'tabMarks' needs one a slot");
  // Finds the fullest slot, since the same cards serve all slots in turn. Slots with 3, 5, 2 and 4
  // items need 5 cards.
  std::size_t most = 0;
  for (int s = 0; s < house::kSlots; ++s) {
    std::size_t n = 0;
    for (const house::Item& i : house::catalogue()) n += static_cast<int>(i.slot) == s;
    most = std::max(most, n);
  }
  if (cards.size() < most) ctx.fail("'cards' must hold a slot's items: " + std::to_string(most) + " of them");
  eng::checkAssetField(ctx, "closedSprite", "sprites", closedSprite);
  eng::checkAssetField(ctx, "openSprite", "sprites", openSprite);
}

// Sets the closed look directly, because Close returns at once while `open_` is false.
void Wardrobe::Start() {
  show(panel.get(), false);
  setDoors(false);
}

void Wardrobe::Update() {
  if (open_) refresh();
}

// Closing here brings back the objects hidden by Open, which would otherwise stay hidden after the
// wardrobe is gone.
void Wardrobe::OnDisable() {
  if (open_) Close();
}

void Wardrobe::play(const eng::Weak<eng::AudioSource>& s) {
  if (auto* a = s.get()) a->PlayOneShot();
}

void Wardrobe::setDoors(bool open) {
  if (auto* p = prop.get()) p->sprite = open ? openSprite : closedSprite;
}

void Wardrobe::Open() {
  // A second call while open must not play the door sound again.
  if (open_) return;
  open_ = true;
  for (auto& o : hideWhileOpen) show(o.get(), false);
  show(panel.get(), true);
  setDoors(true);
  play(doorSound);
  // The summary always holds at least the slot and level, so it never equals an empty string, and
  // the refresh below is sure to draw.
  lastShown_.clear();
  refresh();
}

void Wardrobe::Close() {
  if (!open_) return;
  open_ = false;
  show(panel.get(), false);
  for (auto& o : hideWhileOpen) show(o.get(), true);
  setDoors(false);
  // Leaving the room takes the panel with it quietly.
  if (isActiveAndEnabled()) play(doorSound);
}

void Wardrobe::Toggle() {
  if (open_) Close();
  else Open();
}

void Wardrobe::ShowSlot(int slot) {
  if (slot < 0 || slot >= house::kSlots) {
    eng::log().error("Wardrobe.ShowSlot: no slot " + std::to_string(slot) + " (0 to 3)");
    return;
  }
  slot_ = slot;
  refresh();
}

// The remainder wraps past the last slot: with four slots, 3 leads to 0.
void Wardrobe::NextSlot() { ShowSlot((slot_ + 1) % house::kSlots); }
// Adding the slot count first keeps the sum from going negative: with four slots, 0 gives 3 % 4,
// which is 3.
void Wardrobe::PreviousSlot() { ShowSlot((slot_ + house::kSlots - 1) % house::kSlots); }

// Catalogue order is card order: refresh and Choose both index this list, so a tapped card means
// the item drawn on it.
std::vector<const house::Item*> Wardrobe::shown() const {
  std::vector<const house::Item*> out;
  for (const house::Item& i : house::catalogue())
    if (static_cast<int>(i.slot) == slot_) out.push_back(&i);
  return out;
}

void Wardrobe::Choose(int card) {
  const auto items = shown();
  // Cards beyond the slot's items are hidden, but a scene or a tool can still send their number.
  if (card < 0 || card >= static_cast<int>(items.size())) {
    eng::log().error("Wardrobe.Choose: no card " + std::to_string(card) + " on this slot");
    return;
  }
  const house::Item& item = *items[card];
  house::HouseState& h = house::state();
  // Worn is tested before owned, because a worn item may be owned as well and would then be put on
  // again instead of taken off.
  if (h.worn(item.slot) == &item) TakeOff(house::slotName(item.slot));
  else if (h.owns(item)) Wear(item.id);
  else Buy(item.id);
}

void Wardrobe::Buy(std::string id) {
  const house::Item* item = house::itemById(id);
  if (!item) {
    eng::log().error("Wardrobe.Buy: no item '" + id + "'");
    return;
  }
  house::HouseState& h = house::state();
  // Too few coins, or a level still to reach, is shown on the card, not said.
  if (h.buy(*item) != house::HouseState::Purchase::Bought) return;
  play(buySound);
  // A bought item is put on at once. The house state is called directly, not through Wear, so only
  // the purchase sound plays.
  h.wear(*item);
  refresh();
}

void Wardrobe::Wear(std::string id) {
  const house::Item* item = house::itemById(id);
  if (!item) {
    eng::log().error("Wardrobe.Wear: no item '" + id + "'");
    return;
  }
  // A refusal ends here without a sound or a redraw.
  if (!house::state().wear(*item)) return;
  play(wearSound);
  refresh();
}

void Wardrobe::TakeOff(std::string slot) {
  const int s = house::slotIndex(slot);
  if (s < 0) {
    eng::log().error("Wardrobe.TakeOff: no slot '" + slot + "' (hat, glasses, neck or back)");
    return;
  }
  house::HouseState& h = house::state();
  // An empty slot is left without a sound, as nothing changes.
  if (!h.worn(static_cast<house::Slot>(s))) return;
  h.takeOff(static_cast<house::Slot>(s));
  play(wearSound);
  refresh();
}

void Wardrobe::frameIcon(eng::GameObject& icon, const house::Item& item) {
  auto* rect = icon.GetComponent<eng::RectTransform>();
  if (!rect) return;
  // The scene's own size and place, taken before the first framing.
  if (iconBase_.size.x <= 0) iconBase_ = {rect->size, icon.transform.localPosition};
  const IconFrame f = iconFrame(item.anchor);
  // Worked out from the base each time, not from the current size; otherwise a zoom of 1.5 would
  // grow to 2.25 at the second framing.
  rect->size = iconBase_.size * f.zoom;
  // The shift is a share of the size after zooming. On a base 100 high, a head item is drawn 150
  // high and moved by 30, a neck item 130 high and moved by -13.
  icon.transform.localPosition = iconBase_.at + eng::Vec3(0, f.down * rect->size.y, 0);
}

void Wardrobe::refresh() {
  const house::HouseState& h = house::state();
  const auto items = shown();
  // What the cards depend on; they are written again only when it changes.
  std::string state = std::to_string(slot_) + ":" + std::to_string(h.level());
  for (const house::Item* i : items)
    state += std::string(h.owns(*i) ? "o" : "-") + (h.worn(i->slot) == i ? "w" : "-") + (h.money() >= i->price ? "$" : "-");
  if (state == lastShown_) return;
  lastShown_ = state;
  for (int s = 0; s < static_cast<int>(tabMarks.size()); ++s) show(tabMarks[s].get(), s == slot_);
  for (std::size_t c = 0; c < cards.size(); ++c) {
    eng::GameObject* card = cards[c].get();
    if (!card) continue;
    // Cards past the end of the list get no item and are hidden, which clears what a fuller slot
    // left behind.
    const house::Item* item = c < items.size() ? items[c] : nullptr;
    show(card, item != nullptr);
    if (!item) continue;
    // The level only bars buying, so an owned item is not locked even if its level is above the
    // house's. An unowned level 5 item is locked at level 4 and shows its price at level 5.
    const bool owned = h.owns(*item), worn = h.worn(item->slot) == item, locked = !owned && h.level() < item->level;
    if (auto* icon = part<eng::Image>(card, "Icon")) {
      icon->sprite = item->sprite;
      icon->color = locked ? eng::Color{0.55f, 0.5f, 0.6f, 0.55f} : eng::Color{1, 1, 1, 1};
      frameIcon(icon->gameObject(), *item);
    }
    if (auto* name = part<eng::Text>(card, "Name")) name->text = item->name;
    show(card->Find("Worn"), worn);
    show(card->Find("TakeOff"), worn);
    // An owned item offers Wear until it is worn, and one not owned shows either the lock or the
    // price, the lock taking precedence.
    show(card->Find("Wear"), owned && !worn);
    show(card->Find("Lock"), locked);
    show(card->Find("Price"), !owned && !locked);
    if (auto* price = part<eng::Text>(card, "Price/Label")) price->text = std::to_string(item->price);
    // A price the balance does not cover is dimmed: a tap on it does nothing.
    if (auto* g = part<eng::CanvasGroup>(card, "Price")) g->alpha = h.money() >= item->price ? 1.f : 0.45f;
    // Read through the label's "Level %s".
    if (auto* lock = part<eng::Text>(card, "Lock/Label")) lock->text = "Level " + std::to_string(item->level);
  }
}

}  // namespace pet
