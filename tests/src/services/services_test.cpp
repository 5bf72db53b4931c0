// The publisher services: interstitials with the game paused, the rating prompt's satisfaction
// points, banners with their backing strip, rewarded videos, the session count and the connection.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/color_styles.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/game/session_count_tracker.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace trickshot;
namespace fs = std::filesystem;

namespace {

// Runs the publisher services against a simulated SDK whose values each case sets, then checks
// callbacks, recorded SDK calls, the time scale and stored keys. SetUp opens the default key store
// in a temporary folder and resets the simulator before a case asks for the wrapper. Many cases
// then call Run to let start-up finish, since readiness, delays and the connection check advance
// with the frames. The store and the simulator are reached through static calls, so SetUp and
// TearDown renew them and no case depends on an earlier one.
class ServicesTest : public ::testing::Test {
 protected:
  // The process id keeps two runs on one machine from sharing a store. Cases within one process do
  // share the path, so it is emptied around each of them.
  fs::path root = fs::temp_directory_path() / ("trickshot-services-" + std::to_string(::getpid()));
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  // The wrapper logs the landing page interstitial's readiness as an error line; every case
  // captures the log so that line is not taken for a fault, and the interstitial case checks it.
  engine::LogCapture log;

  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    RegisterGameTypes();
    // A run that was cut short leaves its folder behind, and a key kept there, such as
    // rateUsShownLevel5, would change the results.
    fs::remove_all(root);
    fs::create_directories(root);
    engine.AddSystem<engine::PhysicsSystem>(engine);
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(root);
    SdkSimulator::Reset(Values());
  }
  // The scene is cleared while the asset store and the key store still exist, and the folder is
  // deleted only after the key store has been reset.
  void TearDown() override {
    fixtures::ClearScene(engine);
    fixtures::ReleaseGameData();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  // An online device whose SDK is up quickly, with an interstitial ready.
  static SimulatedSdkValues Values() {
    SimulatedSdkValues v;
    v.connected = true;
    // Even one after the other, the two waits take 0.05 + 0.05 = 0.1 s, so Run(0.2f) gets past
    // both.
    v.coreReadySeconds = 0.05f;
    v.remoteFetchSeconds = 0.05f;
    v.interstitialReady = true;
    v.interstitialSeconds = 1.0f;
    v.bannerAvailable = true;
    return v;
  }
  NimWrapper& Services() {
    NimWrapper* w = NimWrapper::Instance();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Steps whole frames of 20 ms. The added half rounds to the nearest frame, so 0.9 s gives
  // int(45.5) = 45 frames even if the product falls slightly under 45.
  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 50 + 0.5f); ++i) engine.RunFrame(0.02f);
  }
  // Compares the whole recorded text, arguments included, so a call with another location does not
  // count.
  static bool Called(const std::string& call) {
    const auto& calls = SdkSimulator::Get().Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

TEST_F(ServicesTest, OfflineInterstitialCallsBackAtOnceWithFalseAndDoesNotPause) {
  NimWrapper& w = Services();
  Run(0.2f);
  SdkSimulator::Get().settings.connected = false;
  Run(0.04f);  // the connection check notices
  std::vector<bool> results;
  engine::Time::SetTimeScale(1);
  w.ShowInterOnLocation(InterLocations::PostLevel, [&](bool shown) { results.push_back(shown); }, 1.0f);
  // No frame has run since the request, so the callback must have come from inside the call.
  ASSERT_EQ(results, std::vector<bool>{false});
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  // Three seconds outlast the one second delay and the one second on screen, so a late show or a
  // second callback would be seen.
  Run(3);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_FALSE(Called("ShowInterstitial(Post-Level)"));
}

TEST_F(ServicesTest, ReadyInterstitialPausesShowsAfterTheDelayAndResumesAtTheSavedScale) {
  GameManager* manager = GameManager::Instance();
  ASSERT_NE(manager, nullptr);
  NimWrapper& w = Services();
  Run(0.2f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "---> Landing page interstitial ready"), 1);
  // Half speed rather than 1 lets the last check tell a restored scale from one simply set back to
  // normal.
  engine::Time::SetTimeScale(0.5f);
  std::vector<bool> results;
  w.ShowInterOnLocation(InterLocations::PostLevel, [&](bool shown) { results.push_back(shown); }, 1.0f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);  // paused from the request on
  // The scale is 0 here, yet the call appears between 0.9 s and 1.1 s, so the delay has to be
  // counted in unscaled time.
  Run(0.9f);
  EXPECT_FALSE(Called("ShowInterstitial(Post-Level)"));
  Run(0.2f);
  EXPECT_TRUE(Called("ShowInterstitial(Post-Level)"));
  // This makes 1.9 s since the request. Shown at about 1.0 s, the interstitial closes at about 2.0
  // s and the callback is due near 2.1 s, which the next 0.3 s passes.
  Run(0.8f);  // the interstitial stays open one second
  EXPECT_TRUE(results.empty());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
  Run(0.3f);  // 0.1 s after it closed
  ASSERT_EQ(results, std::vector<bool>{true});
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
}

