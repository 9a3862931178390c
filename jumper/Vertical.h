// The vertical jumper's level classes (the namespace is spelled so): the level climbs.
#pragma once

#include "jumper/Level.h"

namespace Hoplark::Verical {
JUMPER_LEVEL_NAMES(jumper::VerticalLevel);
}  // namespace Hoplark::Verical
