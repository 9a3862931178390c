// The house's component types, by the names the scenes use.
#include "pet/PetComponents.h"

#include "pet/Bathroom.h"
#include "pet/CatLevel.h"
#include "pet/CatLook.h"
#include "pet/DailyGift.h"
#include "pet/FeaturesController.h"
#include "pet/HouseKeys.h"
#include "pet/FirstLaunchHint.h"
#include "pet/SettingsPanel.h"
#include "pet/LoadScene.h"
#include "pet/Notice.h"
#include "pet/Outfit.h"
#include "pet/Petting.h"
#include "pet/Reactions.h"
#include "pet/StoreController.h"
#include "pet/Wardrobe.h"

namespace pet {

// Ties each class to the string that scenes use for it. The string is separate from the C++ name:
// a class can be renamed freely, but changing its string breaks the scenes that use the old one. A
// new component needs both its header above and a line here.
void registerPetComponents() {
  auto& r = eng::registry();
  r.add<FeaturesController>("FeaturesController");
  r.add<CatLook>("CatLook");
  r.add<FirstLaunchHint>("FirstLaunchHint");
  r.add<SettingsPanel>("SettingsPanel");
  // This and the next three come from the one header pet/LoadScene.h, so its include must stay
  // while any of them is registered.
  r.add<LoadScene>("LoadScene");
  r.add<QuitDialog>("QuitDialog");
  r.add<LevelController>("LevelController");
  r.add<ShowIfStored>("ShowIfStored");
  r.add<ChangeAnimation>("ChangeAnimation");
  r.add<StoreController>("StoreController");
  r.add<ShowerController>("ShowerController");
  r.add<Calcetin>("Calcetin");
  r.add<Shower>("Shower");
  r.add<AnimationOnTouch>("AnimationOnTouch");
  r.add<EyeController>("EyeController");
  r.add<DormirSecret>("DormirSecret");
  r.add<TalkingController>("TalkingController");
  // Both key components come from pet/HouseKeys.h.
  r.add<PantryKeys>("PantryKeys");
  r.add<SleepSwitch>("SleepSwitch");
  r.add<CatTouch>("CatTouch");
  r.add<TouchZone>("TouchZone");
  r.add<Outfit>("Outfit");
  r.add<Wardrobe>("Wardrobe");
  r.add<Notice>("Notice");
  r.add<LevelBar>("LevelBar");
  r.add<DailyGift>("DailyGift");
}

}  // namespace pet
