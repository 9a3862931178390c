// Registration of the jumper's components, both variants.
#include "jumper/JumperComponents.h"

#include "jumper/Horizontal.h"
#include "jumper/Vertical.h"

namespace jumper {

void registerJumperComponents() {
  registerLevelComponents<HorizontalLevel>();
  registerLevelComponents<VerticalLevel>();
}

}  // namespace jumper
