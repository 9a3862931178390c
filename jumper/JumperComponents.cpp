// Registration of the platform jumper's components, by their namespaced names.
#include "jumper/JumperComponents.h"

#include "jumper/DataPersistence.h"
#include "jumper/Level.h"
#include "jumper/Parking.h"
#include "jumper/Variant.h"
#include "jumper/Platforms.h"
#include "jumper/Player.h"
#include "jumper/Run.h"
#include "platform/core/Reflect.h"

namespace jumper {

// Fills the engine's registry with the jumper's components, adding the two score keepers here and
// leaving the rest to each area's own function.
void registerJumperComponents() {
  auto& r = eng::registry();
  r.add<Hoplark::Horizontal::DataPersistence>("Hoplark.Horizontal.DataPersistence");
  r.add<Hoplark::Verical::DataPersistence>("Hoplark.Verical.DataPersistence");
  registerPlatformComponents();
  registerParkingComponents();
  registerPlayerComponents();
  registerRunComponents();
  // The same level templates are registered once per rule set, each under the prefix its traits
  // supply.
  registerLevelComponents<RunningRules>();
  registerLevelComponents<ClimbingRules>();
}

}  // namespace jumper
