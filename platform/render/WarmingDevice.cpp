/*
 * Rations the making of new pictures by time: svg and text go through made(), which forwards known
 * keys uncharged, times new ones and returns null once the slice is spent. Spent time and the
 * skipped mark last until beginPass(), so it must start each further pass.
 */
#include "platform/render/WarmingDevice.h"

#include <utility>

namespace eng {

WarmingDevice::WarmingDevice(RenderDevice& inner, double sliceMs, Clock now)
    : inner_(inner), sliceMs_(sliceMs), now_(std::move(now)) {
  if (!now_) {
    now_ = [] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
  }
}

void WarmingDevice::beginPass() {
  spent_ = 0;
  skipped_ = false;
}

bool WarmingDevice::mayMake() {
  if (spent_ < sliceMs_) return true;
  skipped_ = true;
  return false;
}

template <class Make>
const Texture* WarmingDevice::made(std::tuple<std::string, int, int, int> key, Make make) {
  if (made_.count(key)) return make();
  if (!mayMake()) return nullptr;
  const double start = now_();
  const Texture* tex = make();
  spent_ += now_() - start;
  made_.insert(std::move(key));
  return tex;
}

const Texture* WarmingDevice::svg(const std::string& path, int pxW, int pxH) {
  return made({path, pxW, pxH, -1}, [&] { return inner_.svg(path, pxW, pxH); });
}

const Texture* WarmingDevice::text(const std::string& utf8, int pixelSize, bool bold, i18n::Face face) {
  // Bold is bit 0, the face the bits above: bold with face value 2 packs to 1 | 4 = 5.
  const int style = (bold ? 1 : 0) | static_cast<int>(face) << 1;
  return made({utf8, pixelSize, style, -2}, [&] { return inner_.text(utf8, pixelSize, bold, face); });
}

void WarmingDevice::texturesLost() {
  // Forgotten keys count as new, so remaking them is charged to the slice again.
  made_.clear();
  inner_.texturesLost();
}

}  // namespace eng
