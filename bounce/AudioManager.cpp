// Music, effects and their switches in the bounce game.
#include "bounce/AudioManager.h"

#include "house/HouseState.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/AssetPath.h"

namespace bounce {

namespace keys = house::keys;

namespace {
// Plays the bounce game's music and effects through two audio sources and drives the buttons that
// switch each of them off. A manager records itself in an engine-wide service as it wakes, and the
// buttons find it there. Its start reads the stored switches before asking for the menu music. A
// button click flips a switch in the manager, which stores it as 0 or 1, and then the button picks
// its picture from the new state.
struct Current : eng::Service {
  eng::Weak<AudioManager> manager;
};
eng::Weak<AudioManager>& current() { return eng::engine().service<Current>().manager; }
}  // namespace

void AudioManager::describe(eng::Describe<AudioManager>& d) {
  d.field("efxSource", &AudioManager::efxSource)
      .field("musicSource", &AudioManager::musicSource)
      .field("menuMusic", &AudioManager::menuMusic)
      .field("gameMusic", &AudioManager::gameMusic)
      .field("buttonClick", &AudioManager::buttonClick)
      .field("hit", &AudioManager::hit)
      .field("gameOver", &AudioManager::gameOver)
      .field("perfect", &AudioManager::perfect)
      .state("muteMusic", &AudioManager::muteMusic)
      .state("muteEfx", &AudioManager::muteEfx)
      .op("PlayMusic", &AudioManager::PlayMusic)
      .op("PlayEffects", &AudioManager::PlayEffects)
      .op("StopMusic", &AudioManager::StopMusic)
      .op("MuteMusic", &AudioManager::MuteMusic)
      .op("MuteEfx", &AudioManager::MuteEfx);
}

void AudioManager::validate(const eng::ReadContext& ctx) const {
  // The pairs hold references to the members, so the clip paths are checked without being copied.
  for (const auto& [name, clip] : {std::pair<const char*, const std::string&>{"menuMusic", menuMusic},
                                   {"gameMusic", gameMusic},
                                   {"buttonClick", buttonClick},
                                   {"hit", hit},
                                   {"gameOver", gameOver},
                                   {"perfect", perfect}})
    eng::checkAssetField(ctx, name, "sounds", clip);
}

AudioManager* AudioManager::Instance() { return current().get(); }

// A manager that wakes later replaces the earlier one here.
void AudioManager::Awake() { current() = this; }

void AudioManager::Start() {
  const house::HouseState& h = house::state();
  // Both switches must be read before PlayMusic, which tests muteMusic; its default of false would
  // start the music for a player who had turned it off.
  muteMusic = h.stored(keys::kMuteMusic) == 1;
  muteEfx = h.stored(keys::kMuteEfx) == 1;
  PlayMusic(menuMusic);
}

void AudioManager::PlayMusic(const std::string& clip) {
  // A request made while muted is dropped, not remembered: the source keeps its old clip.
  if (muteMusic) return;
  eng::AudioSource* s = musicSource.get();
  if (!s) return;
  // A new clip replaces what the source plays, so the requested music is what is heard.
  if (s->clip != clip) {
    s->Stop();
    s->clip = clip;
  }
  // Asking for the clip that is already playing changes nothing, so the music carries on without
  // restarting.
  if (!s->isPlaying()) s->Play();
}

void AudioManager::PlayEffects(const std::string& clip) {
  if (muteEfx) return;
  eng::AudioSource* s = efxSource.get();
  // An event with no clip set is silent, and so is one whose clip fails to load.
  if (!s || clip.empty()) return;
  if (auto c = eng::AudioClip::Load(clip)) s->PlayOneShot(c, 1);
}

void AudioManager::StopMusic() {
  if (eng::AudioSource* s = musicSource.get()) s->Stop();
}

void AudioManager::MuteMusic() {
  if (muteMusic) {
    // Cleared before the call, since PlayMusic returns at once while the flag is set.
    muteMusic = false;
    PlayMusic(menuMusic);
    house::state().store(keys::kMuteMusic, 0);
  } else {
    muteMusic = true;
    StopMusic();
    house::state().store(keys::kMuteMusic, 1);
  }
}

void AudioManager::MuteEfx() {
  // Stores the state being switched to, as the flag flips only on the next line: with effects on,
  // muteEfx is false, so 1 is stored and the flag then becomes true.
  house::state().store(keys::kMuteEfx, muteEfx ? 0 : 1);
  muteEfx = !muteEfx;
}

void AudioButton::describe(eng::Describe<AudioButton>& d) {
  d.field("efx", &AudioButton::efx)
      .field("musicOnSprite", &AudioButton::musicOnSprite)
      .field("musicOffSprite", &AudioButton::musicOffSprite)
      .field("efxOnSprite", &AudioButton::efxOnSprite)
      .field("efxOffSprite", &AudioButton::efxOffSprite)
      .field("spriteButton", &AudioButton::spriteButton)
      .op("MusicButtonClicked", &AudioButton::MusicButtonClicked)
      .op("EfxButtonClicked", &AudioButton::EfxButtonClicked);
}

void AudioButton::validate(const eng::ReadContext& ctx) const {
  for (const auto& [name, sprite] : {std::pair<const char*, const std::string&>{"musicOnSprite", musicOnSprite},
                                     {"musicOffSprite", musicOffSprite},
                                     {"efxOnSprite", efxOnSprite},
                                     {"efxOffSprite", efxOffSprite}})
    eng::checkAssetField(ctx, name, "sprites", sprite);
}

void AudioButton::Start() { SetButton(); }

void AudioButton::SetButton() {
  AudioManager* am = AudioManager::Instance();
  eng::Image* image = spriteButton.get();
  // Without a manager or an image the button keeps the sprite it has.
  if (!am || !image) return;
  if (!efx) image->sprite = am->IsMusicMute() ? musicOffSprite : musicOnSprite;
  else image->sprite = am->IsEfxMute() ? efxOffSprite : efxOnSprite;
}

void AudioButton::MusicButtonClicked() {
  if (AudioManager* am = AudioManager::Instance()) {
    am->MuteMusic();
    // The click obeys the effects switch, so it sounds even when this press has just turned the
    // music off.
    am->PlayEffects(am->buttonClick);
  }
  SetButton();
}

void AudioButton::EfxButtonClicked() {
  if (AudioManager* am = AudioManager::Instance()) {
    // Toggling comes before the click sound, so turning effects on is heard and turning them off
    // is silent.
    am->MuteEfx();
    am->PlayEffects(am->buttonClick);
  }
  SetButton();
}

}  // namespace bounce
