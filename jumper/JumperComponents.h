// The platform jumper's component types, registered by their namespaced names for its scenes.
#pragma once

namespace jumper {
void registerJumperComponents();
}
