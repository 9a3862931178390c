// What differs between the jumper's two variants, the running one (the level runs to the right)
// and the climbing one (the level climbs): one description each, its level part in
// LevelTraits.h. Every behaviour is written once, against these.
#pragma once

#include "jumper/LevelTraits.h"
#include "platform/core/Math.h"

namespace jumper {

/// The running variant: its level (the grid, the chunk files, the stream) and the rest.
struct RunningRules : HorizontalLevel {
  static constexpr int kAxis = 0;  // play goes along +x
  // The cat
  static constexpr bool kMarksPlaying = true;     // back in the house, the cat is happy
  static constexpr bool kScoresInTheAir = true;
  static constexpr bool kFallsOut = true;         // below the level is a death, and a platform bursts
  static constexpr bool kPaysCoins = true;
  static constexpr int kPointsPerExperience = 10;  // the cat's experience from a run's points
  static constexpr int kScoreFrom = 7;            // whole units beyond x = 7 count
  // Platforms and shadows
  static constexpr float kFallOutBelow = -4;
  static constexpr float kShadowFadeStop = 0.15f;
  // The run
  static constexpr float kDarknessStartsPast = 10;
  static constexpr const char* kGameScene = "Game_Horizontal";
  static constexpr bool kRestartByAnyPress = false;  // a control loads "game2"
};

/// The climbing variant.
struct ClimbingRules : VerticalLevel {
  static constexpr int kAxis = 1;  // play goes along +y
  static constexpr bool kMarksPlaying = false;
  static constexpr bool kScoresInTheAir = false;  // the height counts once stood on
  static constexpr bool kFallsOut = false;        // only the darkness kills
  static constexpr bool kPaysCoins = false;
  static constexpr int kPointsPerExperience = 4;
  static constexpr int kScoreFrom = 2;
  static constexpr float kFallOutBelow = 0;
  static constexpr float kShadowFadeStop = 0.3f;
  static constexpr float kDarknessStartsPast = 5;
  static constexpr const char* kGameScene = "Game_Vertical";
  static constexpr bool kRestartByAnyPress = true;
};

/// How far along the direction of play a point is.
template <class Rules>
float along(eng::Vec3 p) {
  return p[Rules::kAxis];
}

}  // namespace jumper
