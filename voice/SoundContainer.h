// The voice player: one audio source on a child of the repeater, set up anew for each playback.
// The voice's pitch and its mixer group's effects are rendered into a clip of its own, so the
// device plays it plain and it sounds the same everywhere.
#pragma once

#include <memory>
#include <set>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoftEffects.h"
#include "platform/core/GameObject.h"
#include "voice/Config.h"

namespace Brackwell::Plugins::SpeechRepeater {

class SoundContainer {
 public:
  SoundContainer() = default;
  SoundContainer(const SoundContainer&) = delete;
  SoundContainer& operator=(const SoundContainer&) = delete;

  /// Makes "[Container] Audio" under `parent` with an audio source (and an audio listener when
  /// the loaded scenes have none). `config` is kept by reference: later changes apply at the
  /// next playback.
  void Init(const AudioConfig& config, eng::GameObject* parent);
  /// Notices that a playback has ended (never the other way).
  void Update();
  /// Applies the settings and plays `clip` rendered through the chosen voice's group at the
  /// configured pitch (`clip` itself is left as it is); does nothing before Init, after Dispose
  /// or with no clip.
  void ConnectAudioClip(const std::shared_ptr<eng::AudioClip>& clip);
  /// The clip last given to ConnectAudioClip is about to be freed: its repeat stops if it still
  /// plays (the heard clip is kept).
  void ClipLetGo(const eng::AudioClip* clip);
  /// A playback was started and has not yet been seen to end.
  bool IsPlaying() const { return IsPlaying_; }
  /// Destroys "[Container] Audio" and what is on it.
  void Dispose();

  /// The samples of the last playback as they were played (null before the first).
  const std::shared_ptr<eng::AudioClip>& heardClip() const { return heard_; }

  eng::GameObject* selfObject() const { return _selfObject.get(); }
  eng::AudioSource* audioSource() const { return _audioSource.get(); }

 private:
  /// Sets up the source and says which mixer group the voice is rendered through (empty: none).
  std::string ApplyEffects();

  eng::Weak<eng::GameObject> _selfObject;
  eng::Weak<eng::AudioSource> _audioSource;
  const AudioConfig* _audioConfig = nullptr;
  bool _isInited = false;
  bool IsPlaying_ = false;
  std::shared_ptr<eng::AudioClip> heard_;
  const eng::AudioClip* given_ = nullptr;  // what heard_ was made from, only compared
  eng::SoftEffects effects_;
  std::set<Enumerators::AudioMixerOutputType> reportedMissing_;  // voice types without a routing, logged once
};

}  // namespace Brackwell::Plugins::SpeechRepeater
