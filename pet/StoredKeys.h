// Every key the game keeps in the stored settings, in one place, so all code spells them alike.
#pragma once

#include <string>

namespace pet::keys {

inline constexpr const char* kMoney = "money";              // coin balance
inline constexpr const char* kFoodPrefix = "food";          // + pantry index: count of that food
inline constexpr const char* kFirstTime = "firstTime";      // 1 once the store is set up
inline constexpr const char* kCurrentMain = "currentmain";  // 1 alive house, 2 after the cat's death
inline constexpr const char* kEsqueleto = "esqueleto";      // 1 while the cat is a skeleton
inline constexpr const char* kTumba = "tumba";              // 1 shows the tomb
inline constexpr const char* kSecret1 = "secret1";          // 1 once the sleep secret was found
inline constexpr const char* kHighScore = "HighScore";      // bounce game best score
inline constexpr const char* kMuteMusic = "MuteMusic";      // 1 mutes the bounce game's music
inline constexpr const char* kMuteEfx = "MuteEfx";          // 1 mutes its sound effects

/// The pantry key of entry `index`: "food" then the index in decimal, no separator.
inline std::string food(int index) { return kFoodPrefix + std::to_string(index); }

}  // namespace pet::keys
