// SdkSimulator: our own publisher SDK for desktop and CI machines, where no vendor package exists.
// It implements PublisherSdk with the timings of a real SDK (things become ready, adverts close
// and decision points answer after a while of real time), answers from its settings (the data
// asset "PublisherSdkSettings", record "values"), draws its adverts as visible placeholder screens
// (SdkSimulatorView, src/ui) that a person or a script taps, writes every analytics event to an
// append-only log in the data directory (one JSON object a line) and keeps every call for tests.
// Its random choices (the A/B group it assigns) come from its own seeded source, so a run is the
// same for the same seed.
#pragma once

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/data/data_asset.h"
#include "src/services/publisher_sdk.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace trickshot {

// How the simulated decision point answers: with a group, with no group in its parameters, with
// no parameters at all, or not at all (the request times out).
enum class SimulatedDecision { Group, NoGroup, Malformed, Silent };

struct SimulatedSdkValues {
  struct RemoteValue {
    std::string key, value;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("key", key);
      v.Field("value", value);
    }
  };
  // Connectivity: `connected`, except between `offlineFrom` and `offlineUntil` (real seconds since
  // start-up; a negative `offlineFrom` never drops, a negative `offlineUntil` never comes back).
  bool connected = true;
  float offlineFrom = -1;
  float offlineUntil = -1;
  float coreReadySeconds = 0.2f;     // set-up to the core object existing; negative: never
  float remoteFetchSeconds = 0.3f;   // set-up to the remote-fetch-completed event
  bool remoteFetchSucceeds = true;
  std::vector<RemoteValue> remoteConfig;
  bool analyticsReady = true;        // the analytics-ready event (raised with the core) says so
  SimulatedDecision decision = SimulatedDecision::Group;
  float decisionSeconds = 0.05f;     // a request to the answer
  std::string abGroup;               // the group answered; empty: one of `abGroups`, drawn
  std::vector<std::string> abGroups = {"group_a", "group_b", "group_c", "group_d"};
  int seed = 1;
  // Adverts: `adverts` is the development switch over all of them (banners, interstitials,
  // rewarded videos, native campaigns); each kind then has its own fill.
  bool adverts = true;
  // The simulated viewer closes each advert the moment it can (tests, headless runs); off, a
  // person or a script taps the placeholder's buttons.
  bool autoCloseAdverts = true;
  bool interstitialReady = false;    // offered once the core is up (and the ready event raised)
  float interstitialSeconds = 1.0f;  // until the interstitial's close button shows
  bool rewardedReady = true;
  bool rewardEarned = true;          // a video watched to its end pays out
  float rewardedSeconds = 0.5f;      // the rewarded video's countdown
  bool moreAppsReady = false;
  bool bannerAvailable = true;
  int bannerHeight = 150;            // pixels, reported by the banner status event
  bool nativeCampaignAvailable = true;
  bool backConsumed = false;         // the back-pressed query's answer when no advert is up
  ConsentState consent = ConsentState::UNKNOWN;
  bool consentQueryFails = false;
  std::string eventLog;              // the analytics log in the data directory; empty: none

  void Reflect(engine::FieldVisitor& v);
};

// The shipped answers, and the placeholder screens' words.
struct SimulatedText {
  std::string id, text;
  void Reflect(engine::FieldVisitor& v) {
    v.Field("id", id);
    v.Field("text", text);
  }
};

class PublisherSdkSettings : public engine::DataAsset {
  TRICKSHOT_TYPE(PublisherSdkSettings)
 public:
  SimulatedSdkValues values;
  std::vector<SimulatedText> texts;
  void Reflect(engine::FieldVisitor& v) override;
};

class SdkSimulator : public PublisherSdk {
 public:
  // An advert on the screen, as the placeholder screens show it.
  struct Advert {
    enum class Kind { None, Interstitial, Rewarded };
    Kind kind = Kind::None;
    std::string location;
    double shownAt = 0;
    double closableAt = 0;  // interstitial: the close button from here; rewarded: the countdown's end
  };
  // One analytics event as it reached the SDK.
  struct LoggedEvent {
    AnalyticsTarget target;
    std::string name;
    SdkParameters parameters;
  };

  SdkSimulator();
  explicit SdkSimulator(const SimulatedSdkValues& values);

