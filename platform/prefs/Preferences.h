// The player's own settings, the same in every scene: the language, and the volumes of music
// and of every other sound (the mixer's groups). Stored with the game's settings and applied
// the moment they change.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/i18n/Language.h"

namespace eng {

class Settings;

/// One per engine (its service).
class Preferences : public Service {
 public:
  static constexpr const char* kLanguageKey = "language";  // the chosen language's stored number
  static constexpr const char* kMusicKey = "musicVolume";  // 0..100
  static constexpr const char* kSoundKey = "soundVolume";  // 0..100
  static constexpr const char* kMusicGroup = "Music";
  static constexpr const char* kSoundGroup = "Effects";

  /// The preferences of `e`.
  static Preferences* of(const Engine& e) { return &e.service<Preferences>(); }

  /// A language asked for from outside for this run (--lang, the page's ?lang=): it goes before
  /// the stored choice and is not stored. One warning line when the game has no such language.
  void askLanguage(const std::string& tag);
  /// Reads the stored choices and applies them: at start, and again when a store read late
  /// brings other values. The language is the one asked for, else the player's stored choice,
  /// else the system's first that the game speaks, else English.
  void apply(Engine& e);

  /// The player's choice: applied and stored.
  void chooseLanguage(Engine& e, const i18n::Language& lang);
  void setMusicVolume(Engine& e, float volume);
  void setSoundVolume(Engine& e, float volume);
  float musicVolume() const { return music_; }
  float soundVolume() const { return sound_; }
  const i18n::Language& language() const { return *language_; }
  /// Where the language came from: "asked", "stored", "system", "default" or "chosen".
  const std::string& languageFrom() const { return from_; }

  /// The player's choices in the store (the window's place with them), to keep them through a
  /// start over (they are not the game's progress).
  static std::vector<std::pair<std::string, int>> storedChoices(const Settings& s);

  /// What the dump shows.
  Json state(const Engine& e) const;

 private:
  float storedVolume(const Engine& e, const char* key) const;
  void applyVolumes();

  const i18n::Language* asked_ = nullptr;
  const i18n::Language* language_ = &i18n::english();
  std::string from_ = "default";
  float music_ = 1, sound_ = 1;
  int warnedId_ = 0;
};

}  // namespace eng
