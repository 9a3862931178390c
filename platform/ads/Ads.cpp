// The ads service: loads on a clock, fills and show failures from its own random, notifications
// queued for the next frame boundary.
#include "platform/ads/Ads.h"

#include <algorithm>

namespace eng::adsdk {

const char* kindName(AdKind k) {
  switch (k) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    default: return "rewarded";
  }
}

namespace {
const char* stateName(Ad::State s) {
  switch (s) {
    case Ad::State::New: return "new";
    case Ad::State::Loading: return "loading";
    case Ad::State::Loaded: return "loaded";
    case Ad::State::Failed: return "failed";
    default: return "shown";
  }
}
constexpr int kNoFill = 3;
constexpr int kShowFailed = 1;
}  // namespace

void Ad::LoadAd(const AdRequest&) { service_->requestLoad(*this); }

void FullScreenAd::Show() { service_->show(*this); }

AdsService* AdsService::of(const Engine& e) { return e.system<AdsService>(); }

// `done` runs from a later input(), not inside this call, and `initialized_` is not set until
// then.
void AdsService::Initialize(std::function<void()> done) {
  post([this, done = std::move(done)] {
    initialized_ = true;
    if (done) done();
  });
}

std::shared_ptr<BannerView> AdsService::CreateBanner(const std::string& unit, AdSize size, AdPosition position) {
  std::shared_ptr<BannerView> b(new BannerView(*this, unit, size, position));
  // The service keeps weak references only: the caller owns the advert, and letting go of it takes
  // the banner off the screen. Dead entries are swept out here.
  std::erase_if(banners_, [](const auto& w) { return w.expired(); });
  banners_.push_back(b);
  return b;
}

std::shared_ptr<FullScreenAd> AdsService::CreateInterstitial(const std::string& unit) {
  std::shared_ptr<FullScreenAd> a(new FullScreenAd(*this, AdKind::Interstitial, unit));
  std::erase_if(fullScreen_, [](const auto& w) { return w.expired(); });
  fullScreen_.push_back(a);
  return a;
}

std::shared_ptr<FullScreenAd> AdsService::CreateRewarded(const std::string& unit) {
  std::shared_ptr<FullScreenAd> a(new FullScreenAd(*this, AdKind::Rewarded, unit));
  std::erase_if(fullScreen_, [](const auto& w) { return w.expired(); });
  fullScreen_.push_back(a);
  return a;
}

bool AdsService::draw(float share) {
  // The two certain cases use up no random number. Otherwise u runs from 0 to just under 1, so a
  // share of 0.25 succeeds about a quarter of the time.
  if (share >= 1) return true;
  if (share <= 0) return false;
  // 24 bits of the generator as a fraction: the same on every standard library.
  const float u = static_cast<float>(rng_() >> 8) * (1.0f / 16777216.0f);
  return u < share;
}

void AdsService::requestLoad(Ad& ad) {
  ad.state_ = Ad::State::Loading;
  // A second LoadAd() gives the advert a new number, so the answer to the first is recognised as
  // stale and dropped.
  ad.loadId_ = ++nextLoadId_;
  // Whether it fills is settled now, though it is told only after the latency; a later change of
  // settings doesn't alter a load under way.
  loads_.push_back({ad.weak_from_this(), ad.loadId_, std::max(0.f, settings_.latency), draw(settings_.fill)});
}

void AdsService::show(FullScreenAd& ad) {
  // The notifications hold this reference, so the advert lives until they have run even if its
  // owner lets go.
  auto self = std::static_pointer_cast<FullScreenAd>(ad.shared_from_this());
  auto fail = [this, self](std::string why) {
    post([self, why] { self->onFailedToShow.emit(AdError{kShowFailed, why}); });
  };
  if (!ad.IsLoaded()) return fail("the advert has not loaded");
  // Refused here, the advert is still loaded and can be shown later.
  if (showing_) return fail("another advert is on screen");
  // A show spends its advert whether or not it reaches the screen.
  ad.state_ = Ad::State::Shown;
  if (!draw(1 - settings_.showFailure)) return fail("the advert could not be shown");
  showing_ = self;
  // Starts from a fresh record, so no time, reward or closable mark carries over from the last
  // advert.
  showingState_ = Showing{};
  showingState_.kind = ad.kind();
  showingState_.unit = ad.unit();
  showingState_.length = ad.kind() == AdKind::Rewarded ? settings_.rewardedSeconds : settings_.interstitialCloseAfter;
  post([self] { self->onOpening.emit(); });
}

