// The horizontal jumper's level classes: the level runs to the right.
#pragma once

#include "jumper/Level.h"

namespace Hoplark::Horizontal {
JUMPER_LEVEL_NAMES(jumper::HorizontalLevel);
}  // namespace Hoplark::Horizontal
