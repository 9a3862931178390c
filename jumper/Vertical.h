// The vertical jumper's level classes (the namespace is spelled so): the level climbs.
#pragma once

#include "jumper/Level.h"
#include "jumper/Variant.h"

namespace Hoplark::Verical {
JUMPER_LEVEL_NAMES(jumper::ClimbingRules);
}  // namespace Hoplark::Verical