void AdsService::closeShowing() {
  // Callers ask on every tap or Escape; the refusal here is what holds an advert on screen until
  // its time is up.
  if (!showing_ || !showingState_.closable) return;
  // The slot is emptied before the notification is queued, so an onClosed handler can show the
  // next advert.
  auto ad = std::move(showing_);
  showing_.reset();
  post([ad] { ad->onClosed.emit(); });
}

void AdsService::clickBanner(BannerView& b, std::string promo) {
  // Held weakly, so a click on a banner destroyed before the next frame is dropped.
  std::weak_ptr<Ad> weak = b.shared_from_this();
  post([weak, promo = std::move(promo)] {
    if (auto ad = weak.lock()) static_cast<BannerView&>(*ad).onClicked.emit(promo);
  });
}

const BannerView* AdsService::visibleBanner() const {
  // The newest visible banner is the one on top.
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it)
    if (auto b = it->lock(); b && b->visible()) return b.get();
  return nullptr;
}

void AdsService::input(Engine& e) {
  // Notifications posted while these run wait for the next frame.
  auto due = std::move(queued_);
  // A moved-from container has no promised contents, so it is emptied before handlers post into
  // it.
  queued_.clear();
  for (auto& fn : due) fn();

  const double dt = e.clock().unscaledDeltaTime;
  // Answers are collected and removed before their handlers run, since a handler may call LoadAd()
  // and grow `loads_`, which would upset a loop over it.
  std::vector<PendingLoad> answered;
  for (auto& l : loads_) {
    l.remaining -= dt;
    if (l.remaining <= 1e-9) answered.push_back(l);
  }
  std::erase_if(loads_, [](const PendingLoad& l) { return l.remaining <= 1e-9; });
  for (const auto& l : answered) {
    auto ad = l.ad.lock();
    // Skips an advert that is gone, or has been asked to load again since, perhaps by a handler
    // earlier in this same loop.
    if (!ad || ad->loadId_ != l.id || ad->state_ != Ad::State::Loading) continue;
    if (l.fills) {
      ad->state_ = Ad::State::Loaded;
      ad->onLoaded.emit();
    } else {
      ad->state_ = Ad::State::Failed;
      ad->onFailedToLoad.emit(AdError{kNoFill, "no advert to show"});
    }
  }

  if (showing_) {
    showingState_.elapsed += dt;
    // `closable` turns true once in a showing, so the reward is given once, and before onClosed,
    // which needs `closable`.
    if (showingState_.elapsed + 1e-9 >= showingState_.length && !showingState_.closable) {
      showingState_.closable = true;
      if (showing_->kind() == AdKind::Rewarded) {
        showingState_.rewardEarned = true;
        showing_->onEarnedReward.emit(Reward{"coins", 100});
      }
    }
  }
}

Json AdsService::state() const {
  Json out;
  out["initialized"] = initialized_;
  out["fill"] = settings_.fill;
  out["latency"] = settings_.latency;
  out["showFailure"] = settings_.showFailure;
  Json banners = Json::array();
  for (const auto& w : banners_)
    if (auto b = w.lock())
      banners.push_back({{"unit", b->unit()}, {"state", stateName(b->state())}, {"shown", b->shownFlag()},
                         {"visible", b->visible()}});
  out["banners"] = std::move(banners);
  Json ads = Json::array();
  for (const auto& w : fullScreen_)
    if (auto a = w.lock())
      ads.push_back({{"kind", kindName(a->kind())}, {"unit", a->unit()}, {"state", stateName(a->state())},
                     {"loaded", a->IsLoaded()}});
  out["adverts"] = std::move(ads);
  if (const Showing* s = showing()) {
    // One flag, `closable`, is reported under two names by kind, so closeAvailable and
    // skipAvailable are never both true.
    const bool rewarded = s->kind == AdKind::Rewarded;
    const Rect& r = s->closeButton;
    out["showing"] = {{"kind", kindName(s->kind)},
                      {"unit", s->unit},
                      {"elapsed", s->elapsed},
                      {"countdown", std::max(0.0, s->length - s->elapsed)},
                      {"rewardEarned", s->rewardEarned},
                      {"closeAvailable", s->closable && !rewarded},
                      {"skipAvailable", s->closable && rewarded},
                      {"closeButton", Json::array({r.x, r.y, r.w, r.h})}};
  } else {
    out["showing"] = nullptr;
  }
  return out;
}

}  // namespace eng::adsdk
