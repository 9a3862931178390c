// The house's component types, by the names the scenes use.
#include "pet/PetComponents.h"

#include "pet/CatLook.h"
#include "pet/FeaturesController.h"
#include "pet/LoadScene.h"

namespace pet {

void registerPetComponents() {
  auto& r = eng::registry();
  r.add<FeaturesController>("FeaturesController");
  r.add<CatLook>("CatLook");
  r.add<LoadScene>("LoadScene");
  r.add<LevelController>("LevelController");
  r.add<ShowIfStored>("ShowIfStored");
}

}  // namespace pet
