// What the talking room's controls that keep the last repeat share: a button shown while there is
// something to keep, a note saying how it went, a sound when it worked, and the tally the dump
// shows. RepeatSaver keeps the repeat as a sound file, RepeatVideoSaver as a video.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/i18n/Translator.h"
#include "platform/ui/Ui.h"

namespace Brackwell::Plugins::SpeechRepeater {
class AdvancedSpeechRepeater;
class SoundContainer;
}  // namespace Brackwell::Plugins::SpeechRepeater

namespace voice {

class RepeatKeeping : public eng::Component {
 public:
  eng::Weak<Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater> repeater;
  eng::Weak<eng::GameObject> button;  // shown while there is something not yet kept
  eng::Weak<eng::GameObject> note;    // says how the keeping went, for noteSeconds
  eng::Weak<eng::Text> noteText;
  eng::Weak<eng::AudioSource> sound;  // played when something is kept
  float noteSeconds = 1.8f;
  std::string savedText = eng::i18n::N_("Saved!");
  std::string failedText = eng::i18n::N_("Could not save");

  void Update() override;

  /// There is something to keep, and it is not kept yet.
  virtual bool available() const = 0;
  /// The repeat the player last heard, null when there is none.
  std::shared_ptr<eng::AudioClip> heard() const;
  /// The file name a repeat kept now gets (without any "-2" a taken name adds).
  static std::string fileStem();

 protected:
  /// The fields and the tally, for a keeper's describe().
  template <class T>
  static void describeKeeping(eng::Describe<T>& d) {
    using Object = eng::Weak<eng::GameObject>;
    d.template field<eng::Weak<Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater>>("repeater", &T::repeater)
        .template field<Object>("button", &T::button)
        .template field<Object>("note", &T::note)
        .template field<eng::Weak<eng::Text>>("noteText", &T::noteText)
        .template field<eng::Weak<eng::AudioSource>>("sound", &T::sound)
        .template field<float>("noteSeconds", &T::noteSeconds)
        .template field<std::string>("savedText", &T::savedText)
        .template field<std::string>("failedText", &T::failedText)
        .state("available", [](const T& s) { return eng::Json(s.available()); })
        .state("saved", [](const T& s) { return eng::Json(s.saved_); })
        .state("failed", [](const T& s) { return eng::Json(s.failed_); })
        .state("lastFile", [](const T& s) { return eng::Json(s.lastFile_); })
        .state("lastError", [](const T& s) { return eng::Json(s.lastError_); });
  }

  /// The voice player of the repeater, null when there is none.
  const Brackwell::Plugins::SpeechRepeater::SoundContainer* player() const;
  /// Clears away what saves with extension `ext` that a crash or a kill cut short left in the
  /// recordings folder; `who` names the keeper in the log line.
  void removeLeftovers(const std::string& who, const std::string& ext) const;
  /// `what` was kept at `where`: the tally, a log line, the sound and the note.
  void reportKept(const std::string& who, const std::string& what, const std::string& where);
  /// `what` could not be kept: the tally, one error line and the note.
  void reportFailed(const std::string& who, const std::string& what, const std::string& error);

 private:
  void showNote(const std::string& text);

  float noteLeft_ = 0;
  int saved_ = 0, failed_ = 0;
  std::string lastFile_, lastError_;
};

}  // namespace voice
