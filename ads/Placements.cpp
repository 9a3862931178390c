// The advert placements on the ads service.
#include "ads/Placements.h"

#include <sstream>

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/core/Haptics.h"
#include "platform/core/Log.h"
#include "platform/ui/Ui.h"

namespace ads {

namespace sdk = eng::adsdk;

namespace {
// What the placements keep beyond one object, one for the engine.
struct Shared : eng::Service {
  // False until a manager wakes and copies its TestAds here, so a placement that loads earlier
  // asks for its real unit.
  bool testads = false;
  // Set only by AdmobManager::Start, so readers must expect null before the first manager has
  // started.
  eng::Weak<AdmobManager> instance;
  int TIMES = 0;
};
Shared& shared() { return eng::engine().service<Shared>(); }

// The LoadAd methods test the result for null and return, which leaves the placement holding
// whatever it held before.
sdk::AdsService* service() { return sdk::AdsService::of(eng::engine()); }

std::string unitFor(const char* testUnit, const std::string& android) {
  // The flag is read again at every load, so a change to it reaches a placement only when that
  // placement next calls LoadAd.
  return shared().testads ? std::string(testUnit) : android;
}

/// Seconds the way the log shows numbers: as short as they read.
std::string plainNumber(float v) {
  // Default stream formatting keeps up to six significant digits and drops trailing zeros: 12.5
  // reads "12.5" and 3 reads "3", where std::to_string would give "3.000000".
  std::ostringstream out;
  out << v;
  return out.str();
}

AdmobManager* manager() {
  // The kept instance comes first. The search covers the time before AdmobManager::Start has set
  // it, when another component's Start or OnEnable may already ask for the manager.
  if (AdmobManager* m = AdmobManager::instance()) return m;
  return eng::engine().FindObjectOfType<AdmobManager>();
}
}  // namespace

// --- Manager --------------------------------------------------------------------------

void AdmobManager::describe(eng::Describe<AdmobManager>& d) {
  // The static field reads the flag from the engine passed in, whereas shared() goes through
  // eng::engine().
  d.field("TestAds", &AdmobManager::TestAds)
      .state("BannerAd", &AdmobManager::BannerAd)
      .state("InterstitialAd", &AdmobManager::InterstitialAd)
      .staticField("testads", [](const eng::Engine& e) { return eng::Json(e.service<Shared>().testads); });
}

bool AdmobManager::testads() { return shared().testads; }

AdmobManager* AdmobManager::instance() { return shared().instance.get(); }

void AdmobManager::Awake() {
  // Runs before the check for a kept manager, so a later scene's copy also sets the flag for the
  // whole engine, even though that copy is then destroyed.
  shared().testads = TestAds;
  BannerAd = eng::engine().FindObjectOfType<Banner>();
  InterstitialAd = eng::engine().FindObjectOfType<Interstitial>();
  AdmobManager* kept = instance();
  if (kept && kept != this) {
    // A later scene's copy gives way. Hidden first, so its placements never start before the
    // end of the frame takes it away.
    gameObject().SetActive(false);
    eng::engine().Destroy(&gameObject());
  }
}

void AdmobManager::Start() {
  // The instance is taken here and not in Awake, so Awake's comparison sees only a manager that
  // has already started. A copy switched off there must not get this far, or it would replace the
  // kept one.
  shared().instance = this;
  eng::engine().DontDestroyOnLoad(&gameObject());
}

// --- Banner ---------------------------------------------------------------------------

void Banner::describe(eng::Describe<Banner>& d) {
  d.field("Android", &Banner::Android)
      .field("IOS", &Banner::IOS)
      .field("AutoLoad", &Banner::AutoLoad)
      .field("bounceScene", &Banner::bounceScene)
      .field("jumperScene", &Banner::jumperScene)
      .state("hasView", [](const Banner& b) { return eng::Json(b.hasView()); })
      .op("Hide", &Banner::Hide)
      .op("Show", &Banner::Show)
      .op("LoadAd", &Banner::LoadAd);
}

void Banner::Start() {
  // The callback is empty because nothing waits for it: the first load is asked for right after,
  // in the same call.
  if (auto* s = service()) s->Initialize([] {});
  if (AutoLoad) LoadAd();
}

void Banner::LoadAd() {
  auto* s = service();
  if (!s) return;
  // Each load makes a new view and lets go of this component's hold on the previous one, so the
  // click handler has to be connected again every time.
  bannerView = s->CreateBanner(unitFor(sdk::kTestBannerUnit, Android), sdk::AdSize::Banner(), sdk::AdPosition::Top);
  bannerView->onClicked.connect(this, [this](const std::string& promo) {
    // The last choice is a temporary, so the whole expression yields a copy that the reference
    // keeps alive; LoadScene is handed that copy and not the field. A promo of any other name
    // gives an empty string and opens nothing.
    const std::string& scene = promo == "bounce" ? bounceScene : promo == "jumper" ? jumperScene : std::string();
    if (!scene.empty()) eng::engine().LoadScene(scene);
  });
  bannerView->LoadAd(sdk::AdRequest::Default());
}

void Banner::Hide() {
  if (bannerView) bannerView->Hide();
}

void Banner::Show() {
  if (bannerView) bannerView->Show();
}

// --- Interstitial ---------------------------------------------------------------------

void Interstitial::describe(eng::Describe<Interstitial>& d) {
  d.field("Android", &Interstitial::Android)
      .field("IOS", &Interstitial::IOS)
      .field("AutoLoad", &Interstitial::AutoLoad)
      .field("timesToShow", &Interstitial::timesToShow)
      .field("secondsToShow", &Interstitial::secondsToShow)
      .state("m_times", &Interstitial::m_times)
      .state("lastTime", &Interstitial::lastTime)
      .state("loaded", [](const Interstitial& i) { return eng::Json(i.loaded()); })
      .op("LoadAd", &Interstitial::LoadAd)
      .op("Show", &Interstitial::Show)
      .op("ShowByOffestTime", &Interstitial::ShowByOffestTime);
}

void Interstitial::Start() {
  if (AutoLoad) LoadAd();
}

void Interstitial::LoadAd() {
  auto* s = service();
  if (!s) return;
  interstitial = s->CreateInterstitial(unitFor(sdk::kTestInterstitialUnit, Android));
  interstitial->LoadAd(sdk::AdRequest::Default());
}

void Interstitial::Show() {
  // With timesToShow at 3, calls one and two return early and the third tries to show, then
  // counting restarts from 0. A value of 1 or less makes every call try.
  ++m_times;
  if (m_times < timesToShow) return;
  eng::log().info("Showing Ad");
  // Show must come before LoadAd, which replaces the pointer with an advert that has only just
  // been requested. The count is reset even if nothing was loaded, so a missed turn waits for
  // another full round.
  if (loaded()) interstitial->Show();
  LoadAd();
  m_times = 0;
}

void Interstitial::ShowByOffestTime() {
  const float now = static_cast<float>(eng::engine().clock().time);
  // Zero stands for a clock not yet started, so the first call starts it and, with a positive
  // secondsToShow, shows nothing. With 60 seconds and a first call at time 5, a call at 40 logs 35
  // and returns; one at 65 has reached 60 and may show.
  if (lastTime == 0) lastTime = now;
  const float elapsed = now - lastTime;
  if (elapsed < secondsToShow) {
    eng::log().info(plainNumber(elapsed));
    return;
  }
  // Not loaded: the clock keeps running, so the first call after a load shows it.
  if (!loaded()) {
    LoadAd();
    return;
  }
  // Same order as in the count-based Show: the loaded advert is shown before LoadAd replaces it.
  // The next wait is measured from this call, not from when the advert closes.
  interstitial->Show();
  LoadAd();
  lastTime = now;
}

// --- Rewarded -------------------------------------------------------------------------

void Rewarded::describe(eng::Describe<Rewarded>& d) {
  // The sequence name "wait" must stay the same in three places: its registration here, the
  // rewardWaiting state and the StartCoroutine call in HandleUserEarnedReward.
  d.field("Android", &Rewarded::Android)
      .field("IOS", &Rewarded::IOS)
      .field("AutoLoad", &Rewarded::AutoLoad)
      .field("AdLoaded", &Rewarded::AdLoaded)
      .field("AdFailedToLoad", &Rewarded::AdFailedToLoad)
      .field("OnAdOpening", &Rewarded::OnAdOpening)
      .field("AdFailedToShow", &Rewarded::AdFailedToShow)
      .field("AdClosed", &Rewarded::AdClosed)
      .field("UserEarnedReward", &Rewarded::UserEarnedReward)
      .state("loaded", [](const Rewarded& r) { return eng::Json(r.loaded()); })
      .state("rewardWaiting", [](const Rewarded& r) { return eng::Json(r.IsRunning("wait")); })
      .op("LoadAd", &Rewarded::LoadAd)
      .op("UserChoseToWatchAd", &Rewarded::UserChoseToWatchAd)
      .op("HandleRewardedAdLoaded", &Rewarded::HandleRewardedAdLoaded)
      .op("HandleRewardedAdFailedToLoad", &Rewarded::HandleRewardedAdFailedToLoad)
      .op("HandleRewardedAdOpening", &Rewarded::HandleRewardedAdOpening)
      .op("HandleRewardedAdFailedToShow", &Rewarded::HandleRewardedAdFailedToShow)
      .op("HandleRewardedAdClosed", &Rewarded::HandleRewardedAdClosed)
      .op("HandleUserEarnedReward", &Rewarded::HandleUserEarnedReward)
      .sequence("wait", &Rewarded::wait);
}

void Rewarded::Start() {
  if (AutoLoad) LoadAd();
}

void Rewarded::LoadAd() {
  // Written when the load is asked for, before any answer.
  eng::log().info("Rewarded Ad " + gameObject().name + " Loaded");
  auto* s = service();
  if (!s) return;
  rewardedAd = s->CreateRewarded(unitFor(sdk::kTestRewardedUnit, Android));
  // The handlers belong to this one advert object, so each load connects them afresh, and before
  // the request goes out, so that even an immediate answer finds them in place.
  rewardedAd->onLoaded.connect(this, [this] { HandleRewardedAdLoaded(); });
  rewardedAd->onOpening.connect(this, [this] { HandleRewardedAdOpening(); });
  rewardedAd->onFailedToShow.connect(this, [this](const sdk::AdError&) { HandleRewardedAdFailedToShow(); });
  rewardedAd->onEarnedReward.connect(this, [this](const sdk::Reward&) { HandleUserEarnedReward(); });
  rewardedAd->onClosed.connect(this, [this] { HandleRewardedAdClosed(); });
  // A failed load reaches its handler too, so a scene can show that no advert is there.
  rewardedAd->onFailedToLoad.connect(this, [this](const sdk::AdError&) { HandleRewardedAdFailedToLoad(); });
  rewardedAd->LoadAd(sdk::AdRequest::Default());
}

void Rewarded::UserChoseToWatchAd() {
  // Show comes first because LoadAd replaces rewardedAd. After this call loaded() speaks of the
  // new advert, no longer of the one being shown.
  if (loaded()) rewardedAd->Show();
  LoadAd();
}

void Rewarded::HandleRewardedAdLoaded() { AdLoaded.Invoke(); }
void Rewarded::HandleRewardedAdFailedToLoad() { AdFailedToLoad.Invoke(); }
void Rewarded::HandleRewardedAdOpening() { OnAdOpening.Invoke(); }
void Rewarded::HandleRewardedAdFailedToShow() { AdFailedToShow.Invoke(); }
void Rewarded::HandleRewardedAdClosed() { AdClosed.Invoke(); }
// Unlike the other handlers, this one does not raise its event directly: wait() raises
// UserEarnedReward later.
void Rewarded::HandleUserEarnedReward() { StartCoroutine("wait"); }

eng::Sequence Rewarded::wait() {
  // The half second runs from the moment the reward is earned, so if the advert closes within it,
  // AdClosed listeners hear before UserEarnedReward listeners do.
  co_await eng::WaitForSeconds(0.5);
  eng::vibrate(eng::Buzz::Reward);
  UserEarnedReward.Invoke();
}

// --- The small scene pieces -----------------------------------------------------------

void RewardedSearch::describe(eng::Describe<RewardedSearch>& d) { d.op("Reward", &RewardedSearch::Reward); }

void RewardedSearch::Reward() { house::state().AddCoins(100); }

void ShowInterstitialOnInit::describe(eng::Describe<ShowInterstitialOnInit>& d) {
  d.field("LOCAL", &ShowInterstitialOnInit::LOCAL)
      .field("byCount", &ShowInterstitialOnInit::byCount)
      .staticField("TIMES", [](const eng::Engine& e) { return eng::Json(e.service<Shared>().TIMES); });
}

int ShowInterstitialOnInit::TIMES() { return shared().TIMES; }

void ShowInterstitialOnInit::request() {
  // Without a manager the request is dropped and not counted.
  AdmobManager* m = manager();
  if (!m) return;
  int& times = shared().TIMES;
  // With AFTER at 1, the engine's first request only raises the count from 0 to 1; the second and
  // later ones reach the interstitial, which still applies its own count or time limit.
  if (times >= AFTER) {
    if (Interstitial* i = m->InterstitialAd.get()) byCount ? i->Show() : i->ShowByOffestTime();
  } else {
    ++times;
  }
}

void FindFunction::describe(eng::Describe<FindFunction>& d) {
  d.field("AdName", &FindFunction::AdName).field("dimmedAlpha", &FindFunction::dimmedAlpha);
}

void FindFunction::Start() {
  eng::GameObject* o = eng::engine().Find(AdName);
  Rewarded* r = o ? o->GetComponent<Rewarded>() : nullptr;
  auto* button = gameObject().GetComponent<eng::Button>();
  // Both the placement and a button are needed. Otherwise nothing is connected and the object
  // keeps the look the scene gave it.
  if (!r || !button) return;
  placement_ = r;
  // The placement is looked up through the weak reference at each press, since it may be gone by
  // then. The refresh that follows picks up the state of the advert just requested.
  button->onClick.AddListener(this, [this] {
    if (Rewarded* p = placement_.get()) p->UserChoseToWatchAd();
    refresh();
  });
  // These events belong to the Rewarded component and not to a single advert, so one connection
  // lasts through all its reloads.
  for (eng::Event* e : {&r->AdLoaded, &r->AdFailedToLoad, &r->OnAdOpening, &r->AdFailedToShow, &r->AdClosed})
    e->AddListener(this, [this] { refresh(); });
  // Sets the first look at once, as the advert may have loaded before these listeners were added.
  refresh();
}

void FindFunction::refresh() {
  auto* group = gameObject().GetComponent<eng::CanvasGroup>();
  if (!group) return;
  const Rewarded* p = placement_.get();
  // Only the opacity changes here. A press on the dimmed button still reaches UserChoseToWatchAd,
  // which then just asks for another load.
  group->alpha = p && p->loaded() ? 1.f : dimmedAlpha;
}

// --- Banner slot ----------------------------------------------------------------------

void BannerSlot::apply(bool show) {
  // While a scene is being unloaded, requests to show are ignored but requests to hide still go
  // through.
  if (eng::engine().unloading() && show) return;
  AdmobManager* m = manager();
  Banner* b = m ? m->BannerAd.get() : nullptr;
  if (!b) return;
  show ? b->Show() : b->Hide();
}

}  // namespace ads
