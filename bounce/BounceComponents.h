// The bounce game's component types, registered by name for its scene.
#pragma once

namespace bounce {
void registerBounceComponents();
}
