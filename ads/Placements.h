// The advert placements of the game: one manager object that outlives scene loads and carries a
// banner, an interstitial and a rewarded placement; small components in the scenes ask for an
// interstitial when a scene starts, connect a button to the rewarded placement, pay the reward,
// and say which scenes have made room for the banner.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/Ads.h"
#include "platform/core/Component.h"

namespace ads {

class Banner;
class Interstitial;

class AdmobManager : public eng::Component {
 public:
  static void describe(eng::Describe<AdmobManager>& d);
  void Awake() override;
  void Start() override;

  eng::Weak<Banner> BannerAd;
  eng::Weak<Interstitial> InterstitialAd;
  /// Whether the placements use the test units: copied from TestAds as a manager wakes.
  static bool testads();
  bool TestAds = true;
  /// The one manager that survives scene loads; none at launch (one for the engine).
  static AdmobManager* instance();
};

class Banner : public eng::Component {
 public:
  static void describe(eng::Describe<Banner>& d);
  void Start() override;
  void Hide();
  void Show();
  void LoadAd();
  bool hasView() const { return bannerView != nullptr; }

  std::shared_ptr<eng::adsdk::BannerView> bannerView;
  std::string Android, IOS;
  bool AutoLoad = true;
  // The scenes a press on the banner opens: it promotes our own mini-games.
  std::string bounceScene, jumperScene;
};

class Interstitial : public eng::Component {
 public:
  static void describe(eng::Describe<Interstitial>& d);
  void Start() override;
  void LoadAd();
  /// Count-based: every timesToShow-th call tries to show.
  void Show();
  /// Time-based: at most one interstitial per secondsToShow seconds of game time.
  void ShowByOffestTime();
  bool loaded() const { return interstitial && interstitial->IsLoaded(); }

  std::shared_ptr<eng::adsdk::FullScreenAd> interstitial;
  std::string Android, IOS;
  bool AutoLoad = true;
  int timesToShow = 1;
  float secondsToShow = 60;
  int m_times = 0;
  float lastTime = 0;
};

class Rewarded : public eng::Component {
 public:
  static void describe(eng::Describe<Rewarded>& d);
  void Start() override;
  void LoadAd();
  /// Shows the rewarded advert if it has loaded, then loads the next one in any case.
  void UserChoseToWatchAd();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad();
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow();
  void HandleRewardedAdClosed();
  void HandleUserEarnedReward();
  bool loaded() const { return rewardedAd && rewardedAd->IsLoaded(); }

  std::shared_ptr<eng::adsdk::FullScreenAd> rewardedAd;
  std::string Android, IOS;
  bool AutoLoad = true;
  eng::Event AdLoaded, AdFailedToLoad, OnAdOpening, AdFailedToShow, AdClosed, UserEarnedReward;

 private:
  eng::Sequence wait();
};

class RewardedSearch : public eng::Component {
 public:
  static void describe(eng::Describe<RewardedSearch>& d);
  void Reward();
};

class ShowInterstitialOnInit : public eng::Component {
 public:
  static void describe(eng::Describe<ShowInterstitialOnInit>& d);
  void Start() override { request(); }
  void OnEnable() override {
    if (LOCAL) request();
  }

  /// Scene starts counted so far (one count for the engine), never more than AFTER.
  static int TIMES();
  static constexpr int AFTER = 1;
  bool LOCAL = false;
  /// Ask the count-based Show instead of the time-based one, for entries the scene bounds by count.
  bool byCount = false;

 private:
  void request();
};

/// Connects the button on its object to the rewarded placement named AdName, and shows the
/// button dimmed while that placement has no advert loaded.
class FindFunction : public eng::Component {
 public:
  static void describe(eng::Describe<FindFunction>& d);
  void Start() override;

  std::string AdName;
  float dimmedAlpha = 0.5f;

 private:
  void refresh();
  eng::Weak<Rewarded> placement_;
};

/// Marks a scene that leaves room at its top for the banner: the banner shows while this is
/// enabled and hides when it goes (a scene without one shows no banner).
class BannerSlot : public eng::Component {
 public:
  static void describe(eng::Describe<BannerSlot>&) {}
  void Start() override { apply(true); }
  void OnEnable() override { apply(true); }
  void OnDisable() override { apply(false); }

 private:
  static void apply(bool show);
};

}  // namespace ads
