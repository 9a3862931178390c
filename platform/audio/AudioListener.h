// The component that sets the master volume.
#pragma once

#include "platform/core/Component.h"

namespace eng {

/// Sets the master volume while enabled; back to full when it goes.
class AudioListener : public Component {
 public:
  float volume = 1;  // 0..1

  static void describe(Describe<AudioListener>& d);
  void validate(const ReadContext& ctx) const override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace eng
