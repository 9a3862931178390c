// Our own adverts on screen: the banner card at the top and the full-screen cards (rewarded and
// interstitial), drawn over everything, with their own input. A press that lands on an advert
// (or any press while a full-screen one is up) never reaches the game below.
#pragma once

#include <map>
#include <string>

#include "platform/ads/Ads.h"
#include "platform/render/RenderSystem.h"

namespace eng::adsdk {

/// Where a banner of `size` sits on a screen of `screen` logical pixels.
Rect bannerRect(const BannerView& b, Vec2 screen);
/// The full-screen card and its close (or skip) control.
Rect cardRect(Vec2 screen);
Rect closeRect(AdKind kind, Vec2 screen);

class AdCardSystem : public OverlaySystem {
 public:
  void input(Engine& e) override;
  void drawOverlay(Engine& e, RenderDevice& d) override;

 private:
  const Texture* sprite(Engine& e, RenderDevice& d, const std::string& name, Rect r);
  void drawSprite(Engine& e, RenderDevice& d, const std::string& name, Rect r, Color tint = {1, 1, 1, 1});
  /// Draws a line centred on `centre`; the width it took.
  float drawText(RenderDevice& d, const std::string& s, Vec2 centre, float px, Color c, bool bold = true,
                 float maxWidth = 0);
  void drawBanner(Engine& e, RenderDevice& d, const BannerView& b);
  void drawCard(Engine& e, RenderDevice& d, const Showing& s);

  bool capturing_ = false;      // a press that began on an advert is the advert's until released
  bool pressOnClose_ = false;
  std::map<std::string, std::string> paths_;
};

}  // namespace eng::adsdk
