/*
 * Brings the publisher SDK up behind a splash, then stands between the game and the SDK for
 * adverts, the rating prompt, consent and the A/B funnel. Awake subscribes and starts the setup; a
 * routine then waits in turn for the core, the A/B group, the remote configuration and, if
 * enabled, a landing interstitial, before it drops the splash and shows banners. Callbacks set
 * flags that this routine polls. The waits after the core share one ten-second clock, started in
 * InitializeNimPCore. Rewarded buttons listen to the wrapper's events to decide whether they are
 * visible.
 */
#include "src/services/nim_wrapper.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/platform/kv_store.h"
#include "engine/ui/rect_transform.h"
#include "src/audio/sound_manager.h"
#include "src/game/game_manager.h"
#include "src/game/level_assets.h"
#include "src/services/ab_test_service.h"

#include <algorithm>

namespace trickshot {

namespace {
engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }
constexpr double kStartUpTimeout = 10.0;
}  // namespace

// ---------------------------------------------------------------- rating prompt

void RateUsData::Reflect(engine::FieldVisitor& v) { v.Field("satisfactionLevels", satisfactionLevels); }

void NimWRateUsService::Awake() {
  // Data set beforehand wins over the file, and a default object stands in when there is neither.
  if (rateUsData) return;
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  if (store && store->FindFile("RateUsData", {"json"})) rateUsData = store->Load<RateUsData>("RateUsData");
  if (!rateUsData) rateUsData = std::make_shared<RateUsData>();
}

void NimWRateUsService::Reflect(engine::FieldVisitor& v) {
  v.Field("UseRateUs", UseRateUs);
  v.Field("rateUsData", rateUsData);
  v.Field("delayedLevels", delayedLevels);
}

bool NimWRateUsService::IsNeverRateUs() { return Store().HasKey(NEVER_RATE_USE_KEY); }

void NimWRateUsService::SetNeverRateUs(bool never) { Store().SetInt(NEVER_RATE_USE_KEY, never ? 1 : 0); }

bool NimWRateUsService::IsShownOnLevel(int level) {
  const std::string key = ShownLevelKey(level);
  return Store().HasKey(key) && Store().GetInt(key, 0) == 1;
}

bool NimWRateUsService::CheckSatisfactionPoint(int level) const {
  if (IsShownOnLevel(level) || !rateUsData) return false;
  const auto& points = rateUsData->satisfactionLevels;
  return std::find(points.begin(), points.end(), level) != points.end();
}

void NimWRateUsService::RunCallback() {
  if (Callback) Callback();
}

// Decides whether a won level leads to the rating prompt; the callback runs on each path.
// delayedLevels shifts the check back to a level whose prompt was put off: if 5 is a satisfaction
// level and is won right after an interstitial, the count becomes 1, and winning 6 checks 6 - 1 =
// 5 and prompts.
void NimWRateUsService::Show(int level, std::function<void()> callback, bool interShown) {
  Callback = std::move(callback);
  const int effective = level - delayedLevels;
  if (IsNeverRateUs() || !CheckSatisfactionPoint(effective)) {
    RunCallback();
  } else if (!interShown) {
    RequestRateUs(effective);
    delayedLevels = 0;
  } else {
    // Right after an interstitial: no prompt now; the next won level asks for this one.
    RunCallback();
    ++delayedLevels;
  }
}

// The callback runs before the popup is requested, so the caller's flow does not hang on the
// player's answer. With UseRateUs off nothing is recorded as shown.
void NimWRateUsService::RequestRateUs(int level) {
  if (!UseRateUs) {
    RunCallback();
    return;
  }
  RunCallback();
  NimWrapper::Sdk().ShowRatingPopup();
  SaveShownLevel(level);
}

void NimWRateUsService::SaveShownLevel(int level) {
  const std::string key = ShownLevelKey(level);
  if (Store().GetInt(key, 0) == 0) Store().SetInt(key, 1);
}

