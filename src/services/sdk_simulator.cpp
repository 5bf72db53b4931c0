/*
 * Answers the SDK interface from a settings object and a clock of its own. Work for later goes
 * through After() into a pending list; Tick() advances the clock, runs what is due and may close
 * the current advert. Setup() has to come first and ticks have to follow, or the core and the
 * remote values never arrive. One advert at most is up at a time, and its callback is held until
 * FinishAdvert() runs it. Calls and analytics events are also recorded in memory, where
 * EventCounts() tallies the events.
 */
#include "src/services/sdk_simulator.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/platform/paths.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace trickshot {

void SimulatedSdkValues::Reflect(engine::FieldVisitor& v) {
  v.Field("connected", connected);
  v.Field("offlineFrom", offlineFrom);
  v.Field("offlineUntil", offlineUntil);
  v.Field("coreReadySeconds", coreReadySeconds);
  v.Field("remoteFetchSeconds", remoteFetchSeconds);
  v.Field("remoteFetchSucceeds", remoteFetchSucceeds);
  v.Field("remoteConfig", remoteConfig);
  v.Field("analyticsReady", analyticsReady);
  v.Field("decision", decision);
  v.Field("decisionSeconds", decisionSeconds);
  v.Field("abGroup", abGroup);
  v.Field("abGroups", abGroups);
  v.Field("seed", seed);
  v.Field("adverts", adverts);
  v.Field("autoCloseAdverts", autoCloseAdverts);
  v.Field("interstitialReady", interstitialReady);
  v.Field("interstitialSeconds", interstitialSeconds);
  v.Field("rewardedReady", rewardedReady);
  v.Field("rewardEarned", rewardEarned);
  v.Field("rewardedSeconds", rewardedSeconds);
  v.Field("moreAppsReady", moreAppsReady);
  v.Field("bannerAvailable", bannerAvailable);
  v.Field("bannerHeight", bannerHeight);
  v.Field("nativeCampaignAvailable", nativeCampaignAvailable);
  v.Field("backConsumed", backConsumed);
  v.Field("consent", consent);
  v.Field("consentQueryFails", consentQueryFails);
  v.Field("eventLog", eventLog);
}

void PublisherSdkSettings::Reflect(engine::FieldVisitor& v) {
  v.Field("values", values);
  v.Field("texts", texts);
}

namespace {
const char* TargetName(AnalyticsTarget target) { return target == AnalyticsTarget::Events ? "events" : "metrics"; }
}  // namespace

// The settings asset is optional: with no store, no file or a failed load, the members keep their
// defaults. Seeding comes last so that a seed from the asset counts.
SdkSimulator::SdkSimulator() {
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  if (store && store->FindFile("PublisherSdkSettings", {"json"})) {
    if (auto loaded = store->Load<PublisherSdkSettings>("PublisherSdkSettings")) {
      settings = loaded->values;
      texts = loaded->texts;
    }
  }
  // Going through 32 bits keeps a negative seed small: -1 becomes 4294967295.
  random_.Seed(uint64_t(uint32_t(settings.seed)));
}

SdkSimulator::SdkSimulator(const SimulatedSdkValues& values) : settings(values) {
  random_.Seed(uint64_t(uint32_t(settings.seed)));
}

// Replaces an installed SDK of another type, which destroys it together with its event
// subscriptions. The static_cast holds because a simulator has just been installed.
SdkSimulator& SdkSimulator::Get() {
  if (auto* simulator = dynamic_cast<SdkSimulator*>(&PublisherSdk::Get())) return *simulator;
  PublisherSdk::Install(std::make_unique<SdkSimulator>());
  return static_cast<SdkSimulator&>(PublisherSdk::Get());
}

// Starts over in the same object, so references to it stay valid, but subscribers are dropped and
// must subscribe again. Pending actions and the callbacks of an open advert are discarded without
// running. The texts and the view are kept.
SdkSimulator& SdkSimulator::Reset(const SimulatedSdkValues& values) {
  SdkSimulator& s = Get();
  s.ClearEvents();
  s.settings = values;
  s.now_ = 0;
  s.nextOrder_ = 0;
  s.coreExists_ = s.remoteReady_ = s.analyticsReady_ = s.bannerShown_ = false;
  // Counts as reachable at first, so a connection lost before the first tick is still seen there
  // as a drop.
  s.wasReachable_ = true;
  s.advert_ = {};
  s.onInterstitialClosed_ = nullptr;
  s.onRewardedResult_ = nullptr;
  s.nativeLocation_.clear();
  s.random_.Seed(uint64_t(uint32_t(values.seed)));
  s.pending_.clear();
  s.calls_.clear();
  s.events_.clear();
  s.eventSequence_ = 0;
  return s;
}

