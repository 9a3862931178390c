/*
 * Registers the engine's own component types first and then those of each part of the game,
 * through one call, so that callers need not list the parts themselves.
 */
#include "app/GameComponents.h"

#include "ads/AdsComponents.h"
#include "bounce/BounceComponents.h"
#include "effects/EffectsComponents.h"
#include "jumper/JumperComponents.h"
#include "pet/PetComponents.h"
#include "platform/standard/Standard.h"
#include "voice/VoiceComponents.h"

namespace app {

void registerGameComponents() {
  eng::registerEngineComponents();
  pet::registerPetComponents();
  voice::registerVoiceComponents();
  bounce::registerBounceComponents();
  jumper::registerJumperComponents();
  ads::registerAdsComponents();
  fx::registerEffectsComponents();
}

}  // namespace app
