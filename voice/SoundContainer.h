// The voice player: one audio source on a child of the repeater, set up anew for each playback
// with the voice's pitch and mixer group (the audio layer renders the group's effects).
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
  /// Applies the settings and plays `clip` (left as it is); does nothing before Init, after
  /// Dispose or with no clip.
  void ConnectAudioClip(const std::shared_ptr<eng::AudioClip>& clip);
  /// A playback was started and has not yet been seen to end.
  bool IsPlaying() const { return IsPlaying_; }
  /// Destroys "[Container] Audio" and what is on it.
  void Dispose();

  /// The samples of the last playback as they were heard, kept when the clip played is freed
  /// (null before the first).
  const std::shared_ptr<eng::AudioClip>& heardClip() const { return heard_; }

  eng::GameObject* selfObject() const { return _selfObject.get(); }
  eng::AudioSource* audioSource() const { return _audioSource.get(); }

 private:
  void ApplyEffects();

  eng::Weak<eng::GameObject> _selfObject;
  eng::Weak<eng::AudioSource> _audioSource;
  const AudioConfig* _audioConfig = nullptr;
  bool _isInited = false;
  bool IsPlaying_ = false;
  std::shared_ptr<eng::AudioClip> heard_;
  std::set<Enumerators::AudioMixerOutputType> reportedMissing_;  // voice types without a routing, logged once
};

}  // namespace Brackwell::Plugins::SpeechRepeater
