// Sets the process up as a fresh launch of the game would find it: every component type known,
// and the house's process-wide flags at their launch values.
#pragma once

#include "pet/Bathroom.h"
#include "pet/FeaturesController.h"
#include "pet/PetComponents.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "voice/VoiceComponents.h"

namespace pet::testing {

inline void freshLaunch() {
  eng::registerEngineComponents();
  registerPetComponents();
  voice::registerVoiceComponents();
  FeaturesController::sleeping = FeaturesController::isplaying = FeaturesController::cleaning = false;
  FeaturesController::readytohear = false;
  FeaturesController::sleepValue = FeaturesController::foodValue = FeaturesController::cleanValue = 0;
  Calcetin::inarea = false;
  eng::log().clear();
}

}  // namespace pet::testing