TEST_F(ServicesTest, InterstitialLocationsAreTheSdkNames) {
  EXPECT_EQ(NimWrapper::GetInterStringLocation(InterLocations::PostLevel), "Post-Level");
  EXPECT_EQ(NimWrapper::GetInterStringLocation(InterLocations::Fail), "Fail");
  // A value outside the known locations gets a fallback name rather than an empty one.
  EXPECT_EQ(NimWrapper::GetInterStringLocation(static_cast<InterLocations>(7)), "NoLocation");
}

TEST_F(ServicesTest, BannerStripIsTwentyTallerThanTheBannerAndCentredOnIt) {
  NimWrapper& w = Services();
  struct Case {
    int height;
    float stripHeight, stripY;
  };
  // The strip is height + 20 with its centre at height / 2, so 50 gives 70 and 25. A height of 0
  // is a case apart: the strip is 0, not 20.
  for (const Case& c : {Case{150, 170, 75}, Case{0, 0, 0}, Case{50, 70, 25}}) {
    w.ShowBannersBackground(c.height);
    EXPECT_FLOAT_EQ(w.bannerStripHeight, c.stripHeight) << c.height;
    EXPECT_FLOAT_EQ(w.bannerStripY, c.stripY) << c.height;
  }
}

TEST_F(ServicesTest, StartUpShowsTheBannerOnceTheRemoteValuesArrive) {
  NimWrapper& w = Services();
  EXPECT_FALSE(w.isBannerShown);
  Run(0.2f);
  EXPECT_TRUE(w.nimpCoreReady);
  EXPECT_TRUE(w.mIsRemoteConfigReady);
  EXPECT_TRUE(w.isBannerShown);
  // The simulated banner is 150 high, and the strip adds its 20.
  EXPECT_FLOAT_EQ(w.bannerStripHeight, 170);
  EXPECT_FALSE(w.ToggleAds());  // ads off takes the banner down
  EXPECT_FALSE(w.isBannerShown);
  EXPECT_FLOAT_EQ(w.bannerStripHeight, 0);
}

TEST_F(ServicesTest, StartUpGivesUpWaitingForTheRemoteValuesAfterTenSeconds) {
  SimulatedSdkValues v = Values();
  v.remoteFetchSeconds = 1000;
  // The slow fetch has to be in place before the wrapper is first asked for, because start-up
  // waits on it.
  SdkSimulator::Reset(v);
  NimWrapper& w = Services();
  Run(9.5f);
  EXPECT_FALSE(w.isBannerShown);
  // The total goes from 9.5 s to 10.5 s, on either side of the ten second limit. The banner then
  // comes without remote values.
  Run(1.0f);
  EXPECT_TRUE(w.isBannerShown);
  EXPECT_FALSE(w.mIsRemoteConfigReady);
}

TEST_F(ServicesTest, RatingPromptComesOncePerSatisfactionLevel) {
  NimWrapper& w = Services();
  int callbacks = 0;
  auto cb = [&] { ++callbacks; };
  w.ShowRateUs(5, cb, false);
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(Called("ShowRatingPopup()"));
  EXPECT_EQ(engine::KeyValueStore::Default().GetInt("rateUsShownLevel5", 0), 1);
  // The reset empties the recorded calls, so the next check sees the second request alone. The
  // shown mark lives in the key store and survives.
  SdkSimulator::Reset(Values());
  w.ShowRateUs(5, cb, false);
  EXPECT_EQ(callbacks, 2);
  EXPECT_FALSE(Called("ShowRatingPopup()"));
  w.ShowRateUs(6, cb, false);  // not a satisfaction point
  EXPECT_EQ(callbacks, 3);
  EXPECT_FALSE(Called("ShowRatingPopup()"));
}

