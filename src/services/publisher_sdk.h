// PublisherSdk: the publisher SDK as the game sees it — the one interface a platform binding
// implements. Core set-up and the back key, the device's reachability, remote configuration,
// analytics events and decision points, interstitials, banners, rewarded videos, the
// cross-promotion stand, the rating popup, privacy consent, native campaigns, and the events the
// SDK raises (remote values fetched, interstitial ready, banner height, new session, analytics
// ready, pause the music, native campaign hidden).
//
// Nothing but NimWrapper, the A/B service and the mission events call it. No vendor package
// exists on desktop and CI machines, so unless a binding is installed, Get() answers with our own
// simulator (SdkSimulator, sdk_simulator.h). docs/services.md describes the contract.
#pragma once

#include "engine/core/event.h"
#include "engine/core/reflect.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace trickshot {

enum class ConsentState { UA, NPA, PA, NE, UNKNOWN };

// The two analytics back ends every mission event goes to; the values are the SDK's.
enum class AnalyticsTarget { Events = 2, Metrics = 4 };

// A string-keyed dictionary of parameters (event parameters, decision-point requests and answers).
using SdkParameters = nlohmann::json;

class PublisherSdk {
 public:
  virtual ~PublisherSdk() = default;

  // The process's SDK: the installed binding, else a simulator made from the settings asset.
  static PublisherSdk& Get();
  // Makes `binding` the process's SDK (a platform binding at start-up, or a test's own).
  static void Install(std::unique_ptr<PublisherSdk> binding);
  // Forgets the process's SDK; the next Get() makes a new one (tests).
  static void Release();

  // --- events the game subscribes to (each starts empty, so raising one never fails) ---
  engine::Event<bool> RemoteFetchCompleted;      // once the remote values are in, fetched or not
  engine::Event<bool> InterstitialReadyChanged;  // an interstitial became ready
  engine::Event<int> BannerStatusChanged;        // banner height in pixels, 0 when none
  engine::Event<> NewSession;
  engine::Event<bool> AnalyticsReady;            // the analytics service is up (true) or failed (false)
  engine::Event<bool> PauseMusic;                // an advert with sound starts (true) or ends (false)
  engine::Event<> NativeCampaignWillHide;

  // --- core ---
  // Starts the SDK: a session begins; the core object, remote values and analytics follow later.
  virtual void Setup() = 0;
  // Called once a frame with the real seconds since start-up (a binding may ignore it).
  virtual void Tick(double realNow) = 0;
  virtual bool CoreExists() const = 0;
  // The back key: true when the SDK took it (an advert or its own dialog is up).
  virtual bool BackPressed() = 0;
  // The device's reachability (carrier or local network).
  virtual bool DeviceReachable() = 0;

  // --- remote configuration and analytics ---
  virtual std::string RemoteString(const std::string& key) = 0;
  // Whether the analytics service is up (AnalyticsReady was raised with true).
  virtual bool IsAnalyticsReady() const = 0;
  virtual void LogEvent(AnalyticsTarget target, const std::string& name, const SdkParameters& parameters, bool timed,
                        bool internal) = 0;
  // Asks the decision point; `onResponse(decisionPoint, response)` runs once, with an empty
  // dictionary when there is no answer within `timeoutSeconds`. False when it cannot be asked.
  virtual bool RequestDecision(const std::string& decisionPoint, const SdkParameters& parameters,
                               std::function<void(const std::string&, const SdkParameters&)> onResponse,
                               float timeoutSeconds) = 0;

  // --- adverts ---
  virtual bool IsInterstitialReady() = 0;
  // The interstitial at `location`; `onContinue` runs once it has closed.
  virtual void ShowInterstitial(const std::string& location, std::function<void()> onContinue) = 0;
  // Whether a banner is up after the call / was taken down by it.
  virtual bool ShowBanner() = 0;
  virtual bool HideBanner() = 0;
  virtual bool IsRewardedReady() = 0;
  // `onResult` runs once, with whether the reward was earned.
  virtual void ShowRewarded(const std::string& location, std::function<void(bool)> onResult) = 0;

  // --- cross-promotion, rating, privacy, native campaigns ---
  virtual bool IsCrossPromotionReady() = 0;
  virtual void ShowCrossPromotion(const std::string& location, std::function<void()> onContinue) = 0;
  virtual void ShowRatingPopup() = 0;
  // The consent state; false when the query fails.
  virtual bool Consent(ConsentState& state) = 0;
  // Shows the native campaign at `location`; false when there is none to show.
  virtual bool ShowNativeCampaign(const std::string& location) = 0;

 protected:
  // Empties every event (a binding that starts over).
  void ClearEvents();
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ConsentState, "UA", "NPA", "PA", "NE", "UNKNOWN")
