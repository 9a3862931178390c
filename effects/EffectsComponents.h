// Registers the decorative effects' component types.
#pragma once

namespace fx {
void registerEffectsComponents();
}
