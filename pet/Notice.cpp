// The notice's pop and fade.
#include "pet/Notice.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace pet {

namespace {
constexpr float kPop = 0.18f;   // growing in
constexpr float kFade = 0.4f;   // fading out at the end
}  // namespace

void Notice::describe(eng::Describe<Notice>& d) {
  d.field("card", &Notice::card)
      .field("title", &Notice::title)
      .field("line", &Notice::line)
      .field("fade", &Notice::fade)
      .field("seconds", &Notice::seconds)
      .state("left", &Notice::left_)
      .op("Hide", &Notice::Hide);
}

// The test keeps a notice alive when Show was called before Start ran; hiding without it would
// wipe that line.
void Notice::Start() {
  if (left_ <= 0) Hide();
}

void Notice::Show(const std::string& first, const std::string& firstFormat, const std::string& second,
                  const std::string& secondFormat) {
  if (auto* t = title.get()) {
    t->text = first;
    t->format = firstFormat;
  }
  if (auto* l = line.get()) {
    l->text = second;
    l->format = secondFormat;
  }
  // A call while a notice is still up starts the time over, and the card pops in again with the
  // new lines.
  left_ = total();
  if (auto* c = card.get()) c->SetActive(true);
  // Posed at once, so the card does not appear for a frame with the size and faintness its last
  // fade left.
  pose();
}

void Notice::Hide() {
  left_ = 0;
  if (auto* c = card.get()) c->SetActive(false);
}

// Leaves room for both the pop and the fade: 2 * (0.18 + 0.4) is 1.16, so `seconds` of 0.5 still
// shows for 1.16 s, while 3 stays 3.
float Notice::total() const { return std::max(seconds, 2 * (kPop + kFade)); }

void Notice::pose() {
  // Grows in with a little overshoot, then fades at its end.
  const float t = std::min((total() - left_) / kPop, 1.f) - 1;
  // With t running from -1 to 0, the scale starts at 0.6, peaks near 1.04 around t = -0.42 and
  // settles at 1.
  constexpr float kBack = 1.70158f;
  const float grow = 0.6f + 0.4f * (1 + (kBack + 1) * t * t * t + kBack * t * t);
  if (auto* c = card.get()) c->transform.localScale = {grow, grow, 1};
  if (auto* f = fade.get()) f->alpha = std::clamp(left_ / kFade, 0.f, 1.f);
}

void Notice::Update() {
  if (left_ <= 0) return;
  left_ -= eng::deltaTime();
  if (left_ <= 0) Hide();
  else pose();
}

}  // namespace pet
