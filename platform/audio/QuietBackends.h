// Keeps the sound libraries' own chatter off the terminal: without a sound card ALSA and
// OpenAL Soft print a screenful while the game probes, before the game's one clear line.
#pragma once

namespace eng {

/// Silences ALSA's error handler and OpenAL Soft's log for the rest of the process, unless the
/// log echoes information (--verbose) or the player set ALSOFT_LOGLEVEL. Call before the first
/// OpenAL call; later calls do nothing.
void quietSoundBackends();

}  // namespace eng
