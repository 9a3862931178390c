// The cat's look follows the flags and the meters.
#include "pet/CatLook.h"

#include <algorithm>
#include <array>

#include "house/HouseState.h"
#include "platform/core/Engine.h"

namespace pet {

// Turns the shared meters and the sleeping flag into one mood and draws it. Each frame Update
// passes them to moodFor, and spriteFor gives the picture for the answer. Dirt, mouth, night and
// eyes follow the same values directly, without going through the mood.
const char* moodName(Mood m) {
  switch (m) {
    case Mood::Content: return "content";
    case Mood::Hungry: return "hungry";
    case Mood::Dirty: return "dirty";
    case Mood::Sleepy: return "sleepy";
    case Mood::Sad: return "sad";
    case Mood::Asleep: return "asleep";
  }
  return "content";
}

Mood moodFor(const MeterValues& m, bool asleep, float low) {
  if (asleep) return Mood::Asleep;
  // The order settles ties, since the loop replaces a need only with a strictly lower one.
  const std::array<std::pair<float, Mood>, 4> needs{
      {{m.food, Mood::Hungry}, {m.clean, Mood::Dirty}, {m.sleep, Mood::Sleepy}, {m.happy, Mood::Sad}}};
  Mood worst = Mood::Content;
  // Starting from the threshold keeps a meter equal to it out. With low 0.3, food 0.2 and clean
  // 0.1, Hungry is taken first and then gives way to Dirty.
  float lowest = low;
  for (const auto& [value, mood] : needs)
    if (value < lowest) lowest = value, worst = mood;
  return worst;
}

const std::string& CatLook::spriteFor(Mood m) const {
  const std::string* s = &awakeSprite;
  switch (m) {
    case Mood::Asleep: s = &sleepingSprite; break;
    case Mood::Hungry: s = &hungrySprite; break;
    case Mood::Dirty: s = &dirtySprite; break;
    case Mood::Sleepy: s = &sleepySprite; break;
    case Mood::Sad: s = &sadSprite; break;
    case Mood::Content: break;
  }
  return s->empty() ? awakeSprite : *s;  // a face the scene leaves out stays content
}

// Without features the meters stay at their defaults of 1, so an awake cat looks content and has
// no dirt. Awake, the dirt's alpha is 0 from clean 0.5 upward, 0.5 at 0.25 and 1 at 0.
void CatLook::Update() {
  const house::HouseState& h = house::state();
  const bool asleep = h.sleeping;
  MeterValues m;
  if (features) m = {h.meters.happy, h.meters.food, h.meters.clean, h.meters.sleep};
  mood = moodFor(m, asleep, low);
  if (auto* b = body.get()) {
    const std::string& want = spriteFor(mood);
    if (!want.empty()) b->sprite = want;
  }
  // The dirt is drawn for the sitting cat; curled up it would hang in the air.
  if (auto* d = dirt.get()) d->color.a = asleep ? 0.f : std::clamp(1.f - m.clean / 0.5f, 0.f, 1.f);
  if (auto* mo = mouth.get()) mo->setEnabled(!asleep);
  if (auto* n = night.get()) n->SetActive(asleep);
  if (auto* e = eyes.get()) e->SetActive(!asleep);
}

}  // namespace pet