// ---------------------------------------------------------------- the wrapper

void NimWrapper::Awake() {
  SingletonCreate<NimWrapper>::Awake();
  // Stopping here keeps an object that the base Awake destroyed from subscribing and from running
  // the SDK's setup.
  if (IsDestroyed()) return;
  networkCheck = sceneObject().EnsureComponent<NetworkCheck>();
  // The funnel test's handler, as the services object carries it.
  if (!aBTestHandlerV101) {
    ABTestHandlerV101* handler = sceneObject().EnsureComponent<ABTestHandlerV101>();
    handler->isActiveTest = true;
    aBTestHandlerV101 = handler;
  }
  if (isABTestActive)
    if (AbTestService* service = AbTestService::Instance(); service && service->abTest) {
      // This and the subscription below come ahead of InitializeNimPCore, because a forced group
      // is announced straight from StartABTestService. With no listener by then, isABTestReady
      // would stay false and start-up would sit out the time-out.
      if (ABTestHandlerV101* h = aBTestHandlerV101.get(); h && !h->abTestData) h->abTestData = service->abTest->testData;
      abTestSubscription_ = service->abTest->OnABTestReady.Subscribe([this](ABTestGroup g) { OnReceiveAbGroup(g); });
    }
  // Adverts with sound quiet the game's music while they play.
  pauseMusicSubscription_ = Sdk().PauseMusic.Subscribe([](bool pause) { SoundManager::pauseGameMusic(pause); });
  InitializeNimPCore();
  rateUsService = sceneObject().EnsureComponent<NimWRateUsService>();
}

// Callbacks that capture this must be removed before the object goes. The A/B service may already
// be gone, hence the null checks.
void NimWrapper::OnDestroy() {
  PublisherSdk& sdk = Sdk();
  if (abTestSubscription_)
    if (AbTestService* service = AbTestService::Existing(); service && service->abTest)
      service->abTest->OnABTestReady.Unsubscribe(abTestSubscription_);
  abTestSubscription_ = 0;
  if (pauseMusicSubscription_) sdk.PauseMusic.Unsubscribe(pauseMusicSubscription_);
  pauseMusicSubscription_ = 0;
  HideSplash();
  if (bannerSubscription_) sdk.BannerStatusChanged.Unsubscribe(bannerSubscription_);
  if (remoteFetchSubscription_) sdk.RemoteFetchCompleted.Unsubscribe(remoteFetchSubscription_);
  if (interstitialSubscription_) sdk.InterstitialReadyChanged.Unsubscribe(interstitialSubscription_);
  bannerSubscription_ = remoteFetchSubscription_ = interstitialSubscription_ = 0;
}

// Real time, which runs on while the Loader holds the scaled clock at zero.
void NimWrapper::Update() { Sdk().Tick(engine::Time::realtimeSinceStartup()); }

void NimWrapper::InitializeNimPCore() {
  // The first call fixes the start of the ten seconds that HasTimedOut measures; a repeated call
  // does not extend them.
  if (!mInitTimeStamp) mInitTimeStamp = engine::Time::realtimeSinceStartup();
  PublisherSdk& sdk = Sdk();
  // Both subscriptions precede Setup, so a result that arrives during it is not missed.
  remoteFetchSubscription_ = sdk.RemoteFetchCompleted.Subscribe([this](bool ok) { OnRemoteFetchCompleted(ok); });
  interstitialSubscription_ = sdk.InterstitialReadyChanged.Subscribe([this](bool ok) { OnInterstitialReady(ok); });
  sdk.Setup();
  ShowSplash();
  nimCoreInitialized = true;
  StartRoutine(WaitNimPCoreInitialization());
  // However start-up goes, the splash does not outlive its time-out: an SDK that never comes up
  // must not leave the game covered.
  StartRoutine(HideSplashAfterTimeOut());
}

