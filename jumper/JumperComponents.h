// The platform jumper's component types, registered by name for its scenes.
#pragma once

namespace jumper {
void registerJumperComponents();
}
