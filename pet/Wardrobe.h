// The bedroom's wardrobe: a panel of what the cat can wear, a tab a slot, where an item is
// bought with coins (once the cat's level allows it), worn and taken off.
#pragma once

#include <string>
#include <vector>

#include "house/Wardrobe.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"

namespace pet {

/// The panel shows one slot's items on its cards, in catalogue order. Each card is a button with
/// the children the panel fills in: "Icon", "Name", "Price" (with "Label"), "Wear", "TakeOff",
/// "Worn" and "Lock" (with "Label").
class Wardrobe : public eng::Component {
 public:
  eng::Weak<eng::GameObject> panel;
  std::vector<eng::Weak<eng::GameObject>> cards;
  /// One a slot, shown on the tab of the slot on the cards.
  std::vector<eng::Weak<eng::GameObject>> tabMarks;
  /// The room's controls under the panel, hidden while it is open.
  std::vector<eng::Weak<eng::GameObject>> hideWhileOpen;
  eng::Weak<eng::SpriteRenderer> prop;  // the wardrobe in the room; its doors open with the panel
  std::string closedSprite, openSprite;
  eng::Weak<eng::AudioSource> doorSound;
  eng::Weak<eng::AudioSource> buySound;
  eng::Weak<eng::AudioSource> wearSound;

  static void describe(eng::Describe<Wardrobe>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Start() override;
  void Update() override;
  /// Leaving the room closes it.
  void OnDisable() override;

  bool isOpen() const { return open_; }
  void Open();
  void Close();
  void Toggle();
  /// Shows slot `slot`'s items (0 hats, 1 glasses, 2 neckwear, 3 back and tail).
  void ShowSlot(int slot);
  void NextSlot();
  void PreviousSlot();
  /// What a tap on card `card` does: buys its item (and wears it), wears it, or takes it off.
  void Choose(int card);
  /// Buys the item called `id`, and wears it.
  void Buy(std::string id);
  void Wear(std::string id);
  /// Takes off what the slot named `slot` wears ("hat", "glasses", "neck", "back").
  void TakeOff(std::string slot);

 private:
  /// The items of the slot on the cards.
  std::vector<const house::Item*> shown() const;
  void refresh();
  void frameIcon(eng::GameObject& icon, const house::Item& item);
  void setDoors(bool open);
  void play(const eng::Weak<eng::AudioSource>& s);
  bool open_ = false;
  int slot_ = 0;
  std::string lastShown_;  // what the cards show, so they are written only when it changes
  struct {
    eng::Vec2 size{0, 0};
    eng::Vec3 at{0, 0, 0};
  } iconBase_;  // the cards' icon as the scene sets it
};

}  // namespace pet
