// The component that plays clips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

class AudioClip;
class AudioDevice;

/// Plays a clip, non-spatial (a 2D game hears everything at full level).
class AudioSource : public Component {
 public:
  // Scene-set.
  std::string clip;  // a path under sounds/
  float volume = 1;  // 0..1
  float pitch = 1;   // playback speed, above 0
  bool loop = false;
  bool playOnAwake = true;  // plays whenever the source is enabled
  bool mute = false;
  std::string outputAudioMixerGroup;  // a group of the game's mixer, applied at play; empty: straight out
  float spatialBlend = 0;             // 0 (2D) .. 1 (3D); kept, a 2D game places nothing in space
  int priority = 128;                 // 0 (most important) .. 256; kept for voice players
  float stereoPan = 0;                // -1 (left) .. 1 (right)
  bool bypassEffects = false;         // plays around its group's effects
  bool bypassListenerEffects = false;  // kept: the listener has no effects
  bool bypassReverbZones = false;      // kept: the game has no reverb zones
  float fadeIn = 0;                    // seconds Play rises over from silence (a loop that starts mid-sound)

  static void describe(Describe<AudioSource>& d);
  void validate(const ReadContext& ctx) const override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Plays the clip from its start, replacing what the source was playing.
  void Play();
  /// Silences the source, one-shots included.
  void Stop();
  /// Holds the source where it is, one-shots included.
  void Pause();
  /// Continues after Pause.
  void UnPause();
  /// Plays the clip once more over whatever plays, interrupting nothing.
  void PlayOneShot();
  /// Plays `c` once over whatever plays, at `volumeScale` times the source's volume.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
  /// Whether any sound of this source is playing.
  bool isPlaying() const;
  /// How many of its sounds are playing (Play's and the one-shots).
  int soundingVoices() const;
  /// Uses `c` instead of the clip named by `clip` (clips made at run time).
  void setClip(std::shared_ptr<AudioClip> c);
  /// The clip Play uses, loading `clip` if it changed; null when there is none.
  std::shared_ptr<AudioClip> audioClip();
  /// What the last Play sounds like: the clip rendered through the group when the group's
  /// effects are made in software, else the clip itself; null before a Play.
  std::shared_ptr<AudioClip> playedClip() const;

 private:
  struct Shot {
    int voice = 0;
    float scale = 1;
  };
  /// The device to play on, after letting go of voices made on a device that is no longer current.
  AudioDevice& device();
  void releaseVoices();
  float gain() const;
  void apply();

  std::shared_ptr<AudioClip> clip_;
  std::string clipPath_;  // what `clip` said when clip_ was chosen
  bool clipChosen_ = false;
  int voice_ = 0;
  std::vector<Shot> shots_;
  std::uint64_t serial_ = 0;  // the device the voices belong to
  /// Sends a voice to the source's mixer group with its pan, as it starts.
  void route(AudioDevice& d, int voice);

  float fade_ = 1;  // how far Play's fade-in has come, 0..1
  float appliedGain_ = -1, appliedPitch_ = -1, appliedPan_ = 0;
  bool appliedLoop_ = false;
  std::string groupLogged_;  // the unknown group already reported
};

}  // namespace eng