// The wait for the core has no time limit: without a core nothing below it runs.
// HideSplashAfterTimeOut and the Loader's own routine cover that case.
engine::Routine NimWrapper::WaitNimPCoreInitialization() {
  co_await engine::WaitUntil{[] { return Sdk().CoreExists(); }};
  engine::Log::Detail("NIM_DEBUG:: NimPCore Initialized");
  nimpCoreReady = true;
  // Needs the core to exist. A forced group is announced within this call, and the wait below then
  // ends at once.
  if (AbTestService* service = AbTestService::Existing(); service && isABTestActive) service->StartABTestService();
  // The group is awaited no longer than the start-up's time-out: a decision point that never
  // answers must not keep the game from starting.
  if (isABTestActive) co_await engine::WaitUntil{[this] { return isABTestReady || HasTimedOut(); }};
  if (!isABTestReady && isABTestActive) engine::Log::Warning("NIM_DEBUG:: No A/B group in time; playing the control group");
  // Raised while the splash may still be up, so the Loader can load the main scene behind it. The
  // remaining waits hold back just the splash and the banners.
  NimPCoreReady();
  // This wait and the next run on the same clock: a group that arrives 4 seconds in leaves them 6
  // seconds together, and after the time-out both pass at once.
  co_await engine::WaitUntil{[this] { return mIsRemoteConfigReady || HasTimedOut(); }};
  if (IsLandingPageEnabled()) co_await engine::WaitUntil{[this] { return mIsInterstitialReady || HasTimedOut(); }};
  HideSplash();
  ShowBanners();
}

engine::Routine NimWrapper::HideSplashAfterTimeOut() {
  // Also ends once the splash is gone, so the warning appears only when this routine is the one
  // that removes it.
  co_await engine::WaitUntil{[this] { return HasTimedOut() || !mSplash; }};
  if (mSplash) engine::Log::Warning("NIM_DEBUG:: Start-up timed out; the splash goes");
  HideSplash();
}

void NimWrapper::ShowSplash() {
  if (mSplash || !makeSplash) return;  // no splash screen: start-up goes on without one
  if (engine::SceneObject* splash = makeSplash()) {
    // The splash has to outlast the switch from the boot scene to the main scene.
    splash->DontDestroyOnLoad();
    splash->SetActive(true);
    mSplash = splash;
  }
}

// Start-up, the time-out and OnDestroy all come here, so a call with no splash left does nothing.
void NimWrapper::HideSplash() {
  if (engine::SceneObject* splash = mSplash.get()) engine::Destroy(splash);
  mSplash.Reset();
}

void NimWrapper::OnReceiveAbGroup(ABTestGroup group) {
  engine::Log::Detail("NIM_DEBUG:: OnReceiveAbGroup:: Enter");
  ActiveTestGroup = group;
  // Releases the start-up routine. A later announcement, such as one from ForceGroup, also comes
  // through this method and applies its group in turn.
  isABTestReady = true;
  SetABTestValues();
  engine::Log::Detail("NIM_DEBUG:: OnReceiveAbGroup:: Exit");
}

void NimWrapper::SetABTestValues() {
  engine::Log::Detail("NIM_DEBUG:: SetABTestValues:: Enter");
  const AbTestService* service = AbTestService::Existing();
  const std::string testName = service && service->abTest ? service->abTest->GetTestName() : std::string();
  // A handler takes the group only if its TestKey equals the running test's name. Either handle
  // may be empty; the cast keeps null as null and the check below skips it.
  for (ABTestHandler* handler : {static_cast<ABTestHandler*>(aBTestHandlerV101.get()),
                                 static_cast<ABTestHandler*>(aBTestHandlerV110.get())})
    if (handler && handler->TestKey() == testName) handler->SetABTestData(ActiveTestGroup);
  engine::Log::Detail("NIM_DEBUG:: SetABTestValues:: Exit");
}

