// NimWrapper: the game's one door to the publisher SDK. It starts the SDK behind a splash screen,
// waits for the A/B group (AbTestService) and hands it to the A/B handlers, shows interstitials at
// named locations with the game paused, rewarded videos, banners with their backing strip, the
// rating prompt (through NimWRateUsService), the cross-promotion stand, forwards the SDK's
// pause-music event to the sound manager, and answers the privacy, landing-page and funnel
// questions. It lives on one object with its NetworkCheck, NimWRateUsService and A/B handlers and
// outlives scene loads. RewardedAdsButton is the base of every button that pays out after a video.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/data/data_asset.h"
#include "src/foundation/singleton.h"
#include "src/services/ab_test.h"
#include "src/services/network_check.h"
#include "src/services/publisher_sdk.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trickshot {

enum class InterLocations { PostLevel = 0, Fail = 1 };

// The won levels after which the rating prompt may come.
class RateUsData : public engine::DataAsset {
  TRICKSHOT_TYPE(RateUsData)
 public:
  std::vector<int> satisfactionLevels = {5, 15, 25, 35, 45, 55, 65, 75, 85, 95};
  void Reflect(engine::FieldVisitor& v) override;
};

class NimWRateUsService : public engine::Behaviour {
  TRICKSHOT_TYPE(NimWRateUsService)
 public:
  static constexpr std::string_view NEVER_RATE_USE_KEY = "neverRateUs";
  bool UseRateUs = true;
  std::shared_ptr<RateUsData> rateUsData;
  std::function<void()> Callback;
  int delayedLevels = 0;

  void Awake() override;
  void Reflect(engine::FieldVisitor& v) override;
  // Runs `callback` and, at a satisfaction point, asks for the rating; after an interstitial the
  // prompt moves to the next won level.
  void Show(int level, std::function<void()> callback, bool interShown);
  bool CheckSatisfactionPoint(int level) const;
  bool IsRateUsAvailable(int level) const { return CheckSatisfactionPoint(level); }
  static bool IsShownOnLevel(int level);
  static bool IsNeverRateUs();
  static void SetNeverRateUs(bool never);
  static std::string ShownLevelKey(int level) { return "rateUsShownLevel" + std::to_string(level); }

 private:
  void RequestRateUs(int level);
  static void SaveShownLevel(int level);
  void RunCallback();
};

class NimWrapper : public SingletonCreate<NimWrapper> {
  TRICKSHOT_TYPE(NimWrapper)
 public:
  static constexpr std::string_view LOCATION_DEFAULT = "NoLocation";
  static constexpr std::string_view LOCATION_POST_LEVEL = "Post-Level";
  static constexpr std::string_view LOCATION_FAIL = "Fail";

  static inline engine::Event<> NimPCoreReady;
  static inline engine::Event<> RewardedAdsReady;
  static inline engine::Event<bool> OnAdsStatusChanged;

  ABTestGroup ActiveTestGroup = ABTestGroup::Control;
  bool isABTestActive = true;  // the A/B test chooses the funnel
  engine::Handle<engine::SceneObject> bannersBackground;
  engine::Handle<NetworkCheck> networkCheck;
  bool isBannerShown = false;
  bool nimCoreInitialized = false;
  bool mIsRemoteConfigReady = false;
  bool mIsInterstitialReady = false;
  std::optional<double> mInitTimeStamp;
  engine::Handle<engine::SceneObject> mSplash;
  bool nimpCoreReady = false;
  bool isABTestReady = false;
  engine::Handle<ABTestHandlerV101> aBTestHandlerV101;
  engine::Handle<ABTestHandlerV110> aBTestHandlerV110;
  engine::Handle<NimWRateUsService> rateUsService;
  bool adsActive = true;
  // The banner's backing strip as last sized: height and anchored y in canvas units.
  float bannerStripHeight = 0;
  float bannerStripY = 0;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static PublisherSdk& Sdk() { return PublisherSdk::Get(); }
  // The open-ads splash and the banners' backing strip; made by the screens (src/ui), which
  // install these, so a build without screens starts without them.
  static inline engine::SceneObject* (*makeSplash)() = nullptr;
  static inline engine::SceneObject* (*makeBannersBackground)(engine::Transform* parent) = nullptr;

  // `callback(shown)` runs exactly once: at once with false when nothing is shown, else with true
  // 0.1 s after the interstitial closed, and the game resumes at its saved time scale.
  void ShowInterOnLocation(InterLocations location, std::function<void(bool)> callback, float delayTime);
  static std::string GetInterStringLocation(InterLocations location);
  // `callback(rewarded)` runs once the video closed; nothing runs when no video is ready.
  void ShowRewardedAds(std::function<void(bool)> callback, const std::string& rewardedAdsLocation);
  bool IsRewardedAdsReady();
  void StartRewardedAdsTimer();
  void ShowBanners();
  void HideBanners();
  void ShowBannersBackground(int adHeight);
  bool ToggleAds();
  bool IsAdsActive() const { return adsActive; }
  void ShowRateUs(int level, std::function<void()> callback, bool interShown);
  void ShowMoreApps();
  bool IsMoreAppsReady();
  bool HandleBackButton();
  bool ShouldShowPrivacyPolicyOption();
  bool IsLandingPageEnabled();
  std::string GetSelectedFunnelName() const;
  // The funnel the catalogue plays: the selected one, or "C" (with a warning) when the catalogue
  // has no funnel of that name, so a group without a shipped funnel still plays; "C" without a
  // wrapper.
  static std::string FunnelToPlay();
  ABTestGroup GetActiveTestGroup() const { return ActiveTestGroup; }
  void OnReceiveAbGroup(ABTestGroup group);
  void SetABTestValues();
  // The next group, wrapping after the last to Control (the debug menu).
  void SwitchABTest_Debug();
  void ShowSplash();
  void HideSplash();
  bool HasTimedOut() const;
  bool IsConnected() const { return networkCheck && networkCheck->HasInternetConnection(); }

 private:
  void InitializeNimPCore();
  engine::Routine WaitNimPCoreInitialization();
  engine::Routine HideSplashAfterTimeOut();
  engine::Routine DelayInter(InterLocations location, std::function<void(bool)> callback, float delayTime);
  engine::Routine DelayedCall(std::function<void(bool)> callback);
  engine::Routine CheckIsRewardedAdsReady();
  void AdsStatusChanged();
  void OnRemoteFetchCompleted(bool isSuccess);
  void OnInterstitialReady(bool isSuccess);

  engine::SubscriptionId abTestSubscription_ = 0;
  engine::SubscriptionId pauseMusicSubscription_ = 0;
  engine::SubscriptionId remoteFetchSubscription_ = 0;
  engine::SubscriptionId interstitialSubscription_ = 0;
  engine::SubscriptionId bannerSubscription_ = 0;
};

// The base of every button that pays out after a rewarded video.
class RewardedAdsButton : public engine::Behaviour {
 public:
  bool externalShowButton = true;  // the owner's own condition for showing the button
  std::function<void()> OnButtonShow;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void ShowRewardedAdsButton();
  void OnButtonClick();
  virtual void OnRewardedAdsResult(bool isSuccess) = 0;

 protected:
  // Shows or hides the button; the default switches this object on and off.
  virtual void SetButtonShown(bool shown);

 private:
  engine::SubscriptionId readySubscription_ = 0, connectedSubscription_ = 0, disconnectedSubscription_ = 0;
};

}  // namespace trickshot
