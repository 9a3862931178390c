// Sources: clips on device voices, one for Play and a few for overlapping one-shots.
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/AssetPath.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

namespace {
// More overlapping one-shots than this steal the oldest, so a sound fired every frame cannot
// use up the device's sources.
constexpr std::size_t kMaxShots = 8;
}  // namespace

// PlayOneShot has two overloads, so the cast names the one without arguments; the bare name would
// be ambiguous here.
void AudioSource::describe(Describe<AudioSource>& d) {
  d.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("priority", &AudioSource::priority)
      .field("stereoPan", &AudioSource::stereoPan)
      .field("bypassEffects", &AudioSource::bypassEffects)
      .field("bypassListenerEffects", &AudioSource::bypassListenerEffects)
      .field("bypassReverbZones", &AudioSource::bypassReverbZones)
      .field("fadeIn", &AudioSource::fadeIn)
      .state("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
      .state("voices", [](const AudioSource& s) { return s.soundingVoices(); })
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop)
      .op("Pause", &AudioSource::Pause)
      .op("UnPause", &AudioSource::UnPause)
      .op("PlayOneShot", static_cast<void (AudioSource::*)()>(&AudioSource::PlayOneShot));
}

void AudioSource::validate(const ReadContext& ctx) const {
  checkAssetField(ctx, "clip", "sounds", clip);
  // Written as "not inside the range" rather than "outside it" so that NaN, which fails every
  // comparison, is reported too.
  if (!(volume >= 0 && volume <= 1)) ctx.fail("'volume' must be from 0 to 1, got " + std::to_string(volume));
  if (!(pitch > 0)) ctx.fail("'pitch' must be above 0, got " + std::to_string(pitch));
  if (!(spatialBlend >= 0 && spatialBlend <= 1))
    ctx.fail("'spatialBlend' must be from 0 to 1, got " + std::to_string(spatialBlend));
  if (priority < 0 || priority > 256) ctx.fail("'priority' must be from 0 to 256, got " + std::to_string(priority));
  if (!(stereoPan >= -1 && stereoPan <= 1))
    ctx.fail("'stereoPan' must be from -1 to 1, got " + std::to_string(stereoPan));
  if (!(fadeIn >= 0 && fadeIn <= 10)) ctx.fail("'fadeIn' must be from 0 to 10 seconds, got " + std::to_string(fadeIn));
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::Update() {
  // The fade runs on unscaled time, so slowing the game does not stretch it: with fadeIn at 2, a
  // frame of 0.5 s adds 0.25. Testing fadeIn first avoids dividing by zero and ends a running fade
  // at once if fadeIn is set to 0.
  if (fade_ < 1) fade_ = fadeIn > 0 ? std::min(1.f, fade_ + Engine::current().clock().unscaledDeltaTime / fadeIn) : 1.f;
  apply();
}

// The voices are only stopped here and kept for the next enable; OnDestroy gives them back to the
// device.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { releaseVoices(); }

void AudioSource::releaseVoices() {
  // Voice ids mean something only on the device that made them. If that device has closed, find
  // returns null and the ids are simply forgotten.
  if (AudioDevice* d = AudioDevice::find(serial_)) {
    if (voice_) d->releaseVoice(voice_);
    for (const Shot& s : shots_) d->releaseVoice(s.voice);
  }
  voice_ = 0;
  shots_.clear();
}

AudioDevice& AudioSource::device() {
  AudioDevice& d = AudioDevice::active();
  if (d.serial() != serial_) {
    // Must come before serial_ changes, because releaseVoices finds the old device through it.
    releaseVoices();
    serial_ = d.serial();
  }
  return d;
}

float AudioSource::gain() const {
  // A NaN or infinite volume counts as silence, since clamp would let NaN through. The fade scales
  // the result: volume 0.8 at fade 0.25 gives 0.2.
  return mute ? 0.f : std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f) * fade_;
}

void AudioSource::apply() {
  // Looks up the device that holds the voices instead of calling device(), so an update never
  // drops sounding voices because another device became current.
  AudioDevice* d = AudioDevice::find(serial_);
  if (!d) return;
  const float g = gain();
  if (g != appliedGain_) {
    if (voice_) d->setGain(voice_, g);
    // Each one-shot keeps its own scale under the source's gain: 0.5 with a scale of 0.4 is sent
    // as 0.2.
    for (const Shot& s : shots_) d->setGain(s.voice, g * s.scale);
    appliedGain_ = g;
  }
  if (pitch != appliedPitch_) {
    if (voice_) d->setPitch(voice_, pitch);
    for (const Shot& s : shots_) d->setPitch(s.voice, pitch);
    appliedPitch_ = pitch;
  }
  if (loop != appliedLoop_) {
    // One-shots are left out because they are started unlooped and play once.
    if (voice_) d->setLoop(voice_, loop);
    appliedLoop_ = loop;
  }
  if (stereoPan != appliedPan_) {
    if (voice_) d->setPan(voice_, stereoPan);
    for (const Shot& s : shots_) d->setPan(s.voice, stereoPan);
    appliedPan_ = stereoPan;
  }
}

