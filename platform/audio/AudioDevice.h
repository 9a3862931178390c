// The audio device: a sound card, an in-memory loopback renderer for headless runs, or a
// silent stand-in that keeps time, and the voices (one playing clip each) that sources use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip;

class AudioDevice {
 public:
  enum class Kind {
    Null,      // silent; voices play for their clip's duration in real time
    Playback,  // the default sound card
    Loopback,  // renders into memory on request, frame-locked to the game
  };

  /// The default playback device; a silent device and one info line when there is none.
  static std::unique_ptr<AudioDevice> openDefault();
  /// A device that renders stereo 16-bit samples at `rate` only when asked (needs no sound
  /// card); a silent device and one info line when the loopback extension is missing.
  static std::unique_ptr<AudioDevice> openLoopback(int rate = 44100);
  /// A silent device, without a log line.
  static std::unique_ptr<AudioDevice> openNull();
  /// Tells the sound library, before its first use, that this process renders only on the
  /// loopback device and will open no sound card: it then probes no sound servers or cards
  /// (about a third of a headless start). A driver list given from outside (ALSOFT_DRIVERS) is
  /// kept. Call it before any device is opened.
  static void renderOnly();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// The most recently opened live device, null when none is open.
  static AudioDevice* current();
  /// The current device, or a silent one that is never current when none is open.
  static AudioDevice& active();

  Kind kind() const { return kind_; }
  /// Output sample frames per second.
  int rate() const { return rate_; }
  /// Never reused, so a voice id can be checked against the device that made it.
  std::uint64_t serial() const { return serial_; }

  /// Renders exactly `sampleFrames` stereo frames into `outInterleaved` (resized to twice that):
  /// the mix on the loopback device, silence on the others.
  void renderFrames(int sampleFrames, std::vector<std::int16_t>& outInterleaved);

  /// Holds all sound where it is (the window went away), or lets it go on from there. A
  /// loopback device only sounds when rendered, and the silent one keeps the game's time, so
  /// only a sound card has anything to hold.
  void hold(bool held);
  bool held() const { return held_; }

  /// Hears the mix as it is made (after the master limiter): interleaved stereo, -1..1.
  using MixTap = std::function<void(const float* stereo, std::size_t frames)>;
  /// Sets the tap (an empty one removes it). It is called on whichever thread mixes: the caller
  /// of renderFrames on the loopback device, the sound card's own for a window's. Once this
  /// returns, the tap it replaced is not called again. False where the mix is not made in
  /// memory (the silent device, OpenAL's own playback), so no tap hears anything.
  bool setMixTap(MixTap tap);

  /// The master volume (the listener's gain).
  void setListenerGain(float gain);
  float listenerGain() const { return listenerGain_; }

  // --- Voices: one clip playing on one OpenAL source ------------------------------------
  /// A new voice; 0 (and one error line per device) when the device has no more sources.
  int createVoice();
  void releaseVoice(int voice);
  /// Plays `clip` on `voice` from its start, replacing what it played; when four copies of the
  /// clip already sound, on any voices, the oldest stops. Through a group whose
  /// effects our DSP makes, the voice plays a rendering of the clip at `pitch` through the group
  /// (made once per clip, pitch and group), the same on every device.
  void play(int voice, const std::shared_ptr<AudioClip>& clip, float gain, float pitch, bool loop);
  void stop(int voice);
  void pause(int voice);
  /// Continues a paused voice.
  void resume(int voice);
  void setGain(int voice, float gain);
  void setPitch(int voice, float pitch);
  void setLoop(int voice, bool loop);
  /// Sends `voice` through the active mixer's group `group` (empty: straight out), skipping the
  /// group's effects when `bypassEffects`; false, and straight out, when there is no such group.
  /// A group made in software takes effect at the next play.
  bool setGroup(int voice, const std::string& group, bool bypassEffects = false);
  /// The player's volume (0..1) of a mixer group, over the mixer's own: every voice through the
  /// group or a group below it follows at once, playing ones too.
  void setGroupGain(const std::string& group, float gain);
  float groupGain(const std::string& group) const;
  /// Places `voice` from -1 (left) through 0 (centre) to 1 (right).
  void setPan(int voice, float pan);
  /// Effect sends each voice has (0 on the silent device or without the effect extension).
  int maxSends() const;
  /// Whether the voice is sounding (not paused, stopped or finished).
  bool isPlaying(int voice) const;
  bool isPaused(int voice) const;
  /// The clip the voice last played as it sounds (a rendering through its group), null when none.
  std::shared_ptr<AudioClip> sounding(int voice) const;
  /// Voices made and not released (tests check sources are given back).
  int voiceCount() const;

  /// The live device with this serial, null once it has closed.
  static AudioDevice* find(std::uint64_t serial);
  /// Frees `clip`'s buffer on whichever live device made it, stopping voices that play it.
  static void forgetBuffer(AudioClip& clip);

 public:
  struct Impl;  // public so the card's callback can be handed it

 private:
  AudioDevice(Kind kind, int rate, bool makeCurrent);
  static std::unique_ptr<AudioDevice> silent(const std::string& why);
  /// A loopback device of `kind` at `rate`; null with the reason in `why`.
  static std::unique_ptr<AudioDevice> makeLoopback(int rate, Kind kind, std::string& why);
  /// The default sound card through SDL, fed from a loopback mix on the card's thread; null when
  /// SDL has no card.
  static std::unique_ptr<AudioDevice> openThroughCard();
  void releaseBuffer(AudioClip& clip);

  Kind kind_;
  int rate_;
  std::uint64_t serial_;
  float listenerGain_ = 1;
  bool held_ = false;
  bool makesCurrent_;
  std::unique_ptr<Impl> impl_;
  AudioDevice* nextLive_ = nullptr;  // the live devices, newest first
};

}  // namespace eng
