// The ads service: the layer that stands where a phone's ads SDK would. Banner views,
// interstitials and rewarded adverts are created for a unit identifier, loaded with a request
// and shown; their notifications arrive on the main thread at the start of a frame, never inside
// the call that caused them. Loads take `latency` real seconds and succeed with the share
// `fill`; a show fails with the share `showFailure`. Both are drawn from the service's own
// seeded random, so a headless run is repeatable and leaves the game's random untouched.
//
// The service knows nothing of how an advert looks: whoever presents the full-screen advert
// reads showing(), tells where its close control is, and calls closeShowing() when the player
// closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/core/System.h"

namespace eng::adsdk {

/// Units that always fill in test mode; a real backend would take its own test units here.
inline constexpr const char* kTestBannerUnit = "mimicat-test/banner";
inline constexpr const char* kTestInterstitialUnit = "mimicat-test/interstitial";
inline constexpr const char* kTestRewardedUnit = "mimicat-test/rewarded";

/// What a load asks for. The game only ever sends the default: no targeting, no extras.
struct AdRequest {
  static AdRequest Default() { return {}; }
};

struct AdError {
  int code = 0;
  std::string message;
};

struct Reward {
  std::string type;
  int amount = 0;
};

/// Banner sizes in density-independent pixels.
struct AdSize {
  int width = 320, height = 50;
  static AdSize Banner() { return {320, 50}; }
};
enum class AdPosition { Top, Bottom };
enum class AdKind { Banner, Interstitial, Rewarded };
const char* kindName(AdKind k);

struct AdSettings {
  float fill = 1;           // share of loads that succeed, 0..1
  float latency = 0.5f;     // real seconds a load takes
  float showFailure = 0;    // share of shows that fail, 0..1
  float rewardedSeconds = 5;        // how long a rewarded advert runs before its reward
  float interstitialCloseAfter = 2; // real seconds before an interstitial may be closed
};

class AdsService;

/// What loads and shows; shared by the banner and the full-screen kinds.
class Ad : public std::enable_shared_from_this<Ad> {
 public:
  enum class State { New, Loading, Loaded, Failed, Shown };
  virtual ~Ad() = default;
  AdKind kind() const { return kind_; }
  const std::string& unit() const { return unit_; }
  State state() const { return state_; }
  bool IsLoaded() const { return state_ == State::Loaded; }
  /// Asks for an advert; the answer comes as onLoaded or onFailedToLoad.
  void LoadAd(const AdRequest& request);

  Signal<> onLoaded;
  Signal<AdError> onFailedToLoad;

 protected:
  Ad(AdsService& s, AdKind k, std::string unit) : service_(&s), kind_(k), unit_(std::move(unit)) {}
  friend class AdsService;
  AdsService* service_;
  AdKind kind_;
  std::string unit_;
  State state_ = State::New;
  long loadId_ = 0;  // the load under way; an older answer is dropped
};

class BannerView : public Ad {
 public:
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }
  /// Whether the player sees it: shown, and an advert has loaded into it.
  bool visible() const { return visible_ && state_ == State::Loaded; }
  bool shownFlag() const { return visible_; }
  /// The player pressed the banner: `promo` names what it showed ("bounce" or "jumper", our
  /// own games).
  Signal<std::string> onClicked;

 private:
  friend class AdsService;
  BannerView(AdsService& s, std::string unit, AdSize size, AdPosition pos)
      : Ad(s, AdKind::Banner, std::move(unit)), size_(size), position_(pos) {}
  AdSize size_;
  AdPosition position_;
  bool visible_ = true;  // a new view shows itself as soon as it has loaded
};

/// An interstitial or a rewarded advert: full screen, shown once per load.
class FullScreenAd : public Ad {
 public:
  /// Shows a loaded advert over the game; onOpening, then onClosed when the player closes it.
  /// A failed show reports onFailedToShow instead.
  void Show();

  Signal<> onOpening;
  Signal<AdError> onFailedToShow;
  Signal<> onClosed;
  Signal<Reward> onEarnedReward;  // rewarded adverts only

 private:
  friend class AdsService;
  FullScreenAd(AdsService& s, AdKind k, std::string unit) : Ad(s, k, std::move(unit)) {}
};

/// The full-screen advert on screen now.
struct Showing {
  AdKind kind = AdKind::Interstitial;
  std::string unit;
  double elapsed = 0;     // real seconds on screen
  double length = 0;      // rewarded: seconds until the reward; interstitial: until it may close
  bool rewardEarned = false;
  bool closable = false;  // the close (or skip) control is there
  Rect closeButton{0, 0, 0, 0};  // where the presenter drew it, window pixels
};

class AdsService : public System {
 public:
  /// The service of `e`, null when none was installed.
  static AdsService* of(const Engine& e);

  AdSettings& settings() { return settings_; }
  const AdSettings& settings() const { return settings_; }
  void seed(unsigned s) { rng_.seed(s); }

  /// Starts the service; `done` is called at the next frame boundary.
  void Initialize(std::function<void()> done);
  bool initialized() const { return initialized_; }

  std::shared_ptr<BannerView> CreateBanner(const std::string& unit, AdSize size, AdPosition position);
  std::shared_ptr<FullScreenAd> CreateInterstitial(const std::string& unit);
  std::shared_ptr<FullScreenAd> CreateRewarded(const std::string& unit);

  /// The banner the player sees, null when none is visible.
  const BannerView* visibleBanner() const;
  BannerView* visibleBanner() { return const_cast<BannerView*>(std::as_const(*this).visibleBanner()); }
  const Showing* showing() const { return showing_ ? &showingState_ : nullptr; }
  /// The presenter's close control (window pixels), shown in the dump for bots.
  void setCloseButton(Rect r) { showingState_.closeButton = r; }
  /// The player closes (or skips) the advert on screen; ignored until it may be closed.
  void closeShowing();
  /// A press and release on the banner showing `promo`; its onClicked follows at the next
  /// frame boundary.
  void clickBanner(BannerView& b, std::string promo);

  /// Everything a bot needs to see: settings, what is loaded, what is showing.
  Json state() const;

  void input(Engine& e) override;

 private:
  friend class Ad;
  friend class FullScreenAd;
  struct PendingLoad {
    std::weak_ptr<Ad> ad;
    long id;
    double remaining;
    bool fills;
  };
  void requestLoad(Ad& ad);
  void show(FullScreenAd& ad);
  /// Queues a notification for the next frame boundary.
  void post(std::function<void()> fn) { queued_.push_back(std::move(fn)); }
  bool draw(float share);

  AdSettings settings_;
  std::mt19937 rng_{1};
  bool initialized_ = false;
  std::vector<std::function<void()>> queued_;
  std::vector<PendingLoad> loads_;
  std::vector<std::weak_ptr<BannerView>> banners_;
  std::vector<std::weak_ptr<FullScreenAd>> fullScreen_;
  std::shared_ptr<FullScreenAd> showing_;  // kept alive while on screen, whoever made a new one
  Showing showingState_;
  long nextLoadId_ = 0;
};

}  // namespace eng::adsdk
