// A short buzz of the device where it has one (a phone's vibration, through the browser), for
// the moments a player should feel; nothing on the desktop or headless.
#pragma once

#include <functional>

namespace eng {

enum class Buzz {
  Landing,  // a hop lands
  Death,    // the cat's end, in the house or a run
  Reward,   // coins earned
};

/// Buzzes for `what`, with the platform's pattern for it.
void vibrate(Buzz what);
/// Tests see each buzz through `sink` instead of the device; an empty one gives it back.
void setBuzzSink(std::function<void(Buzz)> sink);

}  // namespace eng