void SdkSimulator::Log(const std::string& call) {
  calls_.push_back(call);
  engine::Log::Detail("PublisherSdk: {}", call);
}

// Nothing runs inside this call, even with a delay of 0; negative delays count as 0. The order
// number settles ties, so actions due at the same time run in the order they were added.
void SdkSimulator::After(double seconds, std::function<void()> action) {
  pending_.push_back({now_ + std::max(0.0, seconds), nextOrder_++, std::move(action)});
}

// An unknown id is returned as its own text; with duplicate ids the first entry wins.
std::string SdkSimulator::Text(const std::string& id) const {
  for (const SimulatedText& t : texts)
    if (t.id == id) return t.text;
  return id;
}

// Tried in Setup() and on each tick, so a makeView hook installed after set-up still gets its
// view.
void SdkSimulator::EnsureView() {
  if (makeView && !view_) view_ = makeView();
}

// ---------------------------------------------------------------- core

void SdkSimulator::Setup() {
  Log("Setup()");
  // Brings the clock up to real time before any delay is added. With the clock still at 0 and 5 s
  // already passed, a core delay of 2 s would be due on the very next tick.
  now_ = std::max(now_, engine::Time::realtimeSinceStartup());
  EnsureView();
  After(0, [this] { NewSession(); });  // raised on the next tick, as the SDK's own events are
  // A negative delay means the core never comes up: AnalyticsReady is not raised and no advert
  // reports ready. The remote fetch below does not depend on it.
  if (settings.coreReadySeconds >= 0)
    After(settings.coreReadySeconds, [this] {
      coreExists_ = true;
      // Judged once, when the core comes up; a connection that returns later does not change the
      // answer.
      analyticsReady_ = settings.analyticsReady && DeviceReachable();
      AnalyticsReady(analyticsReady_);
      if (settings.adverts && settings.interstitialReady) InterstitialReadyChanged(true);
    });
  After(settings.remoteFetchSeconds, [this] {
    // Set before the event so that handlers can already read RemoteString(). It is set after a
    // failed fetch too, which is why RemoteString() also checks remoteFetchSucceeds.
    remoteReady_ = true;
    RemoteFetchCompleted(settings.remoteFetchSucceeds);
  });
}

void SdkSimulator::Tick(double realNow) {
  // The clock never runs backwards, even if the caller passes an earlier time.
  now_ = std::max(now_, realNow);
  EnsureView();
  // A lost connection (or adverts switched off) takes the native campaign down.
  const bool reachable = DeviceReachable();
  // Without a connection, only the change from reachable to unreachable counts; switched-off
  // adverts count on any tick. The location is cleared before the event, so a handler sees the
  // campaign as gone.
  if (!nativeLocation_.empty() && ((!reachable && wasReachable_) || !settings.adverts)) {
    nativeLocation_.clear();
    Log("NativeCampaignHidden()");
    NativeCampaignWillHide();
  }
  wasReachable_ = reachable;
  // Run what has come due, in the order it was asked for; an action may add more.
  for (;;) {
    // Searched afresh on each pass because an action may add entries. With due times 1.0 (order
    // 1), 1.0 (order 3) and 0.5 (order 4), the last runs first, then order 1, then order 3.
    auto due = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // The small tolerance lets an action run on its tick despite rounding in the added times. An
    // action added with delay 0 by another action runs in this same tick, so one that keeps
    // re-adding itself that way would never let the loop end.
    if (due == pending_.end() || due->due > now_ + 1e-6) break;
    // Moved out and erased before it runs, since the action may call After() and change the list
    // under the iterator.
    std::function<void()> action = std::move(due->action);
    pending_.erase(due);
    if (action) action();
  }
  // Comes after the pending actions, so an advert opened by one of them with a length of 0 closes
  // in the same tick.
  if (settings.autoCloseAdverts && AdvertClosable()) CloseAdvert();
}

bool SdkSimulator::BackPressed() {
  Log("BackPressed()");
  if (advert_.kind == Advert::Kind::None) return settings.backConsumed;
  // While an advert is up the key is the advert's: it closes it once it may be closed.
  if (AdvertClosable()) CloseAdvert();
  // The key counts as taken even when the advert is too young to close, so the game does not act
  // on it.
  return true;
}

bool SdkSimulator::DeviceReachable() {
  if (!settings.connected) return false;
  // The offline window includes its start and excludes its end: from 10 to 20, the device is
  // unreachable at 10 and reachable again at 20. A negative start means no window, a negative end
  // one that never closes.
  const bool dropped = settings.offlineFrom >= 0 && now_ + 1e-6 >= settings.offlineFrom &&
                       (settings.offlineUntil < 0 || now_ + 1e-6 < settings.offlineUntil);
  return !dropped;
}

