/*
 * Encodes the last repeat heard as a WAV in memory, then offers it as a download or writes it to a
 * new file, and reports the outcome through the shared base.
 */
#include "voice/RepeatSaver.h"

#include "platform/audio/WavWriter.h"
#include "platform/core/Download.h"
#include "platform/core/Engine.h"
#include "platform/core/FileWrite.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "voice/SoundContainer.h"

namespace voice {

namespace {
constexpr const char* kWho = "RepeatSaver";
constexpr const char* kExtension = ".wav";
}  // namespace

void RepeatSaver::describe(eng::Describe<RepeatSaver>& d) {
  describeKeeping(d);
  d.op("Save", &RepeatSaver::Save);
}

bool RepeatSaver::available() const {
  const auto clip = heard();
  // A clip from heard() means there is a player, so player() needs no null check here.
  return clip && clip != kept_ && !player()->IsPlaying();
}

void RepeatSaver::Start() { removeLeftovers(kWho, kExtension); }

void RepeatSaver::Save() {
  if (!available()) return;
  const auto clip = heard();
  eng::WavWriter wav(clip->frequency(), clip->channels());
  wav.appendFloats(clip->data().data(), clip->data().size());
  const std::string bytes = wav.bytes();
  std::string error, where;
  if (eng::downloadsFiles()) {
    const std::string name = fileStem() + kExtension;
    if (eng::offerDownload(name, bytes, "audio/wav", error)) where = name;
  } else {
    where = eng::writeNewFile(eng::engine().recordingsDir(), fileStem(), kExtension, bytes, error).string();
  }
  if (where.empty()) return reportFailed(kWho, "the repeat", error);
  // Set only on success, so a failed save leaves the repeat available for another press.
  kept_ = clip;
  reportKept(kWho, "the repeat", where);
}

}  // namespace voice