// Steps through the groups in enum order and wraps from GroupAll to Control, so the enum values
// must run without gaps. It sets ActiveTestGroup directly instead of going through ForceGroup.
void NimWrapper::SwitchABTest_Debug() {
  ActiveTestGroup = ActiveTestGroup == ABTestGroup::GroupAll ? ABTestGroup::Control : ABTestGroup(int(ActiveTestGroup) + 1);
  SetABTestValues();
}

bool NimWrapper::HasTimedOut() const {
  return mInitTimeStamp && engine::Time::realtimeSinceStartup() - *mInitTimeStamp > kStartUpTimeout;
}

// One report is enough: the handler takes itself off the event and leaves a flag for the start-up
// routine.
void NimWrapper::OnRemoteFetchCompleted(bool /*isSuccess*/) {
  if (remoteFetchSubscription_) Sdk().RemoteFetchCompleted.Unsubscribe(remoteFetchSubscription_);
  remoteFetchSubscription_ = 0;
  mIsRemoteConfigReady = true;  // whatever the outcome
}

void NimWrapper::OnInterstitialReady(bool /*isSuccess*/) {
  engine::Log::Error("---> Landing page interstitial ready");
  if (interstitialSubscription_) Sdk().InterstitialReadyChanged.Unsubscribe(interstitialSubscription_);
  interstitialSubscription_ = 0;
  mIsInterstitialReady = true;
}

// The comparison is exact, so "True" or "yes" leaves the landing page off.
bool NimWrapper::IsLandingPageEnabled() {
  const std::string value = Sdk().RemoteString("landingPage");
  return value == "1" || value == "true";
}

std::string NimWrapper::GetInterStringLocation(InterLocations location) {
  switch (location) {
    case InterLocations::PostLevel: return std::string(LOCATION_POST_LEVEL);
    case InterLocations::Fail: return std::string(LOCATION_FAIL);
  }
  return std::string(LOCATION_DEFAULT);
}

// An interstitial runs through this method, DelayInter and DelayedCall. The game is paused here,
// ahead of the delay, and resumed at the end of DelayedCall, so the two must stay paired. The
// callback gets true from DelayedCall, or false at once when the device is offline, no
// interstitial is ready or adverts are off.
void NimWrapper::ShowInterOnLocation(InterLocations location, std::function<void(bool)> callback, float delayTime) {
  if (IsConnected() && Sdk().IsInterstitialReady() && adsActive) {
    if (GameManager* manager = GameManager::Existing()) manager->PauseGame();
    StartRoutine(DelayInter(location, std::move(callback), delayTime));
  } else if (callback) {
    callback(false);
  }
}

engine::Routine NimWrapper::DelayInter(InterLocations location, std::function<void(bool)> callback, float delayTime) {
  // Counts real time, so the delay does not depend on the scaled clock while the game is paused.
  co_await engine::WaitRealSeconds{delayTime};
  // The SDK may answer after the wrapper is gone, so its callback holds a handle instead of this.
  engine::Handle<NimWrapper> self = this;
  Sdk().ShowInterstitial(GetInterStringLocation(location), [self, callback] {
    if (NimWrapper* w = self.get()) w->StartRoutine(w->DelayedCall(callback));
  });
}

engine::Routine NimWrapper::DelayedCall(std::function<void(bool)> callback) {
  co_await engine::WaitRealSeconds{0.1f};
  // Runs before the game resumes, so whatever the callback changes is in place by then.
  if (callback) callback(true);
  if (GameManager* manager = GameManager::Existing()) manager->ResumeGameAfterAds();
}

// A request that cannot be met just logs a warning and does not run the callback, so a caller that
// depends on the result has to check readiness first.
void NimWrapper::ShowRewardedAds(std::function<void(bool)> callback, const std::string& rewardedAdsLocation) {
  if (IsConnected() && IsRewardedAdsReady() && adsActive) {
    if (GameController* controller = GameManager::CurrentGameController()) controller->PauseGame();
    Sdk().ShowRewarded(rewardedAdsLocation, std::move(callback));
  } else {
    engine::Log::Warning("NimWrapper:: ShowRewardedAds: Not ready");
  }
}