TEST_F(ServicesTest, RatingPromptAfterAnInterstitialMovesToTheNextWonLevel) {
  NimWrapper& w = Services();
  int callbacks = 0;
  auto cb = [&] { ++callbacks; };
  // The last argument says an interstitial has just been shown. The prompt is held back, but the
  // callback still runs so the caller can go on.
  w.ShowRateUs(15, cb, true);
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(Called("ShowRatingPopup()"));
  w.ShowRateUs(16, cb, false);  // asks for level 15
  EXPECT_EQ(callbacks, 2);
  EXPECT_TRUE(Called("ShowRatingPopup()"));
  EXPECT_EQ(engine::KeyValueStore::Default().GetInt("rateUsShownLevel15", 0), 1);
  // The shift is cleared once used, otherwise later levels would also ask for the level before
  // them.
  EXPECT_EQ(w.rateUsService->delayedLevels, 0);
}

TEST_F(ServicesTest, NeverRateUsOnlyRunsTheCallback) {
  NimWrapper& w = Services();
  NimWRateUsService::SetNeverRateUs(true);
  int callbacks = 0;
  w.ShowRateUs(5, [&] { ++callbacks; }, false);
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(Called("ShowRatingPopup()"));
}

TEST_F(ServicesTest, RewardedVideoPaysOutOnceAndNotWhenNotReady) {
  NimWrapper& w = Services();
  Run(0.2f);
  std::vector<bool> results;
  w.ShowRewardedAds([&](bool ok) { results.push_back(ok); }, "skip");
  Run(0.6f);
  EXPECT_EQ(results, std::vector<bool>{true});
  // Changed only after the first video has paid out, so a count that stays at 1 covers both the
  // refusal and a repeated payout.
  SdkSimulator::Get().settings.rewardedReady = false;
  w.ShowRewardedAds([&](bool ok) { results.push_back(ok); }, "skip");
  Run(1);
  EXPECT_EQ(results.size(), 1u);  // not ready: the callback never runs
}

TEST_F(ServicesTest, EachSdkSessionCountsOnThisInstall) {
  NimWrapper& w = Services();
  // Added before any frame runs, so the tracker is there when the SDK's first session begins. The
  // count is still 0 until then.
  w.sceneObject().AddComponent<SessionCountTracker>();
  EXPECT_EQ(SessionCountTracker::SessionCount(), 0);
  Run(0.1f);
  EXPECT_EQ(SessionCountTracker::SessionCount(), 1);
  PublisherSdk::Get().NewSession();
  EXPECT_EQ(SessionCountTracker::SessionCount(), 2);
  EXPECT_EQ(engine::KeyValueStore::Default().GetInt("_sessionCount", 0), 2);  // a raw key, no prefix
}

TEST_F(ServicesTest, ConnectionChangesRaiseTheirEvents) {
  NimWrapper& w = Services();
  int connected = 0, disconnected = 0;
  // Subscribed before the first frame, because Connected is raised in it and would be missed
  // afterwards.
  w.networkCheck->Connected.Subscribe([&] { ++connected; });
  w.networkCheck->Disconnected.Subscribe([&] { ++disconnected; });
  Run(0.04f);
  EXPECT_EQ(connected, 1);  // online at start: Connected in the first frame
  // Takes the check offline while the simulated device itself stays connected.
  w.networkCheck->ForceOff = true;
  Run(0.04f);
  EXPECT_EQ(disconnected, 1);
  EXPECT_FALSE(w.IsConnected());
}

TEST_F(ServicesTest, PrivacyOptionOnlyForThePersonalisedConsentStates) {
  NimWrapper& w = Services();
  struct Case {
    ConsentState state;
    bool fails, expected;
  };
  // The last row repeats PA, which normally allows the option, with a failing query: failure must
  // hide it.
  for (const Case& c : {Case{ConsentState::NPA, false, true}, Case{ConsentState::PA, false, true},
                        Case{ConsentState::UA, false, false}, Case{ConsentState::NE, false, false},
                        Case{ConsentState::UNKNOWN, false, false}, Case{ConsentState::PA, true, false}}) {
    SdkSimulator::Get().settings.consent = c.state;
    SdkSimulator::Get().settings.consentQueryFails = c.fails;
    EXPECT_EQ(w.ShouldShowPrivacyPolicyOption(), c.expected) << int(c.state) << " " << c.fails;
  }
}

}  // namespace
