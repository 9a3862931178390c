/*
 * Enters each decorative effect's component type in the engine's shared registry under a string
 * equal to its class name; the string is separate, so renaming a class does not change it.
 */
#include "effects/EffectsComponents.h"

#include "effects/Effects.h"

namespace fx {

void registerEffectsComponents() {
  auto& r = eng::registry();
  r.add<Spin>("Spin");
  r.add<AccelerateBlackHole>("AccelerateBlackHole");
  r.add<LightAnimation>("LightAnimation");
  r.add<Particle_Controller>("Particle_Controller");
  r.add<Rotator>("Rotator");
  r.add<SpawnParticles>("SpawnParticles");
  r.add<Spawner>("Spawner");
  r.add<TextureAnim>("TextureAnim");
  r.add<CameraRotate_forDemo>("CameraRotate_forDemo");
  r.add<DemoScript>("DemoScript");
}

}  // namespace fx
