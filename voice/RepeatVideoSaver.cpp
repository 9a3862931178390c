// Filming each repeat and keeping the film.
#include "voice/RepeatVideoSaver.h"

#include "platform/core/Engine.h"
#include "platform/video/VideoRecorder.h"
#include "voice/AdvancedSpeechRepeater.h"
#include "voice/SoundContainer.h"

namespace voice {

namespace {
constexpr const char* kWho = "RepeatVideoSaver";
}  // namespace

void RepeatVideoSaver::describe(eng::Describe<RepeatVideoSaver>& d) {
  describeKeeping(d);
  d.field("tailSeconds", &RepeatVideoSaver::tailSeconds)
      .op("Save", &RepeatVideoSaver::Save)
      .state("video", [](const RepeatVideoSaver& s) {
        const eng::VideoRecorder* r = s.recorder();
        return eng::Json(eng::toString(r ? r->state() : eng::VideoRecorder::State::Idle));
      })
      .state("frames", [](const RepeatVideoSaver& s) {
        const eng::VideoRecorder* r = s.recorder();
        return eng::Json(r ? r->frames() : 0);
      })
      .state("seconds", [](const RepeatVideoSaver& s) {
        const eng::VideoRecorder* r = s.recorder();
        return eng::Json(r ? r->seconds() : 0.0);
      })
      .state("bytes", [](const RepeatVideoSaver& s) {
        const eng::VideoRecorder* r = s.recorder();
        return eng::Json(r ? r->bytes() : 0);
      })
      .state("startFrame", [](const RepeatVideoSaver& s) { return eng::Json(s.startFrame_); });
}

eng::VideoRecorder* RepeatVideoSaver::recorder() const {
  // Null without a running engine or when it has no recorder. Save() may dereference the result
  // unchecked only because available() has just found one.
  return eng::Engine::hasCurrent() ? eng::engine().system<eng::VideoRecorder>() : nullptr;
}

void RepeatVideoSaver::Start() { removeLeftovers(kWho, eng::VideoRecorder::kExtension); }

void RepeatVideoSaver::LateUpdate() {
  eng::VideoRecorder* r = recorder();
  const auto* p = player();
  if (!r || !p) return;
  const auto clip = heard();
  const bool playing = p->IsPlaying();
  if (clip && playing && clip != filmed_) {
    // Late in the frame the repeat began, so the take has this frame's picture and sound.
    r->start();
    // Holding the clip keeps its address from being reused, so the pointer comparison above tells
    // a new repeat from this one and starts one take for each.
    filmed_ = clip;
    taking_ = true;
    tailLeft_ = -1;
    kept_ = false;
    startFrame_ = eng::engine().clock().frameCount;
  }
  if (!taking_ || playing) return;
  // The first frame after the repeat loads the tail and already takes its own time off: 0.5 s at
  // 60 frames a second ends on the 30th such frame. A tail of zero ends the take at once. Unscaled
  // time keeps the length independent of the game's time scale.
  if (tailLeft_ < 0) tailLeft_ = tailSeconds;
  tailLeft_ -= eng::engine().clock().unscaledDeltaTime;
  // A little slack, so the frames of a 1/60 s clock that add up to the tail end it.
  if (tailLeft_ <= 1e-4f) {
    r->stop();
    taking_ = false;
  }
}

void RepeatVideoSaver::OnDestroy() {
  // The recorder belongs to the engine, not to this component, so it is cleared only if this
  // component started a take.
  if (!filmed_) return;
  if (eng::VideoRecorder* r = recorder()) r->clear();
}

bool RepeatVideoSaver::available() const {
  const eng::VideoRecorder* r = recorder();
  if (!r || !filmed_ || taking_ || kept_) return false;
  const auto s = r->state();
  // A failed take counts too: the button still appears, and pressing it lets Save() report the
  // error that keep() gives.
  return s == eng::VideoRecorder::State::Ready || s == eng::VideoRecorder::State::Failed;
}

void RepeatVideoSaver::Save() {
  if (!available()) return;
  eng::VideoRecorder& r = *recorder();
  std::string error;
  const std::string where = r.keep(eng::engine().recordingsDir(), fileStem(), error);
  if (where.empty()) return reportFailed(kWho, "the video", error);
  // Reached only when keep() returned a path; after a failure the flag stays false and the same
  // take can be tried again.
  kept_ = true;
  reportKept(kWho, "the video", where);
}

}  // namespace voice
