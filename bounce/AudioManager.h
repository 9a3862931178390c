// The bounce game's sound: one source for music, one for effects, and the two mute switches
// kept in the stored settings; AudioButton is the toggle that shows one switch.
#pragma once

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/ui/Ui.h"

namespace bounce {

class AudioManager : public eng::Component {
 public:
  /// The audio manager of the scene last woken (one for the engine).
  static AudioManager* Instance();

  eng::Weak<eng::AudioSource> efxSource;
  eng::Weak<eng::AudioSource> musicSource;
  // Clips, by their path under sounds/.
  std::string menuMusic;
  std::string gameMusic;
  std::string buttonClick;
  std::string hit;
  std::string gameOver;
  std::string perfect;
  bool muteMusic = false;
  bool muteEfx = false;

  static void describe(eng::Describe<AudioManager>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Awake() override;
  void Start() override;

  /// Plays `clip` on the music source unless music is off; the requested clip is the one that
  /// plays afterwards.
  void PlayMusic(const std::string& clip);
  /// Plays `clip` once on the effects source, over what still sounds, unless effects are off.
  void PlayEffects(const std::string& clip);
  void StopMusic();
  /// Toggles the music; switching it back on starts the menu music.
  void MuteMusic();
  /// Toggles the effects.
  void MuteEfx();
  bool IsMusicMute() const { return muteMusic; }
  bool IsEfxMute() const { return muteEfx; }
};

class AudioButton : public eng::Component {
 public:
  bool efx = false;  // false: the music switch; true: the effects switch
  std::string musicOnSprite;
  std::string musicOffSprite;
  std::string efxOnSprite;
  std::string efxOffSprite;
  eng::Weak<eng::Image> spriteButton;

  static void describe(eng::Describe<AudioButton>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Start() override;
  void MusicButtonClicked();
  void EfxButtonClicked();

 private:
  void SetButton();
};

}  // namespace bounce
