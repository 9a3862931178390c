// A drawn frame of the house with the banner on screen, and with the rewarded advert's card over
// it, beside the same frame with the banner hidden, all measured in the same run.
#include <benchmark/benchmark.h>

#include "app/GameComponents.h"

#include "bench/DrawSystem.h"

#include "ads/AdsComponents.h"
#include "ads/Placements.h"
#include "bounce/BounceComponents.h"
#include "effects/EffectsComponents.h"
#include "house/HouseState.h"
#include "pet/PetComponents.h"
#include "platform/ads/Ads.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/standard/Standard.h"
#include "voice/VoiceComponents.h"

namespace {

constexpr float kDt = 1.f / 60.f;

using benchsupport::Draw;

enum class Shown { Nothing, Banner, RewardedCard };

void houseFrames(benchmark::State& state, Shown shown) {
  app::registerGameComponents();
  std::string error;
  auto device = eng::RenderDevice::createHeadless(540, 960, error);
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  eng::Engine e(MIMICAT_ASSET_DIR);
  eng::installStandardSystems(e);
  e.addSystem<Draw>(*device);
  e.loadSceneNow("Main1");
  for (int i = 0; i < 60; ++i) e.frame(kDt);  // the adverts have loaded
  auto* banner = e.FindPath("Ads")->GetComponent<ads::Banner>();
  if (shown == Shown::Nothing) banner->Hide();
  if (shown == Shown::RewardedCard) {
    auto* svc = eng::adsdk::AdsService::of(e);
    svc->settings().rewardedSeconds = 1e9f;  // the card stays up for the whole run
    e.FindPath("Ads/RewardedCoins")->GetComponent<ads::Rewarded>()->UserChoseToWatchAd();
  }
  for (auto _ : state) {
    e.frame(kDt);
    // Keep the meters from emptying so every frame does the same work.
    house::state().sleeping = !house::state().sleeping;
  }
}

void BM_Main1FrameRenderAdvertsHidden(benchmark::State& s) { houseFrames(s, Shown::Nothing); }
void BM_Main1FrameRenderBanner(benchmark::State& s) { houseFrames(s, Shown::Banner); }
void BM_Main1FrameRenderRewardedCard(benchmark::State& s) { houseFrames(s, Shown::RewardedCard); }

}  // namespace

BENCHMARK(BM_Main1FrameRenderAdvertsHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1FrameRenderBanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Main1FrameRenderRewardedCard)->Unit(benchmark::kMicrosecond);