// Empty before the fetch, after a failed one and for an unknown key, so callers cannot tell these
// cases apart.
std::string SdkSimulator::RemoteString(const std::string& key) {
  if (!remoteReady_ || !settings.remoteFetchSucceeds) return {};
  for (const auto& v : settings.remoteConfig)
    if (v.key == key) return v.value;
  return {};
}

// ---------------------------------------------------------------- analytics and decision points

void SdkSimulator::LogEvent(AnalyticsTarget target, const std::string& name, const SdkParameters& parameters,
                            bool /*timed*/, bool /*internal*/) {
  Log(std::string("LogEvent(") + TargetName(target) + ", " + name + ")");
  events_.push_back({target, name, parameters});
  AppendToEventLog(events_.back());
}

// Appends one JSON object per line and reopens the file for each event. Without a file name
// nothing is written, and the sequence number does not advance.
void SdkSimulator::AppendToEventLog(const LoggedEvent& event) {
  if (settings.eventLog.empty()) return;
  const std::filesystem::path file = engine::DataPaths::FileInDataDirectory(settings.eventLog);
  if (file.empty() || !engine::DataPaths::EnsureDataDirectory()) return;
  nlohmann::json line;
  line["seq"] = ++eventSequence_;
  // Rounded to milliseconds: 12.34567 is written as 12.346.
  line["time"] = std::round(now_ * 1000.0) / 1000.0;
  line["target"] = TargetName(event.target);
  line["event"] = event.name;
  line["parameters"] = event.parameters;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << line.dump() << '\n';
  if (!out) engine::Log::Warning("PublisherSdk: the event log {} cannot be written", file.string());
}

std::map<std::string, int> SdkSimulator::EventCounts(AnalyticsTarget target) const {
  std::map<std::string, int> counts;
  for (const LoggedEvent& e : events_)
    if (e.target == target) ++counts[e.name];
  return counts;
}

// A fixed group wins over the list; otherwise the seeded generator picks one, and an empty list
// gives an empty name.
std::string SdkSimulator::DrawGroup() {
  if (!settings.abGroup.empty()) return settings.abGroup;
  if (settings.abGroups.empty()) return {};
  return settings.abGroups[size_t(random_.Range(0, int(settings.abGroups.size())))];
}

// Without a connection the callback runs before this function returns, so the caller must be ready
// for it beforehand. In the other cases it runs from Tick(). The result is true in each case, as
// the request itself was accepted.
bool SdkSimulator::RequestDecision(const std::string& decisionPoint, const SdkParameters& parameters,
                                   std::function<void(const std::string&, const SdkParameters&)> onResponse,
                                   float timeoutSeconds) {
  Log("RequestDecision(" + decisionPoint + ", " + parameters.dump() + ")");
  auto answer = [this, decisionPoint, onResponse](SdkParameters response) {
    Log("DecisionAnswered(" + decisionPoint + ", " + response.dump() + ")");
    if (onResponse) onResponse(decisionPoint, response);
  };
  if (!DeviceReachable()) {
    answer(SdkParameters::object());  // no connection: an empty answer at once
    return true;
  }
  // With an answer due after 5 s and a timeout of 3 s, the empty answer comes at 3 s. An answer
  // due exactly at the timeout still counts as in time.
  const bool late = settings.decision == SimulatedDecision::Silent || settings.decisionSeconds > timeoutSeconds;
  if (late) {
    After(timeoutSeconds, [answer] { answer(SdkParameters::object()); });
    return true;
  }
  SdkParameters response = {{"transactionID", std::to_string(nextOrder_ + 1)}};
  // The group is drawn when the question is asked, not when the answer arrives. NoGroup sends an
  // empty "parameters" object, while a kind matching neither branch leaves the key out.
  if (settings.decision == SimulatedDecision::Group) response["parameters"] = {{"gldVersion", DrawGroup()}};
  else if (settings.decision == SimulatedDecision::NoGroup) response["parameters"] = SdkParameters::object();
  After(settings.decisionSeconds, [answer, response] { answer(response); });
  return true;
}

// ---------------------------------------------------------------- adverts

bool SdkSimulator::IsInterstitialReady() {
  return coreExists_ && settings.adverts && settings.interstitialReady && advert_.kind == Advert::Kind::None;
}

// If an advert is already up, it stays and the new callback runs at once, so the caller is not
// left waiting. Readiness is not checked here; IsInterstitialReady() is the caller's question to
// ask.
void SdkSimulator::ShowInterstitial(const std::string& location, std::function<void()> onContinue) {
  Log("ShowInterstitial(" + location + ")");
  if (advert_.kind != Advert::Kind::None) {
    engine::Log::Warning("PublisherSdk: an advert is already up; the interstitial at {} is not shown", location);
    if (onContinue) onContinue();
    return;
  }
  advert_ = {Advert::Kind::Interstitial, location, now_, now_ + std::max(0.0f, settings.interstitialSeconds)};
  onInterstitialClosed_ = std::move(onContinue);
  PauseMusic(true);
}

