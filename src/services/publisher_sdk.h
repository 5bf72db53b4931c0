// The publisher SDK as the game sees it: set-up, remote configuration, interstitials, banners,
// rewarded videos, the cross-promotion stand, the rating popup, privacy consent and the session
// and back-key events. No vendor package exists on our desktop and CI machines, so this is our own
// stand-in: it logs every call (and keeps them for tests) and answers from its settings, with the
// timings of a real SDK (things become ready and adverts close after a while of real time).
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/data/data_asset.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot {

enum class ConsentState { UA, NPA, PA, NE, UNKNOWN };

// What the stand-in answers.
struct SimulatedSdkValues {
  struct RemoteValue {
    std::string key, value;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("key", key);
      v.Field("value", value);
    }
  };
  bool connected = true;
  float coreReadySeconds = 0.2f;     // set-up to the core object existing
  float remoteFetchSeconds = 0.3f;   // set-up to the remote-fetch-completed event
  bool remoteFetchSucceeds = true;
  std::vector<RemoteValue> remoteConfig;
  bool interstitialReady = false;    // reported ready (and the ready event raised) once the core is up
  float interstitialSeconds = 1.0f;  // how long a shown interstitial stays open
  bool rewardedReady = true;
  bool rewardEarned = true;
  float rewardedSeconds = 0.5f;
  bool moreAppsReady = false;
  bool bannerAvailable = true;
  int bannerHeight = 150;            // pixels, reported by the banner status event
  bool backConsumed = false;         // the back-pressed query's answer
  ConsentState consent = ConsentState::UNKNOWN;
  bool consentQueryFails = false;

  void Reflect(engine::FieldVisitor& v);
};

// The shipped answers: the data asset "PublisherSdkSettings" (a record "values").
class PublisherSdkSettings : public engine::DataAsset {
  TRICKSHOT_TYPE(PublisherSdkSettings)
 public:
  SimulatedSdkValues values;
  void Reflect(engine::FieldVisitor& v) override { v.Field("values", values); }
};

class PublisherSdk {
 public:
  // The process's SDK. Its settings come from the asset store the first time, else the defaults.
  static PublisherSdk& Get();
  // Forgets every pending action, subscription, call and state; takes these settings (tests).
  static void Reset(const SimulatedSdkValues& settings);
  // Forgets the process's SDK; the next Get() makes a new one from the settings asset (tests).
  static void Release();

  SimulatedSdkValues settings;

  // Events the game subscribes to.
  engine::Event<bool> RemoteFetchCompleted;
  engine::Event<bool> InterstitialReadyChanged;
  engine::Event<int> BannerStatusChanged;
  engine::Event<> NewSession;

  // Starts the SDK: a new session begins, the core object and the remote values follow later.
  void Setup();
  bool CoreExists() const { return coreExists_; }
  bool BackPressed();
  std::string RemoteString(const std::string& key);

  bool IsInterstitialReady();
  // The interstitial at `location`; `onContinue` runs once it has closed.
  void ShowInterstitial(const std::string& location, std::function<void()> onContinue);
  bool IsInterstitialShowing() const { return interstitialShowing_; }

  bool ShowBanner();
  bool HideBanner();

  bool IsRewardedReady();
  // `onResult` runs once, with whether the reward was earned.
  void ShowRewarded(const std::string& location, std::function<void(bool)> onResult);

  bool IsCrossPromotionReady();
  void ShowCrossPromotion(const std::string& location, std::function<void()> onContinue);
  void ShowRatingPopup();
  // The consent state; false when the query fails.
  bool Consent(ConsentState& state);

  // Runs what has come due by `realNow` (seconds of real time since start-up), oldest first.
  void Tick(double realNow);
  // Every call so far, as "Name(arguments)".
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  struct Pending {
    double due;
    std::function<void()> action;
  };
  void Log(const std::string& call);
  void After(double seconds, std::function<void()> action);

  double now_ = 0;
  bool coreExists_ = false;
  bool remoteReady_ = false;
  bool interstitialShowing_ = false;
  bool bannerShown_ = false;
  std::vector<Pending> pending_;
  std::vector<std::string> calls_;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ConsentState, "UA", "NPA", "PA", "NE", "UNKNOWN")
