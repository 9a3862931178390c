// Sets the process up as a fresh launch of the game would find it: every component type known,
// and the house's process-wide flags at their launch values.
#pragma once

#include "pet/PetComponents.h"
#include "platform/core/Log.h"
#include "platform/standard/Standard.h"
#include "tests/ProcessStatics.h"
#include "voice/VoiceComponents.h"

namespace pet::testing {

inline void freshLaunch() {
  eng::registerEngineComponents();
  registerPetComponents();
  voice::registerVoiceComponents();
  testsupport::resetProcessStatics();
  eng::log().clear();
}

}  // namespace pet::testing
