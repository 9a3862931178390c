// Registers the voice repeat's component types.
#pragma once

namespace voice {
/// Adds AdvancedSpeechRepeater and Example to the engine's registry.
void registerVoiceComponents();
}  // namespace voice
