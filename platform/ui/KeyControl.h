// Keys for on-screen controls: a key presses a button as a tap would.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

/// When one of `keys` goes down, presses the first of `targets` that is on screen with a button
/// that takes presses (so one key can serve a pair of controls that take turns, such as water on
/// and off). Nothing happens while one of `unless` is shown (a dialog over the room), and a key
/// another control has already used this frame is left alone; a key that acts is claimed.
/// Without targets the key fires `onKey` instead (a control that is not one button).
class KeyControl : public Component {
 public:
  std::vector<std::string> keys;
  std::vector<Weak<GameObject>> targets;
  std::vector<Weak<GameObject>> unless;
  Event onKey;

  static void describe(Describe<KeyControl>& d);
  void validate(const ReadContext& ctx) const override;
  void Update() override;
};

}  // namespace eng
