// The cat's level as the house shows it: a bar in the HUD filling with experience, and the moment
// of a new level (a burst round the cat, a sound and a line).
#pragma once

#include "pet/Notice.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Ui.h"

namespace pet {

/// A level reached away from the house (a mini-game's points) is celebrated when the house shows.
class LevelBar : public eng::Component {
 public:
  eng::Weak<eng::Image> bar;
  eng::Weak<eng::Text> label;
  eng::Weak<eng::ParticleSystem> burst;
  eng::Weak<eng::AudioSource> sound;
  eng::Weak<Notice> notice;

  static void describe(eng::Describe<LevelBar>& d);
  void Update() override;

 private:
  void celebrate(int from, int to);
  int shownLevel_ = 0;  // what the label says
};

}  // namespace pet
