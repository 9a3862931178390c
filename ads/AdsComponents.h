// Registers the advert placements' component types.
#pragma once

namespace ads {

void registerAdsComponents();

}  // namespace ads
