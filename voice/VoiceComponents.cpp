// The voice repeat's component types, by the names the scenes use.
#include "voice/VoiceComponents.h"

#include "voice/AdvancedSpeechRepeater.h"
#include "voice/Example.h"
#include "voice/RepeatSaver.h"
#include "voice/RepeatVideoSaver.h"

namespace voice {

void registerVoiceComponents() {
  auto& r = eng::registry();
  r.add<Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater>("AdvancedSpeechRepeater");
  r.add<Brackwell::Plugins::SpeechRepeater::Example>("Example");
  r.add<RepeatSaver>("RepeatSaver");
  r.add<RepeatVideoSaver>("RepeatVideoSaver");
}

}  // namespace voice
