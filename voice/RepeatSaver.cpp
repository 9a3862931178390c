#include "voice/RepeatSaver.h"

#include <ctime>

#include "platform/audio/WavWriter.h"
#include "platform/core/Download.h"
#include "platform/core/Engine.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "voice/AdvancedSpeechRepeater.h"

namespace voice {

using Brackwell::Plugins::SpeechRepeater::AdvancedSpeechRepeater;

namespace {
// A kept repeat is "repeat-" and the time it was kept, as a WAV file.
constexpr const char* kStemPrefix = "repeat-";
constexpr const char* kExtension = ".wav";
}  // namespace

void RepeatSaver::describe(eng::Describe<RepeatSaver>& d) {
  d.field("repeater", &RepeatSaver::repeater)
      .field("button", &RepeatSaver::button)
      .field("note", &RepeatSaver::note)
      .field("noteText", &RepeatSaver::noteText)
      .field("sound", &RepeatSaver::sound)
      .field("noteSeconds", &RepeatSaver::noteSeconds)
      .field("savedText", &RepeatSaver::savedText)
      .field("failedText", &RepeatSaver::failedText)
      .op("Save", &RepeatSaver::Save)
      .state("available", [](const RepeatSaver& s) { return eng::Json(s.available()); })
      .state("saved", [](const RepeatSaver& s) { return eng::Json(s.saved_); })
      .state("failed", [](const RepeatSaver& s) { return eng::Json(s.failed_); })
      .state("lastFile", [](const RepeatSaver& s) { return eng::Json(s.lastFile_); })
      .state("lastError", [](const RepeatSaver& s) { return eng::Json(s.lastError_); });
}

std::shared_ptr<eng::AudioClip> RepeatSaver::heard() const {
  const AdvancedSpeechRepeater* r = repeater.get();
  if (!r || !r->mediaManager() || !r->mediaManager()->soundContainer()) return nullptr;
  const auto& clip = r->mediaManager()->soundContainer()->heardClip();
  return clip && !clip->destroyed() ? clip : nullptr;
}

bool RepeatSaver::available() const {
  const auto clip = heard();
  if (!clip || clip == kept_) return false;
  const auto* container = repeater.get()->mediaManager()->soundContainer();
  return !container->IsPlaying();
}

void RepeatSaver::Start() {
  if (eng::downloadsFiles()) return;
  const std::filesystem::path dir = eng::engine().recordingsDir();
  if (const int n = eng::removeLeftoverTemporaries(dir, kStemPrefix, kExtension); n > 0)
    eng::log().info("RepeatSaver: removed " + std::to_string(n) + " unfinished recording" + (n == 1 ? "" : "s") +
                    " from " + dir.string());
}

void RepeatSaver::Update() {
  const bool show = available();
  if (auto* b = button.get(); b && b->activeSelf() != show) b->SetActive(show);
  if (noteLeft_ > 0) {
    noteLeft_ -= eng::deltaTime();
    if (noteLeft_ <= 0)
      if (auto* n = note.get()) n->SetActive(false);
  }
}

std::string RepeatSaver::fileStem() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "repeat";
  const std::string format = std::string(kStemPrefix) + "%Y-%m-%d_%H-%M-%S";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, format.c_str(), &local);
  return text;
}

void RepeatSaver::showNote(const std::string& text) {
  if (auto* t = noteText.get()) t->text = text;
  if (auto* n = note.get()) n->SetActive(true);
  noteLeft_ = noteSeconds;
}

void RepeatSaver::Save() {
  if (!available()) return;
  const auto clip = heard();
  eng::WavWriter wav(clip->frequency(), clip->channels());
  wav.appendFloats(clip->data().data(), clip->data().size());
  const std::string bytes = wav.bytes();
  std::string error;
  bool ok = false;
  if (eng::downloadsFiles()) {
    const std::string name = fileStem() + kExtension;
    ok = eng::offerDownload(name, bytes, "audio/wav", error);
    if (ok) lastFile_ = name;
  } else {
    const std::filesystem::path path = eng::writeNewFile(eng::engine().recordingsDir(), fileStem(), kExtension, bytes, error);
    ok = !path.empty();
    if (ok) lastFile_ = path.string();
  }
  if (!ok) {
    ++failed_;
    lastError_ = error;
    eng::log().error("RepeatSaver: the repeat is not kept: " + error);
    showNote(failedText);
    return;
  }
  ++saved_;
  lastError_.clear();
  kept_ = clip;
  eng::log().info("RepeatSaver: kept the repeat as " + lastFile_);
  if (auto* s = sound.get()) s->PlayOneShot();
  showNote(savedText);
}

}  // namespace voice
