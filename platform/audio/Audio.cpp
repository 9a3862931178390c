// Registration of the audio components.
#include "platform/audio/Audio.h"

namespace eng {

void registerAudioComponents() {
  auto& r = registry();
  r.add<AudioSource>("AudioSource");
  r.add<AudioListener>("AudioListener");
}

}  // namespace eng
