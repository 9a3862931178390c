// Keys for the house's controls that are more than a tap: the pantry, and sleep that takes turns
// with waking. (Plain taps take a KeyControl.)
#pragma once

#include <vector>

#include "pet/FeaturesController.h"
#include "pet/StoreController.h"
#include "platform/ui/Ui.h"

namespace pet {

/// On the pantry: number key N gives the cat the N-th food on the shelf (it is held to the mouth
/// and let go, as a drag there would); with Shift held it buys one instead. The keys count only
/// the foods shown, so a house that offers fewer foods numbers them from 1 all the same.
class PantryKeys : public eng::Component {
 public:
  eng::Weak<StoreController> store;
  // One per pantry entry, none where the entry is not offered.
  std::vector<eng::Weak<eng::GameObject>> slots;
  std::vector<eng::Weak<eng::GameObject>> unless;  // no key answers while one of these shows (a panel over the room)

  static void describe(eng::Describe<PantryKeys>& d) {
    d.field("store", &PantryKeys::store).field("slots", &PantryKeys::slots).field("unless", &PantryKeys::unless);
  }
  void Update() override;
};

/// One key for the bed: sleep when the cat is awake (or about to wake), wake it when it sleeps.
/// Presses the room's own buttons, so what they do and sound like stays theirs.
class SleepSwitch : public eng::Component {
 public:
  eng::Weak<FeaturesController> features;
  eng::Weak<eng::Button> sleepButton;
  eng::Weak<eng::Button> wakeButton;

  static void describe(eng::Describe<SleepSwitch>& d) {
    d.field("features", &SleepSwitch::features)
        .field("sleepButton", &SleepSwitch::sleepButton)
        .field("wakeButton", &SleepSwitch::wakeButton)
        .op("Toggle", &SleepSwitch::Toggle);
  }
  void Toggle();
};

}  // namespace pet
