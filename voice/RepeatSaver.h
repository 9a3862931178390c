// Keeping what the cat just said: a control in the talking room writes the last repeat, as it
// was heard (the voice's pitch and effects in it), to a sound file of its own.
#pragma once

#include <memory>

#include "voice/RepeatKeeping.h"

namespace voice {

class RepeatSaver : public RepeatKeeping {
 public:
  static void describe(eng::Describe<RepeatSaver>& d);
  /// Clears away what saves cut short by a crash or a kill left in the recordings folder.
  void Start() override;

  /// Writes the last repeat heard: a new WAV file in the engine's recordings folder (in the
  /// browser, a download). A failure is one error line and the note; nothing is half written.
  void Save();

  /// There is a repeat, it has finished playing and it is not kept yet.
  bool available() const override;

 private:
  std::shared_ptr<eng::AudioClip> kept_;  // the heard clip last saved, so it is kept once
};

}  // namespace voice
