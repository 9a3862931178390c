// The browser's OpenAL has no effects extension (ALC_EXT_EFX). The device checks for it before
// it makes an effect, a slot or a filter, so these never run there; they let the same audio
// code link. Each hands out the null name, as a failed creation would.
#ifdef __EMSCRIPTEN__
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/efx.h>

extern "C" {
namespace {
void noNames(ALsizei n, ALuint* names) {
  for (ALsizei i = 0; i < n; ++i) names[i] = 0;
}
}  // namespace

ALvoid AL_APIENTRY alGenEffects(ALsizei n, ALuint* effects) { noNames(n, effects); }
ALvoid AL_APIENTRY alDeleteEffects(ALsizei, const ALuint*) {}
ALvoid AL_APIENTRY alEffecti(ALuint, ALenum, ALint) {}
ALvoid AL_APIENTRY alEffectf(ALuint, ALenum, ALfloat) {}
ALvoid AL_APIENTRY alGenFilters(ALsizei n, ALuint* filters) { noNames(n, filters); }
ALvoid AL_APIENTRY alDeleteFilters(ALsizei, const ALuint*) {}
ALvoid AL_APIENTRY alFilteri(ALuint, ALenum, ALint) {}
ALvoid AL_APIENTRY alFilterf(ALuint, ALenum, ALfloat) {}
ALvoid AL_APIENTRY alGenAuxiliaryEffectSlots(ALsizei n, ALuint* slots) { noNames(n, slots); }
ALvoid AL_APIENTRY alDeleteAuxiliaryEffectSlots(ALsizei, const ALuint*) {}
ALvoid AL_APIENTRY alAuxiliaryEffectSloti(ALuint, ALenum, ALint) {}
ALvoid AL_APIENTRY alAuxiliaryEffectSlotf(ALuint, ALenum, ALfloat) {}
}
#endif
