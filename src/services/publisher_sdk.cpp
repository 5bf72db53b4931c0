#include "src/services/publisher_sdk.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"

#include <algorithm>

namespace trickshot {

void SimulatedSdkValues::Reflect(engine::FieldVisitor& v) {
  v.Field("connected", connected);
  v.Field("coreReadySeconds", coreReadySeconds);
  v.Field("remoteFetchSeconds", remoteFetchSeconds);
  v.Field("remoteFetchSucceeds", remoteFetchSucceeds);
  v.Field("remoteConfig", remoteConfig);
  v.Field("interstitialReady", interstitialReady);
  v.Field("interstitialSeconds", interstitialSeconds);
  v.Field("rewardedReady", rewardedReady);
  v.Field("rewardEarned", rewardEarned);
  v.Field("rewardedSeconds", rewardedSeconds);
  v.Field("moreAppsReady", moreAppsReady);
  v.Field("bannerAvailable", bannerAvailable);
  v.Field("bannerHeight", bannerHeight);
  v.Field("backConsumed", backConsumed);
  v.Field("consent", consent);
  v.Field("consentQueryFails", consentQueryFails);
}

namespace {
PublisherSdk* sdk = nullptr;
}  // namespace

PublisherSdk& PublisherSdk::Get() {
  if (!sdk) {
    sdk = new PublisherSdk();  // one per process, like the SDK it stands for
    engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
    if (store && store->FindFile("PublisherSdkSettings", {".json"})) {
      if (auto loaded = store->Load<PublisherSdkSettings>("PublisherSdkSettings")) sdk->settings = loaded->values;
    }
  }
  return *sdk;
}

void PublisherSdk::Release() {
  delete sdk;
  sdk = nullptr;
}

void PublisherSdk::Reset(const SimulatedSdkValues& settings) {
  PublisherSdk& s = Get();
  s.RemoteFetchCompleted.Clear();
  s.InterstitialReadyChanged.Clear();
  s.BannerStatusChanged.Clear();
  s.NewSession.Clear();
  s.settings = settings;
  s.now_ = 0;
  s.coreExists_ = s.remoteReady_ = s.interstitialShowing_ = s.bannerShown_ = false;
  s.pending_.clear();
  s.calls_.clear();
}

void PublisherSdk::Log(const std::string& call) {
  calls_.push_back(call);
  engine::Log::Info("PublisherSdk: {}", call);
}

void PublisherSdk::After(double seconds, std::function<void()> action) {
  pending_.push_back({now_ + std::max(0.0, seconds), std::move(action)});
}

void PublisherSdk::Setup() {
  Log("Setup()");
  now_ = std::max(now_, engine::Time::realtimeSinceStartup());
  After(0, [this] { NewSession(); });  // raised on the next tick, as the SDK's own events are
  After(settings.coreReadySeconds, [this] {
    coreExists_ = true;
    if (settings.interstitialReady) InterstitialReadyChanged(true);
  });
  After(settings.remoteFetchSeconds, [this] {
    remoteReady_ = true;
    RemoteFetchCompleted(settings.remoteFetchSucceeds);
  });
}

bool PublisherSdk::BackPressed() {
  Log("BackPressed()");
  return settings.backConsumed;
}

std::string PublisherSdk::RemoteString(const std::string& key) {
  if (!remoteReady_ || !settings.remoteFetchSucceeds) return {};
  for (const auto& v : settings.remoteConfig)
    if (v.key == key) return v.value;
  return {};
}

bool PublisherSdk::IsInterstitialReady() { return coreExists_ && settings.interstitialReady && !interstitialShowing_; }

void PublisherSdk::ShowInterstitial(const std::string& location, std::function<void()> onContinue) {
  Log("ShowInterstitial(" + location + ")");
  interstitialShowing_ = true;
  After(settings.interstitialSeconds, [this, onContinue = std::move(onContinue)] {
    interstitialShowing_ = false;
    Log("InterstitialClosed()");
    if (onContinue) onContinue();
  });
}

bool PublisherSdk::ShowBanner() {
  Log("ShowBanner()");
  if (!settings.bannerAvailable) return false;
  bannerShown_ = true;
  BannerStatusChanged(settings.bannerHeight);
  return true;
}

bool PublisherSdk::HideBanner() {
  Log("HideBanner()");
  if (!bannerShown_) return false;
  bannerShown_ = false;
  BannerStatusChanged(0);
  return true;
}

bool PublisherSdk::IsRewardedReady() { return coreExists_ && settings.rewardedReady; }

void PublisherSdk::ShowRewarded(const std::string& location, std::function<void(bool)> onResult) {
  Log("ShowRewarded(" + location + ")");
  After(settings.rewardedSeconds, [this, onResult = std::move(onResult)] {
    Log(std::string("RewardedClosed(") + (settings.rewardEarned ? "earned" : "skipped") + ")");
    if (onResult) onResult(settings.rewardEarned);
  });
}

bool PublisherSdk::IsCrossPromotionReady() { return coreExists_ && settings.moreAppsReady; }

void PublisherSdk::ShowCrossPromotion(const std::string& location, std::function<void()> onContinue) {
  Log("ShowCrossPromotion(" + location + ")");
  After(0, std::move(onContinue));
}

void PublisherSdk::ShowRatingPopup() { Log("ShowRatingPopup()"); }

bool PublisherSdk::Consent(ConsentState& state) {
  if (settings.consentQueryFails) return false;
  state = settings.consent;
  return true;
}

void PublisherSdk::Tick(double realNow) {
  now_ = std::max(now_, realNow);
  // An action may add more; run only those due now, in the order they were asked for.
  for (;;) {
    auto due = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.due <= now_ + 1e-6; });
    if (due == pending_.end()) return;
    std::function<void()> action = std::move(due->action);
    pending_.erase(due);
    if (action) action();
  }
}

}  // namespace trickshot
