// The engine as the game uses it: every component type of the engine registered, and the
// standard systems installed in their frame order. The game, the tests and the benchmarks all
// start an engine this way, so they run the same frame.
#pragma once

#include "platform/core/Engine.h"

namespace eng {

/// Registers the engine's own component types (cameras, sprites, particles, UI, 3D colliders,
/// 2D bodies and colliders, animators, audio). Safe to call more than once.
void registerEngineComponents();

/// Adds the standard systems to `e`, in frame order: input, the ads service and its adverts on
/// screen, the microphone's pump, UI presses,
/// presses on 3D colliders (through the main camera, stopped by UI buttons), 3D triggers, 2D
/// physics, visibility reports, the commit of the frame's stored settings and the video recorder.
/// Drawing is left to whoever owns the picture (a window, a screenshot).
void installStandardSystems(Engine& e);

/// Where an object is in window pixels: its UI rectangle's centre, or its position under the
/// main camera (the origin when there is no camera).
Vec2 screenPositionOf(const GameObject* o);

}  // namespace eng
