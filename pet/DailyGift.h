// The daily gift: a box in the house once a local calendar day, with more coins for each day in
// a row up to a week.
#pragma once

#include <string>

#include "pet/Notice.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Ui.h"

namespace pet {

/// The box shows while today's gift waits; a tap opens it, pays and says how many days in a row.
/// The date is the engine's (the clock's, or a headless run's --today).
class DailyGift : public eng::Component {
 public:
  eng::Weak<eng::GameObject> box;  // the control over the box's picture
  eng::Weak<eng::SpriteRenderer> boxSprite;
  std::string closedSprite, openSprite;
  eng::Weak<eng::ParticleSystem> coinBurst;
  eng::Weak<eng::AudioSource> sound;
  eng::Weak<Notice> notice;
  float openSeconds = 1.2f;  // how long the open box stays before it goes

  static void describe(eng::Describe<DailyGift>& d);
  void validate(const eng::ReadContext& ctx) const override;
  void Update() override;
  /// Opens today's gift, when one waits.
  void Open();

 private:
  float opening_ = 0;
};

}  // namespace pet
