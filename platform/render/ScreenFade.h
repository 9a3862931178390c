// The screen-fade scene transition: fade to a colour, load a scene, fade back in.
#pragma once

#include "platform/core/Engine.h"

namespace eng {

/// Lives on a kept object of its own, so it outlasts the load it performs. Opacity moves by
/// `rate` per real second, so a paused game still fades.
class ScreenFade : public Component {
 public:
  enum class Phase { Idle, Out, In };

  static void describe(Describe<ScreenFade>& d);

  /// Fades to `color` at `rate` opacity per second, loads `scene` when opaque, fades back in.
  static void FadeTo(const std::string& scene, Color color, float rate);
  /// The fade currently running, null when none.
  static ScreenFade* active();

  void Update() override;

  Color color{0, 0, 0, 1};
  float rate = 1;
  float opacity = 0;
  std::string scene;
  Phase phase = Phase::Idle;
  bool loadAsked = false;
};

}  // namespace eng
