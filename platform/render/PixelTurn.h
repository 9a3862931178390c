// Turned copies made the way SDL's software renderer makes them, bit for bit, so that a turned
// raster can be made once and kept instead of afresh at every draw.
#pragma once

#include <SDL.h>

namespace eng {

/// Whether a turn is by a whole number of right angles: it then copies pixels, wherever its
/// centre lies, instead of sampling between them.
bool rightAngled(double angle);

/// Where the turned copy of a draw into `dst` (turned by `angle` degrees clockwise about dst's
/// centre) lands on the target: the raster below is laid there as it is.
SDL_Rect turnedPlace(const SDL_FRect& dst, double angle);

/// The picture such a draw lays on the target, as the renderer makes it: `src` of `texture`
/// (ARGB8888) stretched to the drawn size, mirrored left to right when `flipX`, then turned,
/// sampling smoothly between pixels; clear where the turned picture does not reach. ARGB8888,
/// the size of turnedPlace(); null if it could not be made.
SDL_Surface* turnedRaster(const SDL_Surface& texture, const SDL_Rect& src, const SDL_FRect& dst, double angle, bool flipX);

}  // namespace eng
