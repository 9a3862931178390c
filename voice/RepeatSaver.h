// Keeping what the cat just said: a control in the talking room writes the last repeat, as it
// was heard (the voice's pitch and effects in it), to a sound file of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/ui/Ui.h"

namespace Brackwell::Plugins::SpeechRepeater {
class AdvancedSpeechRepeater;
}

namespace voice {

class RepeatSaver : public eng::Component {
 public:
  eng::Weak<Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater> repeater;
  eng::Weak<eng::GameObject> button;  // shown while there is a repeat not yet kept
  eng::Weak<eng::GameObject> note;    // says how the save went, for noteSeconds
  eng::Weak<eng::Text> noteText;
  eng::Weak<eng::AudioSource> sound;  // played when a repeat is kept
  float noteSeconds = 1.8f;
  std::string savedText = "Saved!";
  std::string failedText = "Could not save";

  static void describe(eng::Describe<RepeatSaver>& d);
  /// Clears away what saves cut short by a crash or a kill left in the recordings folder.
  void Start() override;
  void Update() override;

  /// Writes the last repeat heard: a new WAV file in the engine's recordings folder (in the
  /// browser, a download). A failure is one error line and the note; nothing is half written.
  void Save();

  /// The repeat the player last heard, null when there is none.
  std::shared_ptr<eng::AudioClip> heard() const;
  /// There is a repeat, it has finished playing and it is not kept yet.
  bool available() const;
  /// The file name a repeat kept now gets (without any "-2" a taken name adds).
  static std::string fileStem();

 private:
  void showNote(const std::string& text);

  std::shared_ptr<eng::AudioClip> kept_;  // the heard clip last saved, so it is kept once
  float noteLeft_ = 0;
  int saved_ = 0, failed_ = 0;
  std::string lastFile_, lastError_;
};

}  // namespace voice
