// Registers the house's component types.
#pragma once

namespace pet {
void registerPetComponents();
}
