// The keepers' shared button, note and tally.
#include "voice/RepeatKeeping.h"

#include <ctime>

#include "platform/core/Download.h"
#include "platform/core/Engine.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "voice/AdvancedSpeechRepeater.h"

namespace voice {

using Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater;
using Brackwell::Plugins::SpeechRepeater::SoundContainer;

namespace {
// A kept repeat is "repeat-" and the time it was kept.
constexpr const char* kStemPrefix = "repeat-";
}  // namespace

const SoundContainer* RepeatKeeping::player() const {
  const AdvancedSpeechRepeater* r = repeater.get();
  return r && r->mediaManager() ? r->mediaManager()->soundContainer() : nullptr;
}

std::shared_ptr<eng::AudioClip> RepeatKeeping::heard() const {
  const SoundContainer* p = player();
  if (!p) return nullptr;
  const auto& clip = p->heardClip();
  // A destroyed clip counts as none, so the keepers act as if nothing had been heard.
  return clip && !clip->destroyed() ? clip : nullptr;
}

void RepeatKeeping::Update() {
  const bool show = available();
  if (auto* b = button.get(); b && b->activeSelf() != show) b->SetActive(show);
  // Above zero only while this keeper has a note to hide. The note is hidden once, in the frame
  // the count runs out; after that this keeper leaves it alone.
  if (noteLeft_ > 0) {
    noteLeft_ -= eng::deltaTime();
    if (noteLeft_ <= 0)
      if (auto* n = note.get()) n->SetActive(false);
  }
}

std::string RepeatKeeping::fileStem() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Stays "repeat" when the local time cannot be had. Otherwise 7 characters of prefix, 10 of
  // date, an underscore and 8 of time make 26, which fits with its terminator.
  char text[32] = "repeat";
  const std::string format = std::string(kStemPrefix) + "%Y-%m-%d_%H-%M-%S";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, format.c_str(), &local);
  return text;
}

void RepeatKeeping::removeLeftovers(const std::string& who, const std::string& ext) const {
  if (eng::downloadsFiles()) return;
  const std::filesystem::path dir = eng::engine().recordingsDir();
  if (const int n = eng::removeLeftoverTemporaries(dir, kStemPrefix, ext); n > 0)
    eng::log().info(who + ": removed " + std::to_string(n) + " unfinished recording" + (n == 1 ? "" : "s") + " from " +
                    dir.string());
}

// Keepers on one game object may share a note. With 1.8 seconds each, a sound kept at 0 s and a
// video kept at 1.0 s leave the note up until 2.8 s; if the first count were not zeroed, it would
// hide the second message at 1.8 s.
void RepeatKeeping::showNote(const std::string& text) {
  if (auto* t = noteText.get()) t->text = text;
  if (auto* n = note.get()) n->SetActive(true);
  noteLeft_ = noteSeconds;
  // The note is now this keeper's to hide: another one that showed it earlier lets it be.
  for (const auto& c : gameObject().components())
    if (auto* other = dynamic_cast<RepeatKeeping*>(c.get()); other && other != this && other->note.get() == note.get())
      other->noteLeft_ = 0;
}

void RepeatKeeping::reportKept(const std::string& who, const std::string& what, const std::string& where) {
  ++saved_;
  lastFile_ = where;
  lastError_.clear();
  eng::log().info(who + ": kept " + what + " as " + where);
  if (auto* s = sound.get()) s->PlayOneShot();
  showNote(savedText);
}

void RepeatKeeping::reportFailed(const std::string& who, const std::string& what, const std::string& error) {
  ++failed_;
  // lastFile_ is left as it was, so after a failure the dump still names the last repeat kept.
  lastError_ = error;
  eng::log().error(who + ": " + what + " is not kept: " + error);
  showNote(failedText);
}

}  // namespace voice
