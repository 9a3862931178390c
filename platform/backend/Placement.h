// Where a desktop window opens: where the player left it, kept on a display that still exists.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Window.h"

namespace eng {

/// Where a window opens among `displays` (each one's usable area, the primary first; not empty).
/// With `stored`, the place it had: kept as it is when it lies wholly on a display, else taken to
/// the display it overlaps most (the primary when it overlaps none, centred there), shrunk to fit
/// with its shape kept and moved wholly onto it. Without, a window of w x h centred on the
/// primary and shrunk to fit the same way. Moved or made, it leaves room above for a title bar.
ScreenRect placeWindow(const std::optional<ScreenRect>& stored, int w, int h,
                       const std::vector<ScreenRect>& displays);

}  // namespace eng
