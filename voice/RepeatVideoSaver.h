// Keeping what the cat just said as a video: the talking room as it was drawn from the start of
// each repeat to a moment after it, with its sound, kept by a control once the repeat is over.
#pragma once

#include <memory>

#include "voice/RepeatKeeping.h"

namespace eng {
class VideoRecorder;
}

namespace voice {

class RepeatVideoSaver : public RepeatKeeping {
 public:
  /// Seconds the video runs on after the repeat.
  float tailSeconds = 0.5f;

  static void describe(eng::Describe<RepeatVideoSaver>& d);
  /// Clears away what saves cut short by a crash or a kill left in the recordings folder.
  void Start() override;
  /// Follows the voice player: a take starts in the frame a repeat begins, and stops tailSeconds
  /// after it ends.
  void LateUpdate() override;
  /// A take of this room goes with it.
  void OnDestroy() override;

  /// Keeps the video of the last repeat: a new WebM file in the engine's recordings folder (in
  /// the browser, a download). A failure is one error line and the note; nothing is half written.
  void Save();

  /// The video of the last repeat is made (or failed to be), and it is not kept yet.
  bool available() const override;

 private:
  eng::VideoRecorder* recorder() const;

  std::shared_ptr<eng::AudioClip> filmed_;  // the repeat the take is of
  bool taking_ = false;                     // the take runs until the tail is over
  float tailLeft_ = -1;                     // seconds of tail still to take; below 0 while the repeat plays
  bool kept_ = false;
  long startFrame_ = -1;                    // the game frame the take began with
};

}  // namespace voice