  // The process's simulator (installing one when the SDK is something else).
  static SdkSimulator& Get();
  // The process's simulator started over with `values`: no events, calls, pending answers or state.
  static SdkSimulator& Reset(const SimulatedSdkValues& values);
  // Makes the placeholder screens; installed by the screens (src/ui), so a build without them runs.
  static inline engine::SceneObject* (*makeView)() = nullptr;

  SimulatedSdkValues settings;
  std::vector<SimulatedText> texts;  // the placeholder screens' words

  // --- development switches (the debug menu and the command line) ---
  void SetAdvertsOffered(bool on) { settings.adverts = on; }
  bool AdvertsOffered() const { return settings.adverts; }
  void SetConnected(bool connected) { settings.connected = connected; }

  // --- PublisherSdk ---
  void Setup() override;
  void Tick(double realNow) override;
  bool CoreExists() const override { return coreExists_; }
  bool BackPressed() override;
  bool DeviceReachable() override;
  std::string RemoteString(const std::string& key) override;
  bool IsAnalyticsReady() const override { return analyticsReady_; }
  void LogEvent(AnalyticsTarget target, const std::string& name, const SdkParameters& parameters, bool timed,
                bool internal) override;
  bool RequestDecision(const std::string& decisionPoint, const SdkParameters& parameters,
                       std::function<void(const std::string&, const SdkParameters&)> onResponse,
                       float timeoutSeconds) override;
  bool IsInterstitialReady() override;
  void ShowInterstitial(const std::string& location, std::function<void()> onContinue) override;
  bool ShowBanner() override;
  bool HideBanner() override;
  bool IsRewardedReady() override;
  void ShowRewarded(const std::string& location, std::function<void(bool)> onResult) override;
  bool IsCrossPromotionReady() override;
  void ShowCrossPromotion(const std::string& location, std::function<void()> onContinue) override;
  void ShowRatingPopup() override;
  bool Consent(ConsentState& state) override;
  bool ShowNativeCampaign(const std::string& location) override;

  // --- the placeholder screens' side ---
  const Advert& advert() const { return advert_; }
  bool IsInterstitialShowing() const { return advert_.kind == Advert::Kind::Interstitial; }
  bool IsRewardedShowing() const { return advert_.kind == Advert::Kind::Rewarded; }
  // Whether the shown advert's close button is up (interstitial) or its countdown is over (rewarded).
  bool AdvertClosable() const { return advert_.kind != Advert::Kind::None && now_ + 1e-6 >= advert_.closableAt; }
  // Seconds until the advert can be closed (0 once it can).
  double SecondsUntilClosable() const;
  // The close button: an interstitial closes; a rewarded video closes, paying out when its
  // countdown is over and cancelled (no reward) before. False when nothing could be closed.
  bool CloseAdvert();
  bool IsBannerShown() const { return bannerShown_; }
  int BannerHeight() const { return bannerShown_ ? settings.bannerHeight : 0; }
  const std::string& NativeCampaignShown() const { return nativeLocation_; }
  // A placeholder word by id (the id itself when the settings have none).
  std::string Text(const std::string& id) const;
  double Now() const { return now_; }

  // --- for tests and the run report ---
  // Every call so far, as "Name(arguments)".
  const std::vector<std::string>& Calls() const { return calls_; }
  const std::vector<LoggedEvent>& Events() const { return events_; }
  // How many events of each name reached the `target` back end.
  std::map<std::string, int> EventCounts(AnalyticsTarget target) const;

 private:
  struct Pending {
    double due;
    uint64_t order;
    std::function<void()> action;
  };
  void Log(const std::string& call);
  void After(double seconds, std::function<void()> action);
  void EnsureView();
  void FinishAdvert(bool rewarded);
  void AppendToEventLog(const LoggedEvent& event);
  std::string DrawGroup();

  double now_ = 0;
  uint64_t nextOrder_ = 0;
  bool coreExists_ = false;
  bool remoteReady_ = false;
  bool analyticsReady_ = false;
  bool bannerShown_ = false;
  bool wasReachable_ = true;
  Advert advert_;
  std::function<void()> onInterstitialClosed_;
  std::function<void(bool)> onRewardedResult_;
  std::string nativeLocation_;
  engine::RandomSource random_;
  std::vector<Pending> pending_;
  std::vector<std::string> calls_;
  std::vector<LoggedEvent> events_;
  uint64_t eventSequence_ = 0;
  engine::Handle<engine::SceneObject> view_;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::SimulatedDecision, "Group", "NoGroup", "Malformed", "Silent")
