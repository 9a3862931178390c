// The state dump: everything a test needs to see of a running game, as JSON.
#pragma once

#include "platform/core/Engine.h"

namespace eng {

/// Builds the dump of `e`: frame, time, scene, settings, log, statics and every object with the
/// fields its components describe. `screenOf` gives an object's position in window pixels.
Json dumpState(const Engine& e, const std::function<Vec2(const GameObject*)>& screenOf);

}  // namespace eng
