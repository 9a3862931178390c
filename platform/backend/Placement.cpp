// Fitting a window's stored place to the displays there are now.
#include "platform/backend/Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

namespace {

std::int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
  const std::int64_t w =
      std::min<std::int64_t>(std::int64_t{a.x} + a.w, std::int64_t{b.x} + b.w) - std::max(a.x, b.x);
  const std::int64_t h =
      std::min<std::int64_t>(std::int64_t{a.y} + a.h, std::int64_t{b.y} + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

bool inside(const ScreenRect& r, const ScreenRect& area) {
  return r.x >= area.x && r.y >= area.y &&
         std::int64_t{r.x} + r.w <= std::int64_t{area.x} + area.w &&
         std::int64_t{r.y} + r.h <= std::int64_t{area.y} + area.h;
}

/// Where a window may stand on `display`: all of it but a strip at the top for the title bar.
ScreenRect roomOn(const ScreenRect& display) {
  const int title = display.h / 16;
  return {display.x, display.y + title, display.w, std::max(1, display.h - title)};
}

/// A w x h window's size shrunk, its shape kept, to fit `room`.
void shrinkTo(const ScreenRect& room, int& w, int& h) {
  const double scale =
      std::min({1.0, static_cast<double>(room.w) / w, static_cast<double>(room.h) / h});
  if (scale >= 1.0) return;
  w = std::clamp(static_cast<int>(std::lround(w * scale)), 1, room.w);
  h = std::clamp(static_cast<int>(std::lround(h * scale)), 1, room.h);
}

}  // namespace

ScreenRect placeWindow(const std::optional<ScreenRect>& stored, int w, int h,
                       const std::vector<ScreenRect>& displays) {
  const ScreenRect* display = &displays.front();
  bool keepPlace = false;
  if (stored) {
    for (const ScreenRect& d : displays)
      if (inside(*stored, d)) return *stored;
    std::int64_t best = 0;
    for (const ScreenRect& d : displays)
      if (const std::int64_t o = overlap(*stored, d); o > best) {
        best = o;
        display = &d;
      }
    keepPlace = best > 0;
    w = stored->w;
    h = stored->h;
  }
  const ScreenRect room = roomOn(*display);
  w = std::max(1, w);
  h = std::max(1, h);
  shrinkTo(room, w, h);
  if (!keepPlace)
    return {static_cast<int>(room.x + (std::int64_t{room.w} - w) / 2),
            static_cast<int>(room.y + (std::int64_t{room.h} - h) / 2), w, h};
  // As near as it can be to where it was, all of it on the display.
  return {std::clamp(stored->x, room.x, room.x + room.w - w),
          std::clamp(stored->y, room.y, room.y + room.h - h), w, h};
}

}  // namespace eng