bool NimWrapper::IsRewardedAdsReady() { return Sdk().IsRewardedReady(); }

// Polls without a time limit and raises RewardedAdsReady once. Hearing of a later advert takes
// another StartRewardedAdsTimer.
engine::Routine NimWrapper::CheckIsRewardedAdsReady() {
  co_await engine::WaitUntil{[this] { return IsRewardedAdsReady(); }};
  RewardedAdsReady();
}

void NimWrapper::StartRewardedAdsTimer() { StartRoutine(CheckIsRewardedAdsReady()); }

void NimWrapper::ShowBanners() {
  // Subscribed before the banner is requested, so its first height is not missed. HideBanners
  // leaves the subscription in place and the check prevents a second one.
  if (!bannerSubscription_)
    bannerSubscription_ = Sdk().BannerStatusChanged.Subscribe([this](int height) { ShowBannersBackground(height); });
  engine::Log::Detail("ShowBanners:::::: Enter");
  if (isBannerShown) {
    engine::Log::Detail("ShowBanners:: Banner already shown");
    return;
  }
  // Keeps the SDK's answer, so a banner that was refused can be requested again.
  if (adsActive) isBannerShown = Sdk().ShowBanner();
  engine::Log::Detail("ShowBanners:::::: Exit");
}

void NimWrapper::ShowBannersBackground(int adHeight) {
  engine::Log::Detail("Banners:::::: Enter");
  engine::Log::Detail("Banners:::::: Get Height:: {}", adHeight);
  // The strip is made at the first status change and reused afterwards; without a factory only the
  // height and position numbers are kept.
  if (!bannersBackground && makeBannersBackground) {
    bannersBackground = makeBannersBackground(&transform());
    if (engine::SceneObject* strip = bannersBackground.get())
      engine::Log::Detail("Banners:::::: Reference:: {}", strip->name());
  }
  // The strip is 20 units taller than the banner and sits at half its own height less 10: a banner
  // of 100 gives a height of 120 at y = 50. A height of zero or below gives 0 for both.
  const float h = adHeight > 0 ? float(adHeight + 20) : 0.0f;
  bannerStripHeight = h;
  bannerStripY = h > 0 ? h / 2 - 10 : 0;
  if (engine::SceneObject* strip = bannersBackground.get()) {
    if (auto* rect = strip->GetComponent<engine::RectTransform>()) {
      rect->sizeDelta.y = h;
      rect->anchoredPosition.y = bannerStripY;
    }
    strip->SetActive(true);
  }
  engine::Log::Detail("Banners:::::: {}", bannerStripHeight);
}

void NimWrapper::HideBanners() {
  if (!isBannerShown) {
    engine::Log::Detail("HideBanners:: Banner not show");
    return;
  }
  // The flag clears only when the SDK confirms, so a hide that failed can be tried again.
  isBannerShown = !Sdk().HideBanner();
}

void NimWrapper::AdsStatusChanged() {
  if (adsActive) ShowBanners();
  else HideBanners();
}

bool NimWrapper::ToggleAds() {
  adsActive = !adsActive;
  // The banners are brought in line with the new setting before listeners hear of it.
  AdsStatusChanged();
  OnAdsStatusChanged(adsActive);
  return adsActive;
}

void NimWrapper::ShowRateUs(int level, std::function<void()> callback, bool interShown) {
  if (NimWRateUsService* service = rateUsService.get()) {
    service->Show(level, std::move(callback), interShown);
  } else {
    engine::Log::Detail("NimWrapper:: ShowRateUs:: Rate us service is null");
    // The caller's flow continues from this callback, so it must run even without a rating
    // service.
    if (callback) callback();
  }
}

bool NimWrapper::IsMoreAppsReady() { return IsConnected() && Sdk().IsCrossPromotionReady(); }

void NimWrapper::ShowMoreApps() {
  if (IsMoreAppsReady()) Sdk().ShowCrossPromotion("Main", [] {});
}

