// The player's language and volumes.
#include "platform/prefs/Preferences.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Window.h"
#include "platform/i18n/Translator.h"
#include "platform/prefs/WindowKeeper.h"
#include "platform/storage/Settings.h"

namespace eng {

namespace {
// Works out the player's language and two volumes, hands them to the translator and the audio
// device, and writes the player's choices back. apply() goes from the store outward, while the
// choosing calls update the members, apply them and then store. Volumes set by the player pass
// through whole percents, so what plays now is what a later read brings back. Settings and
// translator may each be null: the step that needs one is then skipped and the members still hold
// the outcome.
int percent(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 100)); }
// NaN would pass through clamp and reach lround, whose result for it is unspecified, so a volume
// that is not finite counts as full.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f; }
}  // namespace

void Preferences::askLanguage(const std::string& tag) {
  // A tag without a match leaves null, which drops an earlier asked language too. Nothing changes
  // until apply() runs.
  asked_ = i18n::match(tag);
  if (!asked_)
    log().warning("The game has no language '" + tag + "'; it speaks the player's or the system's");
}

float Preferences::storedVolume(const Engine& e, const char* key) const {
  const Settings* s = e.settings();
  if (!s || !s->hasKey(key)) return 1;
  const int v = s->getInt(key);
  if (v < 0 || v > 100)
    log().warning(std::string("Stored ") + key + " " + std::to_string(v) + " is outside 0..100");
  // The store keeps its odd number, and the nearer end is used: 140 plays as 1, -5 as 0.
  return static_cast<float>(std::clamp(v, 0, 100)) / 100.f;
}

void Preferences::apply(Engine& e) {
  const Settings* s = e.settings();
  const i18n::Language* stored = nullptr;
  if (s && s->hasKey(kLanguageKey)) {
    const int id = s->getInt(kLanguageKey);
    stored = i18n::byId(id);
    // A later release's language: left stored as it is, and the system's spoken meanwhile.
    if (!stored && warnedId_ != id) {
      log().warning("Stored language " + std::to_string(id) + " is not one this game has");
      // apply() can run again, and this keeps the same unknown number from being warned about each
      // time.
      warnedId_ = id;
    }
  }
  if (asked_) {
    language_ = asked_;
    from_ = "asked";
  } else if (stored) {
    language_ = stored;
    from_ = "stored";
  } else {
    // Set before the loop, so it stands when no system language matches.
    language_ = &i18n::english();
    from_ = "default";
    for (const std::string& tag : i18n::systemLanguages())
      if (const i18n::Language* l = i18n::match(tag)) {
        language_ = l;
        from_ = "system";
        break;
      }
  }
  if (auto* t = i18n::Translator::of(e)) t->setLanguage(*language_);
  music_ = storedVolume(e, kMusicKey);
  sound_ = storedVolume(e, kSoundKey);
  applyVolumes();
}

void Preferences::applyVolumes() {
  AudioDevice& d = AudioDevice::active();
  d.setGroupGain(kMusicGroup, music_);
  d.setGroupGain(kSoundGroup, sound_);
}

void Preferences::chooseLanguage(Engine& e, const i18n::Language& lang) {
  language_ = &lang;
  from_ = "chosen";
  asked_ = nullptr;  // the player's choice holds from now on
  if (auto* t = i18n::Translator::of(e)) t->setLanguage(lang);
  // With asked_ cleared, a later apply() finds this number and reports the language as "stored".
  if (Settings* s = e.settings()) s->setInt(kLanguageKey, lang.id);
}

void Preferences::setMusicVolume(Engine& e, float volume) {
  // Rounding comes before playing: 0.337 becomes 34 and plays as 0.34, as storedVolume would
  // return it.
  music_ = static_cast<float>(percent(unit(volume))) / 100.f;
  applyVolumes();
  if (Settings* s = e.settings()) s->setInt(kMusicKey, percent(music_));
}

void Preferences::setSoundVolume(Engine& e, float volume) {
  sound_ = static_cast<float>(percent(unit(volume))) / 100.f;
  applyVolumes();
  if (Settings* s = e.settings()) s->setInt(kSoundKey, percent(sound_));
}

std::vector<std::pair<std::string, int>> Preferences::storedChoices(const Settings& s) {
  std::vector<std::pair<std::string, int>> out;
  // Keys the store lacks are left out, so a default does not turn into a choice when the list is
  // written back.
  for (const char* key : {kLanguageKey, kMusicKey, kSoundKey})
    if (s.hasKey(key)) out.emplace_back(key, s.getInt(key));
  for (const char* key : WindowKeeper::kKeys)
    if (s.hasKey(key)) out.emplace_back(key, s.getInt(key));
  return out;
}

Json Preferences::state(const Engine& e) const {
  // Without a window both full screen entries read false.
  const WindowControls* w = e.window();
  return Json{{"language", language_->code},
              {"languageFrom", from_},
              {"musicVolume", music_},
              {"soundVolume", sound_},
              {"fullscreen", w && w->fullscreen()},
              {"canFullscreen", w && w->canFullscreen()}};
}

}  // namespace eng
