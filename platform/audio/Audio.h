// Sound for game code: clips, sources, the listener and the device, and their registration.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"

namespace eng {

/// Adds AudioSource and AudioListener to the component registry.
void registerAudioComponents();

}  // namespace eng