bool NimWrapper::HandleBackButton() { return Sdk().BackPressed(); }

// Only a known NPA or PA state shows the option; a failed query or any other state hides it.
bool NimWrapper::ShouldShowPrivacyPolicyOption() {
  ConsentState state = ConsentState::UNKNOWN;
  if (!Sdk().Consent(state)) return false;
  return state == ConsentState::NPA || state == ConsentState::PA;
}

// The first active handler wins, V101 ahead of V110; with no active handler the answer is "C".
std::string NimWrapper::GetSelectedFunnelName() const {
  for (const ABTestHandler* handler : {static_cast<const ABTestHandler*>(aBTestHandlerV101.get()),
                                       static_cast<const ABTestHandler*>(aBTestHandlerV110.get())})
    if (handler && handler->isActiveTest) return handler->selectedFunnelName;
  return "C";
}

std::string NimWrapper::FunnelToPlay() {
  const NimWrapper* w = Existing();
  const std::string name = w ? w->GetSelectedFunnelName() : std::string("C");
  // "C" is accepted without a catalogue check because it is the fallback itself.
  if (name == "C" || LevelAssets::HasFunnel(name)) return name;
  // Holds the last name reported, so repeated calls with the same unknown funnel log it once.
  static std::string warned;
  if (warned != name) {
    warned = name;
    engine::Log::Warning("The catalogue has no funnel \"{}\" for the A/B group; playing funnel C", name);
  }
  return "C";
}

// ---------------------------------------------------------------- rewarded buttons

void RewardedAdsButton::Awake() {
  // Subscribed here and not in OnEnable, because the button hides by deactivating its own object
  // and must still hear the events that bring it back. Each of them makes ShowRewardedAdsButton
  // work out the state afresh.
  readySubscription_ = NimWrapper::RewardedAdsReady.Subscribe([this] { ShowRewardedAdsButton(); });
  if (NimWrapper* w = NimWrapper::Instance(); w && w->networkCheck) {
    connectedSubscription_ = w->networkCheck->Connected.Subscribe([this] { ShowRewardedAdsButton(); });
    disconnectedSubscription_ = w->networkCheck->Disconnected.Subscribe([this] { ShowRewardedAdsButton(); });
  }
}

void RewardedAdsButton::OnDestroy() {
  NimWrapper::RewardedAdsReady.Unsubscribe(readySubscription_);
  if (NimWrapper* w = NimWrapper::Existing(); w && w->networkCheck) {
    w->networkCheck->Connected.Unsubscribe(connectedSubscription_);
    w->networkCheck->Disconnected.Unsubscribe(disconnectedSubscription_);
  }
}

// Enabling the object does not settle that it stays visible: the state is checked at once and may
// switch it off again.
void RewardedAdsButton::OnEnable() {
  NimWrapper* w = NimWrapper::Instance();
  if (w && w->adsActive) ShowRewardedAdsButton();
  else SetButtonShown(false);
}

void RewardedAdsButton::ShowRewardedAdsButton() {
  NimWrapper* w = NimWrapper::Instance();
  // Connection, a ready advert and externalShowButton must all hold. OnButtonShow runs each time
  // they do, also when the button was already visible.
  const bool show = w && w->IsConnected() && w->IsRewardedAdsReady() && externalShowButton;
  SetButtonShown(show);
  if (show && OnButtonShow) OnButtonShow();
}

void RewardedAdsButton::SetButtonShown(bool shown) { sceneObject().SetActive(shown); }

void RewardedAdsButton::OnButtonClick() {
  if (NimWrapper* w = NimWrapper::Instance())
    w->ShowRewardedAds([self = engine::Handle<RewardedAdsButton>(this)](bool ok) {
      // The button may be destroyed before the advert's result arrives; the result is then
      // dropped.
      if (RewardedAdsButton* b = self.get()) b->OnRewardedAdsResult(ok);
    }, "location");
}

}  // namespace trickshot
