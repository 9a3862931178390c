// Every component the game's scenes may name: the engine's and each part of the game's.
#pragma once

namespace app {

/// Registers them all; safe to call more than once.
void registerGameComponents();

}  // namespace app