void AudioSource::route(AudioDevice& d, int voice) {
  // An unknown group is logged once per name, not at every sound; a different unknown name is
  // logged again.
  if (!d.setGroup(voice, outputAudioMixerGroup, bypassEffects) && groupLogged_ != outputAudioMixerGroup) {
    log().error("Audio: '" + pathOf(&gameObject()) + "' plays to mixer group '" + outputAudioMixerGroup +
                "', which the mixer does not have; it plays straight out");
    groupLogged_ = outputAudioMixerGroup;
  }
  // A centred voice stays where every voice starts, so sound without a pan is as it always was.
  if (stereoPan != 0 || appliedPan_ != 0) d.setPan(voice, stereoPan);
  appliedPan_ = stereoPan;
}

std::shared_ptr<AudioClip> AudioSource::audioClip() {
  if (!clipChosen_ || clipPath_ != clip) {
    // Whatever Load returns is kept, null included, so the same path is not loaded again until the
    // text of `clip` changes.
    clip_ = clip.empty() ? nullptr : AudioClip::Load(clip);
    clipPath_ = clip;
    clipChosen_ = true;
  }
  return clip_;
}

void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
  // Read the name before the move below empties `c`. Setting clipPath_ to the same text makes
  // audioClip() return this clip instead of loading one by that name.
  clip = c ? c->name() : std::string();
  clip_ = std::move(c);
  clipPath_ = clip;
  clipChosen_ = true;
}

void AudioSource::Play() {
  // A source that is off stays silent, as it would be stopped the moment it went off.
  if (!isActiveAndEnabled()) return;
  std::shared_ptr<AudioClip> c = audioClip();
  // Call this before testing voice_: a change of device resets voice_ to 0 and empties shots_.
  AudioDevice& d = device();
  if (!c) {
    // Playing with no clip silences the previous one but leaves the one-shots sounding.
    if (voice_) d.stop(voice_);
    return;
  }
  if (!voice_) voice_ = d.createVoice();
  if (!voice_) return;
  // Reset before gain() is read, so a sound with a fade-in starts at gain 0 and Update raises it.
  fade_ = fadeIn > 0 ? 0.f : 1.f;
  appliedGain_ = gain();
  appliedPitch_ = pitch;
  appliedLoop_ = loop;
  // Routed before play, since a group made in software takes effect only when a clip starts.
  route(d, voice_);
  d.play(voice_, c, appliedGain_, pitch, loop);
}

void AudioSource::PlayOneShot() { PlayOneShot(audioClip(), 1); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!isActiveAndEnabled() || !c) return;
  AudioDevice& d = device();
  // Negative or non-finite scales become 0; scales above 1 are kept.
  const float scale = std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 0.f;
  // A paused voice also reports that it is not playing, so it is tested separately; otherwise a
  // new shot would take it and UnPause could not continue the held sound.
  auto free = std::find_if(shots_.begin(), shots_.end(),
                           [&d](const Shot& s) { return !d.isPlaying(s.voice) && !d.isPaused(s.voice); });
  Shot shot;
  if (free != shots_.end()) {
    shot.voice = free->voice;
    // Taken out here and added again at the back, which keeps the list in order of start.
    shots_.erase(free);
  } else if (shots_.size() >= kMaxShots) {
    // With eight shots all playing or paused, a ninth takes the voice of the first in the list.
    shot.voice = shots_.front().voice;
    shots_.erase(shots_.begin());
  } else {
    shot.voice = d.createVoice();
    if (!shot.voice) return;
  }
  shot.scale = scale;
  shots_.push_back(shot);  // oldest first
  appliedGain_ = gain();
  appliedPitch_ = pitch;
  route(d, shot.voice);
  d.play(shot.voice, c, appliedGain_ * scale, pitch, false);
}

void AudioSource::Stop() {
  AudioDevice* d = AudioDevice::find(serial_);
  if (!d) return;
  // Stopped voices stay with the source, so the next Play or PlayOneShot can reuse them without
  // asking the device for new ones.
  if (voice_) d->stop(voice_);
  for (const Shot& s : shots_) d->stop(s.voice);
}

void AudioSource::Pause() {
  AudioDevice* d = AudioDevice::find(serial_);
  if (!d) return;
  if (voice_) d->pause(voice_);
  for (const Shot& s : shots_) d->pause(s.voice);
}

void AudioSource::UnPause() {
  AudioDevice* d = AudioDevice::find(serial_);
  // A disabled source cannot be continued, matching Play, which also does nothing then.
  if (!d || !isActiveAndEnabled()) return;
  if (voice_) d->resume(voice_);
  for (const Shot& s : shots_) d->resume(s.voice);
}

std::shared_ptr<AudioClip> AudioSource::playedClip() const {
  const AudioDevice* d = AudioDevice::find(serial_);
  // Only Play's voice is asked; one-shots never show up here.
  return d && voice_ ? d->sounding(voice_) : nullptr;
}

int AudioSource::soundingVoices() const {
  const AudioDevice* d = AudioDevice::find(serial_);
  if (!d) return 0;
  return (voice_ && d->isPlaying(voice_) ? 1 : 0) +
         static_cast<int>(std::count_if(shots_.begin(), shots_.end(), [d](const Shot& s) { return d->isPlaying(s.voice); }));
}

bool AudioSource::isPlaying() const {
  const AudioDevice* d = AudioDevice::find(serial_);
  if (!d) return false;
  if (voice_ && d->isPlaying(voice_)) return true;
  return std::any_of(shots_.begin(), shots_.end(), [d](const Shot& s) { return d->isPlaying(s.voice); });
}

}  // namespace eng
