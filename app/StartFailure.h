// What a player reads when the game cannot start: the first line of a message box the system
// draws (sized to its text), the reason for a maintainer below it.
#pragma once

#include <array>

#include "platform/i18n/Translator.h"

namespace app {

// TRANSLATORS: the game cannot start (its scenes are damaged); a message box.
inline constexpr const char* kCannotStart = eng::i18n::N_("mimicat could not start.");
inline constexpr const char* kNoDataFolder =
    // TRANSLATORS: the game's data folder cannot be written or read; a message box.
    eng::i18n::N_("mimicat cannot keep your progress in its data folder.");
// TRANSLATORS: a second copy of the game was started; the first one comes forward; a message box.
inline constexpr const char* kAlreadyOpen = eng::i18n::N_("mimicat is already open.");
// TRANSLATORS: the game's window cannot be made; a message box.
inline constexpr const char* kNoWindow = eng::i18n::N_("mimicat could not open its window.");

inline constexpr std::array kStartFailures = {kCannotStart, kNoDataFolder, kAlreadyOpen, kNoWindow};

}  // namespace app
