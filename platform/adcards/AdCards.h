// Our own adverts on screen: the banner card at the top and the full-screen cards (rewarded and
// interstitial), drawn over everything, with their own input. A press that lands on an advert
// (or any press while a full-screen one is up) never reaches the game below.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ads/Ads.h"
#include "platform/render/RenderSystem.h"

namespace eng::adsdk {

/// Where a banner of `size` sits on a screen of `screen` logical pixels.
Rect bannerRect(const BannerView& b, Vec2 screen);
/// The full-screen card and its close (or skip) control.
Rect cardRect(Vec2 screen);
Rect closeRect(AdKind kind, Vec2 screen);

/// A text of the adverts: the catalog text, its size and the box it is fitted into, in the units
/// it is drawn in (a fiftieth of the banner's height, or the card's reference pixels).
struct AdText {
  const char* msgid;
  float px;
  bool bold;
  Vec2 box;
  bool banner = false;     // in banner units (else the card's)
  const char* after = "";  // drawn after it as it is (an arrow)
};
/// Every text the adverts draw, so that a test can see each fits in every language.
const std::vector<AdText>& adTexts();

class AdCardSystem : public OverlaySystem {
 public:
  void input(Engine& e) override;
  void drawOverlay(Engine& e, RenderDevice& d) override;

 private:
  const Texture* sprite(Engine& e, RenderDevice& d, const std::string& name, Rect r);
  void drawSprite(Engine& e, RenderDevice& d, const std::string& name, Rect r, Color tint = {1, 1, 1, 1});
  /// Draws adTexts()[which] in the game's language, fitted into its box (times `k`) centred on
  /// `centre`; the width its widest line took.
  float drawText(RenderDevice& d, int which, Vec2 centre, float k, Color c);
  /// A number, centred on `centre`.
  void drawNumber(RenderDevice& d, int n, Vec2 centre, float px, Color c);
  /// adTexts()[which] laid out at `k`, kept until the size or the language changes.
  const i18n::TextFit& fitted(RenderDevice& d, int which, float k);
  /// The "Ad" tag: at least w x h, wider for a longer word; its top corner at `corner`, the
  /// right one when `fromRight`.
  void drawTag(Engine& e, RenderDevice& d, int which, Vec2 corner, float w, float h, float k, bool fromRight = true);
  void drawBanner(Engine& e, RenderDevice& d, const BannerView& b);
  void drawCard(Engine& e, RenderDevice& d, const Showing& s);

  bool capturing_ = false;      // a press that began on an advert is the advert's until released
  bool pressOnClose_ = false;
  std::map<std::string, std::string> paths_;
  struct Fitted {
    float k = -1;
    const void* language = nullptr;
    unsigned revision = 0;
    i18n::TextFit fit;
  };
  std::vector<Fitted> fits_;  // by text
};

}  // namespace eng::adsdk
