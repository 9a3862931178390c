// The horizontal jumper's level classes: the level runs to the right.
#pragma once

#include "jumper/Level.h"
#include "jumper/Variant.h"

namespace Hoplark::Horizontal {
JUMPER_LEVEL_NAMES(jumper::RunningRules);
}  // namespace Hoplark::Horizontal