bool SdkSimulator::IsRewardedReady() {
  return coreExists_ && settings.adverts && settings.rewardedReady && advert_.kind == Advert::Kind::None;
}

void SdkSimulator::ShowRewarded(const std::string& location, std::function<void(bool)> onResult) {
  Log("ShowRewarded(" + location + ")");
  if (advert_.kind != Advert::Kind::None) {
    engine::Log::Warning("PublisherSdk: an advert is already up; the video at {} is not shown", location);
    if (onResult) onResult(false);
    return;
  }
  advert_ = {Advert::Kind::Rewarded, location, now_, now_ + std::max(0.0f, settings.rewardedSeconds)};
  onRewardedResult_ = std::move(onResult);
  // Raised last, so a handler that asks already finds the advert up.
  PauseMusic(true);
}

// Zero means either that the advert may be closed or that there is none.
double SdkSimulator::SecondsUntilClosable() const {
  if (advert_.kind == Advert::Kind::None) return 0;
  return std::max(0.0, advert_.closableAt - now_);
}

// An interstitial refuses to close early, but a video may be cancelled at the cost of its reward.
// For a 5 s video opened at 10, closing at 12 gives false; closing at 15 gives the rewardEarned
// setting.
bool SdkSimulator::CloseAdvert() {
  switch (advert_.kind) {
    case Advert::Kind::None: return false;
    case Advert::Kind::Interstitial:
      if (!AdvertClosable()) return false;  // its close button is not up yet
      FinishAdvert(false);
      return true;
    case Advert::Kind::Rewarded:
      FinishAdvert(AdvertClosable() && settings.rewardEarned);
      return true;
  }
  return false;
}

void SdkSimulator::FinishAdvert(bool rewarded) {
  const Advert::Kind kind = advert_.kind;
  // Read before advert_ is emptied, because it concerns the advert now closing.
  const bool watched = AdvertClosable();
  advert_ = {};
  PauseMusic(false);
  if (kind == Advert::Kind::Interstitial) {
    Log("InterstitialClosed()");
    // The callback is taken out of the member before it runs, since it may open another advert
    // that stores its own callback there.
    std::function<void()> onContinue = std::move(onInterstitialClosed_);
    onInterstitialClosed_ = nullptr;
    if (onContinue) onContinue();
  } else if (kind == Advert::Kind::Rewarded) {
    Log(std::string("RewardedClosed(") + (!watched ? "cancelled" : rewarded ? "earned" : "skipped") + ")");
    std::function<void(bool)> onResult = std::move(onRewardedResult_);
    onRewardedResult_ = nullptr;
    if (onResult) onResult(rewarded);
  }
}

// Raises the height event on each successful call, even when the banner is already up.
bool SdkSimulator::ShowBanner() {
  Log("ShowBanner()");
  if (!settings.adverts || !settings.bannerAvailable) return false;
  bannerShown_ = true;
  BannerStatusChanged(settings.bannerHeight);
  return true;
}

bool SdkSimulator::HideBanner() {
  Log("HideBanner()");
  // With no banner up, no event is raised, so subscribers hear of height 0 only after a real
  // change.
  if (!bannerShown_) return false;
  bannerShown_ = false;
  BannerStatusChanged(0);
  return true;
}

// ---------------------------------------------------------------- the rest

bool SdkSimulator::IsCrossPromotionReady() { return coreExists_ && settings.moreAppsReady; }

void SdkSimulator::ShowCrossPromotion(const std::string& location, std::function<void()> onContinue) {
  Log("ShowCrossPromotion(" + location + ")");
  // The callback waits for a tick instead of running inside this call; Tick() skips an empty one.
  After(0, std::move(onContinue));
}

void SdkSimulator::ShowRatingPopup() { Log("ShowRatingPopup()"); }

// On failure `state` is left untouched, so the caller must check the result before using it.
bool SdkSimulator::Consent(ConsentState& state) {
  if (settings.consentQueryFails) return false;
  state = settings.consent;
  return true;
}

bool SdkSimulator::ShowNativeCampaign(const std::string& location) {
  Log("ShowNativeCampaign(" + location + ")");
  if (!coreExists_ || !settings.adverts || !settings.nativeCampaignAvailable || !DeviceReachable()) return false;
  // The stored location marks the campaign as up, and Tick() watches it to raise the hide event. A
  // second call replaces it without raising that event.
  nativeLocation_ = location;
  return true;
}

}  // namespace trickshot
