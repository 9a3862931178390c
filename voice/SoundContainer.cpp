// The voice player's audio object and how the settings reach the source.
#include "voice/SoundContainer.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Brackwell::Plugins::SpeechRepeater {

void SoundContainer::Init(const AudioConfig& config, eng::GameObject* parent) {
  _audioConfig = &config;
  eng::Engine& e = eng::engine();
  // Made under its parent at once: at the parent's origin, as attaching without keeping the
  // world placement would put it.
  eng::GameObject* self = e.CreateObject("[Container] Audio", parent);
  _selfObject = self;
  _audioSource = self->AddComponent<eng::AudioSource>();
  if (!e.FindObjectOfType<eng::AudioListener>()) self->AddComponent<eng::AudioListener>();
  _isInited = true;
}

void SoundContainer::Update() {
  if (!_isInited || !IsPlaying_) return;
  eng::AudioSource* s = _audioSource.get();
  // A source that has gone (its object destroyed from outside) plays nothing any more.
  if (!s || !s->isPlaying()) IsPlaying_ = false;
}

void SoundContainer::ConnectAudioClip(const std::shared_ptr<eng::AudioClip>& clip) {
  if (!_isInited || !clip) return;
  eng::AudioSource* s = _audioSource.get();
  if (!s) {
    eng::log().error("SoundContainer: the voice's audio source is gone; '" + clip->name() + "' is not played");
    return;
  }
  ApplyEffects();
  s->setClip(clip);
  s->Play();
  heard_ = s->playedClip();
  // Played as it came (its group has no effects made in software): what is heard is the clip at
  // the voice's pitch, kept apart from the clip, which the listener frees at the next utterance.
  if (!heard_ || heard_ == clip)
    heard_ = eng::SoftEffects().renderClip(*clip, s->pitch, nullptr, "", false, clip->name() + " (heard)");
  IsPlaying_ = true;
}

void SoundContainer::ApplyEffects() {
  eng::AudioSource& s = *_audioSource.get();
  const AudioConfig& c = *_audioConfig;
  const AudioMixerOutput* route = nullptr;
  for (const auto& o : c.outputs)
    if (o.audioMixerOutputType == c.currentAudioMixerOutputType) {
      route = &o;
      break;
    }
  if (route) {
    s.outputAudioMixerGroup = route->mixer;
  } else {
    // No routing for the chosen voice: the voice goes straight out, with its pitch still applied.
    s.outputAudioMixerGroup.clear();
    if (reportedMissing_.insert(c.currentAudioMixerOutputType).second)
      eng::log().error(std::string("SoundContainer: audioConfig.outputs has no entry for voice type ") +
                       toString(c.currentAudioMixerOutputType) + "; playing without a mixer group");
  }
  s.volume = c.volume;
  s.spatialBlend = c.spatialBlend;
  s.priority = c.priority;
  s.pitch = c.pitch;
  s.stereoPan = c.stereoPan;
  s.mute = c.mute;
  s.bypassEffects = c.bypassEffects;
  s.bypassListenerEffects = c.bypassListenerEffects;
  s.bypassReverbZones = c.bypassReverbZones;
  s.playOnAwake = c.playOnAwake;
}

void SoundContainer::Dispose() {
  _isInited = false;
  if (eng::GameObject* o = _selfObject.get(); o && eng::Engine::hasCurrent()) eng::engine().Destroy(o);
  _selfObject = nullptr;
  _audioSource = nullptr;
}

}  // namespace Brackwell::Plugins::SpeechRepeater
