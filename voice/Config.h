// The repeater's two settings records (capture and detection, playback), the voice types, the
// detection scale, and how a scene writes the records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"  // the field codecs, with the object types they need

namespace Brackwell::Plugins::SpeechRepeater {

/// Holder of the voice-type enumeration.
class Enumerators {
 public:
  /// The voice type: which mixer group the repeated voice is routed to.
  enum class AudioMixerOutputType : std::int32_t { DEFAULT = 0, ROBOT = 1, TEENAGER = 2 };
};

/// Its name ("DEFAULT", "ROBOT", "TEENAGER"), or "UNKNOWN".
const char* toString(Enumerators::AudioMixerOutputType t);

class Constants {
 public:
  /// Turns a 16-bit sample into the detection scale.
  static constexpr double AUDIO_DETECT_RATIO = 32768.0;
};

/// Capture and detection settings.
struct Config {
  int sampleRate = 44100;
  double voiceDetectionThreshold = static_cast<double>(0.2f);
  bool useVolumeMultiplier = false;  // kept with the record; nothing reads it
  float audioVolumeMultiplier = 1.0f;  // kept with the record; nothing reads it
  float delayBeforeStartListening = 1.0f;
};

/// One routing of the voice: a voice type and the name of a mixer group of the game's mixer.
struct AudioMixerOutput {
  Enumerators::AudioMixerOutputType audioMixerOutputType = Enumerators::AudioMixerOutputType::DEFAULT;
  std::string mixer;
};

/// Playback settings, applied to the voice's audio source before every playback.
struct AudioConfig {
  float volume = 1.0f;
  float spatialBlend = 0.0f;
  std::uint8_t priority = 128;
  float pitch = 1.0f;
  float stereoPan = 0.0f;
  bool mute = false;
  bool bypassEffects = false;
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;
  bool playOnAwake = true;
  Enumerators::AudioMixerOutputType currentAudioMixerOutputType = Enumerators::AudioMixerOutputType::DEFAULT;
  std::vector<AudioMixerOutput> outputs;
};

}  // namespace Brackwell::Plugins::SpeechRepeater

// Scene form: a JSON object holding any of the record's fields by name; absent fields keep
// their defaults, unknown keys and values of the wrong type or out of range fail the scene.
template <>
struct eng::FieldCodec<Brackwell::Plugins::SpeechRepeater::Enumerators::AudioMixerOutputType> {
  static void read(const Json& j, Brackwell::Plugins::SpeechRepeater::Enumerators::AudioMixerOutputType& v,
                   const ReadContext& c);
  static Json write(const Brackwell::Plugins::SpeechRepeater::Enumerators::AudioMixerOutputType& v);
};
template <>
struct eng::FieldCodec<Brackwell::Plugins::SpeechRepeater::Config> {
  static void read(const Json& j, Brackwell::Plugins::SpeechRepeater::Config& v, const ReadContext& c);
  static Json write(const Brackwell::Plugins::SpeechRepeater::Config& v);
};
template <>
struct eng::FieldCodec<Brackwell::Plugins::SpeechRepeater::AudioMixerOutput> {
  static void read(const Json& j, Brackwell::Plugins::SpeechRepeater::AudioMixerOutput& v, const ReadContext& c);
  static Json write(const Brackwell::Plugins::SpeechRepeater::AudioMixerOutput& v);
};
template <>
struct eng::FieldCodec<Brackwell::Plugins::SpeechRepeater::AudioConfig> {
  static void read(const Json& j, Brackwell::Plugins::SpeechRepeater::AudioConfig& v, const ReadContext& c);
  static Json write(const Brackwell::Plugins::SpeechRepeater::AudioConfig& v);
};
