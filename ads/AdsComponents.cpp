/*
 * Puts eight component types into the engine's registry, each under a string equal to its class
 * name, in one call to registerAdsComponents.
 */
#include "ads/AdsComponents.h"

#include "ads/Placements.h"

namespace ads {

void registerAdsComponents() {
  auto& r = eng::registry();
  r.add<AdmobManager>("AdmobManager");
  r.add<Banner>("Banner");
  r.add<Interstitial>("Interstitial");
  r.add<Rewarded>("Rewarded");
  r.add<RewardedSearch>("RewardedSearch");
  r.add<ShowInterstitialOnInit>("ShowInterstitialOnInit");
  r.add<FindFunction>("FindFunction");
  r.add<BannerSlot>("BannerSlot");
}

}  // namespace ads
