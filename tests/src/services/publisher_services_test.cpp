// The publisher services in a booted game: the boot scene and its time-out, the mission events of
// a level won, lost, quit and restarted (and their log file), the no-internet popup and the back
// key, the native campaign, the boss funnel played through a forced A/B group, and every advert
// route by scripted taps on the SDK simulator's placeholder screens.
#include "engine/platform/paths.h"
#include "engine/ui/selectable.h"
#include "src/services/ab_test_service.h"
#include "src/services/loader.h"
#include "src/services/mission_events.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/native_campaign_controller.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_no_internet_hud.h"
#include "tests/src/ui/screens_fixture.h"

#include <nlohmann/json.hpp>

namespace trickshot::ui_tests {
namespace {

// Adds to the screens fixture what these tests need to read the SDK simulator: the calls and
// events it recorded and the advert screens it built. The tests act through taps, keys or
// simulator settings, run some frames, then compare those records with the state of the game.
class PublisherServicesTest : public ScreensTest {
 protected:
  // MissionEvents points the data directory into its own folder. The setting outlives the test
  // object, so it is put back before the base class tears down.
  void TearDown() override {
    engine::DataPaths::SetDataDirectory({});
    ScreensTest::TearDown();
  }
  static SdkSimulator& Sdk() { return SdkSimulator::Get(); }
  // The events that reached the SDK's events back end, by name, in order.
  static std::vector<std::string> Events() {
    std::vector<std::string> names;
    // Each mission event is sent to two back ends; keeping one of them lists it once.
    for (const auto& e : Sdk().Events())
      if (e.target == AnalyticsTarget::Events) names.push_back(e.name);
    return names;
  }
  // Matches the whole recorded text, arguments included, so "ShowRewarded(skip)" does not match a
  // call made with another placement.
  static bool Called(const std::string& call) {
    const auto& calls = Sdk().Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // An object of the SDK simulator's placeholder screens ("Interstitial/CloseButton").
  engine::SceneObject* Advert(const std::string& path) {
    return engine.scene().Find("SdkSimulatorView/" + path);
  }
  bool AdvertShown(const std::string& path) {
    // An object that does not exist counts as not shown, so a negative check also holds when the
    // simulator has built no advert screen at all.
    engine::SceneObject* o = Advert(path);
    return o && o->activeInHierarchy();
  }
  // Adverts on, closed only by taps, with short delays.
  static void AdvertsByTaps() {
    // With auto-close left on, an advert could end before the test taps it. The one-second delays
    // match the Run(1.0f) the tests use to wait them out.
    Sdk().settings.autoCloseAdverts = false;
    Sdk().settings.interstitialReady = true;
    Sdk().settings.interstitialSeconds = 1.0f;
    Sdk().settings.rewardedSeconds = 1.0f;
  }
  // The boot scene, then the main scene with the game, as the app starts.
  void StartAtTheBootScene() {
    engine.RegisterScene(std::string(Loader::kBootScene), BuildBootScene);
    // The manager is created by the main scene's builder, so `manager` is not set from here until
    // the boot scene has handed over. Tests that use it run until the main scene first.
    engine.RegisterScene(std::string(Loader::kMainScene), [this](engine::Scene&) { manager = GameManager::Instance(); });
    ASSERT_TRUE(engine.LoadSceneNow(Loader::kBootScene));
  }
  std::string SceneName() { return engine.scene().name(); }
  // Runs until the main scene is up (at most `seconds`); the real seconds it took.
  float RunUntilMainScene(float seconds) {
    int frames = 0;
    // At 50 frames a second, a limit of 12 gives at most 600 frames. Reaching the limit returns a
    // time as well, so a caller has to check the scene name or the manager to know that the scene
    // loaded.
    while (SceneName() != Loader::kMainScene && frames < int(seconds * 50)) {
      engine.RunFrame(0.02f);
      ++frames;
    }
    return frames * 0.02f;
  }
};

// ---------------------------------------------------------------- boot

struct BootCase {
  const char* name;
  float coreReadySeconds;  // negative: never
  // Inclusive bounds in seconds, counted from the start of the boot scene.
  float earliest, latest;  // when the main scene may come
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

class BootScene : public PublisherServicesTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootScene, ShowsTheSplashAndLoadsTheMainSceneWhenTheSdkIsReadyOrAfterTheTimeOut) {
  const BootCase& c = GetParam();
  WriteCatalogue();
  StartSystems();
  SimulatedSdkValues v;
  // Set before the boot scene starts, so the delay is in force when the services first ask for the
  // SDK.
  v.coreReadySeconds = c.coreReadySeconds;
  SdkSimulator::Reset(v);
  StartAtTheBootScene();
  // Shorter than the 0.2 s of the Ready case, so the boot scene must still be up in both cases.
  Run(0.1f);
  EXPECT_EQ(SceneName(), Loader::kBootScene);
  engine::SceneObject* splash = engine.scene().Find("Splash");
  ASSERT_NE(splash, nullptr) << "the splash covers the start-up";
  EXPECT_TRUE(splash->activeInHierarchy());
  // Adds the 0.1 s already run. The 12 s limit lies beyond the latest allowed 10.5 s, so a late
  // time-out is measured and fails on its bound.
  const float took = 0.1f + RunUntilMainScene(12);
  EXPECT_EQ(SceneName(), Loader::kMainScene);
  EXPECT_GE(took, c.earliest);
  EXPECT_LE(took, c.latest);
  // Existing() does not create a manager, so this shows that the main scene's builder made one.
  ASSERT_NE(GameManager::Existing(), nullptr);
  Run(0.5f);
  EXPECT_EQ(Panel(), "Main");
  EXPECT_EQ(engine.scene().Find("Splash"), nullptr) << "gone once the remote values are in (or timed out)";
}

// Ready has to load between 0.2 and 1 second. NeverReady has to hold the boot scene for the full
// 10 seconds and then go on without the SDK, within half a second.
INSTANTIATE_TEST_SUITE_P(Sdk, BootScene,
                         ::testing::Values(BootCase{"Ready", 0.2f, 0.2f, 1.0f}, BootCase{"NeverReady", -1, 10.0f, 10.5f}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- mission events

struct MissionCase {
  const char* route;
  // The names expected at the events back end, in the order sent.
  std::vector<std::string> events;
};

void PrintTo(const MissionCase& c, std::ostream* os) { *os << c.route; }

class MissionEvents : public PublisherServicesTest, public ::testing::WithParamInterface<MissionCase> {
 protected:
  // Plays the route from the main menu of a fresh install.
  void Play(const std::string& route) {
    manager->StartLevelMenu();
    Run(0.3f);
    // Kill() wins the level and Kill(true) loses it. The waits let the end of the level play out,
    // since its event is checked right after Play() returns. Any other route name just starts the
    // level.
    if (route == "won") {
      Kill();
      Run(3.5f);
    } else if (route == "lost") {
      Kill(true);
      Run(1.5f);
    } else if (route == "quit") {
      Tap("Ingame/Window/PauseButton");
      Tap("Pause/Window/MenuButton");
    } else if (route == "restartedInPlay") {
      Tap("Ingame/Window/RestartButton");
    }
  }
};

TEST_P(MissionEvents, EachIsSentOnceAtItsMomentToBothBackEndsWithItsFieldsAndLogged) {
  const MissionCase& c = GetParam();
  Boot(0);
  // Both the directory and the log name are set before the level starts, so the first
  // missionStarted is already written to the file.
  engine::DataPaths::SetDataDirectory(root / "data");
  Sdk().settings.eventLog = "events.jsonl";
  Play(c.route);
  EXPECT_EQ(Events(), c.events);
  // Both back ends, in order, with the mission's fields: the first level of a fresh install.
  const auto& sent = Sdk().Events();
  // Every event appears twice in a row, first for the events back end and then for metrics. The
  // three events of restartedInPlay make six entries, with pairs starting at 0, 2 and 4.
  ASSERT_EQ(sent.size(), 2 * c.events.size());
  for (size_t i = 0; i < sent.size(); i += 2) {
    const auto& events = sent[i];
    const auto& metrics = sent[i + 1];
    EXPECT_EQ(events.target, AnalyticsTarget::Events);
    EXPECT_EQ(metrics.target, AnalyticsTarget::Metrics);
    EXPECT_EQ(metrics.name, events.name);
    // The two back ends take the mission id in different types: text for events, a number for
    // metrics.
    EXPECT_EQ(events.parameters["missionID"], "1");
    EXPECT_EQ(metrics.parameters["missionID"], 1);
    for (const auto* p : {&events.parameters, &metrics.parameters}) {
      EXPECT_EQ((*p)["missionName"], "1");
      EXPECT_EQ((*p)["isTutorial"], false);
      EXPECT_EQ((*p)["missionType"], "levels");
      // The first start is new; the start after an in-game restart is a retry.
      EXPECT_EQ((*p)["missionStartedType"], i == 4 ? "retry" : "new") << i;
    }
  }
  // The append-only log in the data directory: one JSON object a line, every event.
  std::ifstream log(root / "data" / "events.jsonl");
  std::vector<std::string> logged;
  for (std::string line; std::getline(log, line);) {
    // Parsing with exceptions off gives a discarded value for a broken line, so the assertion
    // below fails and prints that line.
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(entry.is_object()) << line;
    // The file holds both back ends' entries, so one is picked to compare with the expected names.
    // If the file is missing, the list stays empty and the last check fails.
    if (entry["target"] == "events") logged.push_back(entry["event"]);
    EXPECT_EQ(entry["parameters"]["missionName"], "1");
  }
  EXPECT_EQ(logged, c.events);
}

// Restarting in play counts as a failure followed by a new start, while leaving through the pause
// menu counts as abandoned.
INSTANTIATE_TEST_SUITE_P(
    Routes, MissionEvents,
    ::testing::Values(MissionCase{"won", {"missionStarted", "missionCompleted"}},
                      MissionCase{"lost", {"missionStarted", "missionFailed"}},
                      MissionCase{"quit", {"missionStarted", "missionAbandoned"}},
                      MissionCase{"restartedInPlay", {"missionStarted", "missionFailed", "missionStarted"}}),
    [](const auto& param) { return std::string(param.param.route); });

// ---------------------------------------------------------------- connectivity

TEST_F(PublisherServicesTest, LosingTheConnectionShowsThePopupRestoringItHidesItAndTheBackKeyWorksAfter) {
  Boot(0);
  Sdk().SetConnected(false);
  // The popup follows the connection on a later frame, hence the five frames after each change.
  Run(0.1f);
  EXPECT_TRUE(NoInternetHUD::IsShown());
  EXPECT_TRUE(NetworkCheck::isNetworkPopupActive);
  Back();  // the popup has the key: the main menu does not ask to quit
  EXPECT_FALSE(NoInternetHUD::IsShown());
  EXPECT_FALSE(NetworkCheck::isNetworkPopupActive);
  EXPECT_EQ(Popup(), "");
  // The popup was dismissed while still offline, so the connection has to return before the next
  // loss counts as a change.
  Sdk().SetConnected(true);
  Run(0.1f);
  Sdk().SetConnected(false);
  Run(0.1f);
  ASSERT_TRUE(NoInternetHUD::IsShown()) << "a second drop shows it again";
  Sdk().SetConnected(true);
  Run(0.1f);
  EXPECT_FALSE(NoInternetHUD::IsShown()) << "the connection came back";
  EXPECT_FALSE(NetworkCheck::isNetworkPopupActive);
  // The same key that the popup took above now reaches the main menu and opens its exit question.
  Back();
  EXPECT_EQ(Popup(), "Exit") << "the back key works again";
}

TEST_F(PublisherServicesTest, TheNoInternetPopupClosesWithItsButton) {
  Boot(0);
  Sdk().SetConnected(false);
  Run(0.1f);
  TapObject(engine.scene().Find("NoInternetHUD/Window/OkButton"), "OkButton");
  // The connection is still down, so it was the button that closed the popup.
  EXPECT_FALSE(NoInternetHUD::IsShown());
  EXPECT_FALSE(NetworkCheck::isNetworkPopupActive);
}

// ---------------------------------------------------------------- native campaign

TEST_F(PublisherServicesTest, TheNativeCampaignShowsOnTheMenuAndFollowsTheAdvertsSwitchAndTheConnection) {
  Boot(0);
  Run(1.0f);  // the SDK is up (with its A/B group), then half a second
  engine::SceneObject* frame = Find("Main/NativeCampaign/Background");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->activeInHierarchy());
  EXPECT_TRUE(Called("ShowNativeCampaign(nativeCampaign)"));
  NimWrapper* w = NimWrapper::Existing();
  // ToggleAds() returns the new state: false once adverts are off, true once they are back on.
  EXPECT_FALSE(w->ToggleAds());
  EXPECT_FALSE(frame->activeSelf()) << "adverts off hide the frame";
  EXPECT_TRUE(w->ToggleAds());
  Run(0.3f);
  EXPECT_FALSE(frame->activeSelf()) << "shown again only after half a second";
  // 0.3 s falls short of the half second and 0.3 + 0.4 = 0.7 s passes it, so the two checks
  // bracket the delay.
  Run(0.4f);
  EXPECT_TRUE(frame->activeSelf());
  Sdk().SetConnected(false);
  Run(0.1f);
  EXPECT_FALSE(frame->activeSelf()) << "the SDK took the campaign down";
}

// ---------------------------------------------------------------- the boss funnel by A/B group

TEST_F(PublisherServicesTest, ForcingGroupBPlaysTheBossFunnelWithTheFadeBeforeEveryFifthLevel) {
  // Funnel B: ten levels, bosses at the fifth and tenth.
  std::string list;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "SB" + std::to_string(i);
    // The last argument marks a boss: i % 5 == 4 holds for indices 4 and 9, the fifth and tenth
    // levels.
    Write(root / "Levels" / (name + ".json"), LevelFile(name, 2, "Grenade", 0, 1, i % 5 == 4));
    list += std::string(i ? "," : "") + "\"Levels/" + name + "\"";
  }
  Write(root / "Funnels" / "B.json", R"({"type":"LevelFunnelDataAsset","isBossLevels":true,"levels":[)" + list + "]}");
  WriteCatalogue(R"(,{"funnelName":"B","funnel":"Funnels/B"})");
  StartSystems();
  // Has to be set before the boot scene brings up the services, or they would ask for a decision,
  // which is checked below.
  AbTestService::forcedGroup = ABTestGroup::GroupB;
  StartAtTheBootScene();
  RunUntilMainScene(2);
  // `manager` is set by the main scene's builder, so this also catches a boot that did not finish
  // within the two seconds.
  ASSERT_NE(manager, nullptr);
  Run(0.5f);
  EXPECT_EQ(NimWrapper::Existing()->GetActiveTestGroup(), ABTestGroup::GroupB);
  EXPECT_EQ(LevelAssets::FunnelToUse(), "B");
  ASSERT_TRUE(LevelAssets::IsBossLevels());
  EXPECT_FALSE(Called("RequestDecision(needGLD, {\"testName\":\"levelFunnel\"})")) << "a forced group asks nobody";
  EXPECT_TRUE(engine::KeyValueStore::Default().GetString("abtest_group").empty()) << "nor is it stored";
  manager->StartLevelMenu();
  Run(0.3f);
  // The HUD's five-step bar instead of the level's own stars.
  UI_Ingame* hud = CanvasController::GetPanel<UI_Ingame>();
  ASSERT_NE(hud, nullptr);
  EXPECT_TRUE(hud->progressBar->activeSelf());
  EXPECT_FALSE(hud->starsGO->activeSelf());
  engine::SceneObject* bossText = Find("FadeOut/BossText");
  ASSERT_NE(bossText, nullptr);
  std::vector<int> announcedBefore;  // the levels the fade announced a boss before
  // Winning levels 0 to 8 covers every passage between the ten levels; the last win leads to level
  // 9.
  for (int level = 0; level < 9; ++level) {
    // Three characters hold "SB" and a one-digit index, which is enough for indices 0 to 9 and
    // ignores whatever follows in the object's name.
    ASSERT_EQ(controller().GetLevel()->sceneObject().name().substr(0, 3), "SB" + std::to_string(level));
    Kill();
    // An ordinary level moves on by itself after the kill. A boss level stops at the victory popup
    // until Next is tapped.
    if (level % 5 == 4) {
      Run(3.5f);  // the boss level's slow-motion win and its victory popup
      ASSERT_EQ(Popup(), "Victory") << level;
      Tap("Victory/Window/NextButton", 0.1f);
    }
    bool boss = false;
    // The boss text is only visible during the fade, so it is looked for on every frame until the
    // level's name changes, for at most 60 frames or 1.2 s.
    for (int f = 0; f < 60 && controller().GetLevel()->sceneObject().name().substr(0, 3) == "SB" + std::to_string(level); ++f) {
      engine.RunFrame(0.02f);
      if (bossText->activeInHierarchy() && bossText->GetComponent<engine::Text>()->text == "BOSS FIGHT!") boss = true;
    }
    // Lets the fade finish before the next kill.
    Run(0.6f);
    // Records the level being entered: the fade after level 3 gives 4 and the one after level 8
    // gives 9, both counted from zero.
    if (boss) announcedBefore.push_back(level + 1);
  }
  EXPECT_EQ(announcedBefore, (std::vector<int>{4, 9}));
}

// ---------------------------------------------------------------- adverts by taps

TEST_F(PublisherServicesTest, TheInterstitialAfterALevelClosesWithItsButtonOnceItShows) {
  Boot(0);
  AdvertsByTaps();
  PlayAndWin();
  ASSERT_EQ(Popup(), "Victory");
  Tap("Victory/Window/NextButton", 0.3f);
  ASSERT_TRUE(AdvertShown("Interstitial"));
  EXPECT_TRUE(Called("ShowInterstitial(Post-Level)"));
  EXPECT_EQ(engine::Time::timeScale(), 0) << "the game waits under the advert";
  EXPECT_FALSE(AdvertShown("Interstitial/CloseButton")) << "no close button before its delay";
  EXPECT_TRUE(AdvertShown("Interstitial/Wait"));
  // The close button's delay passes while the time scale is 0, so it does not depend on game time.
  // With the 0.3 s after the tap, 1.3 s have gone by, past the one-second setting.
  Run(1.0f);
  ASSERT_TRUE(AdvertShown("Interstitial/CloseButton"));
  TapObject(Advert("Interstitial/CloseButton"), "the interstitial's close button");
  EXPECT_FALSE(AdvertShown("Interstitial"));
  EXPECT_TRUE(Called("InterstitialClosed()"));
  EXPECT_EQ(Panel(), "Ingame") << "the next level runs";
  // Counted from zero, so 1 is the second level.
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

struct RewardedCase {
  const char* name;
  bool watch;
  const char* button;
  // The record the simulator leaves on closing, which says whether the reward was earned or
  // cancelled.
  const char* call;
};

void PrintTo(const RewardedCase& c, std::ostream* os) { *os << c.name; }

class RewardedVideo : public PublisherServicesTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedVideo, PaysOutWhenWatchedToTheEndAndNotWhenGivenUp) {
  const RewardedCase& c = GetParam();
  Boot(0);
  AdvertsByTaps();
  Tap("Main/StartButton");  // the player's own start (the menu froze the level behind it)
  Tap("Ingame/SkipButton/Button", 0.1f);
  ASSERT_TRUE(AdvertShown("Rewarded"));
  // Cancel is there from the start, while the close button has to wait until the video has been
  // watched.
  EXPECT_TRUE(AdvertShown("Rewarded/CancelButton"));
  EXPECT_FALSE(AdvertShown("Rewarded/CloseButton"));
  if (c.watch) {
    // One more second on top of the 0.1 s after the tap takes the video past its one-second
    // length.
    Run(1.0f);
    EXPECT_TRUE(AdvertShown("Rewarded/Granted"));
  }
  TapObject(Advert(c.button), c.button, 0.2f);
  EXPECT_FALSE(AdvertShown("Rewarded"));
  EXPECT_TRUE(Called(c.call));
  Run(0.5f);
  if (c.watch) {
    EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1) << "the level was skipped";
    // A skip paid for with a video gives the skipped level all three stars; giving up leaves the
    // player on level 0, still playing.
    EXPECT_EQ(PlayerData::GetStarsInLevel(0), 3);
  } else {
    EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);
    EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
    EXPECT_EQ(engine::Time::timeScale(), 1) << "the game goes on";
    EXPECT_EQ(Panel(), "Ingame");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Taps, RewardedVideo,
    ::testing::Values(RewardedCase{"Watched", true, "Rewarded/CloseButton", "RewardedClosed(earned)"},
                      RewardedCase{"GivenUp", false, "Rewarded/CancelButton", "RewardedClosed(cancelled)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PublisherServicesTest, OfflineNoAdvertIsShownAndEveryRouteGoesOn) {
  Boot(0);
  AdvertsByTaps();
  manager->StartLevelMenu();
  Run(0.5f);
  // Seen while online first, so its absence further down can be put down to the lost connection.
  EXPECT_TRUE(Find("Ingame/SkipButton/Button")->activeInHierarchy());
  Sdk().SetConnected(false);
  Run(0.1f);
  ASSERT_TRUE(NoInternetHUD::IsShown());
  TapObject(engine.scene().Find("NoInternetHUD/Window/OkButton"), "OkButton");
  EXPECT_FALSE(Find("Ingame/SkipButton/Button")->activeInHierarchy()) << "no video offline";
  std::vector<bool> shown;
  // Asked for directly, because the skip button is hidden offline. The callback records either
  // result, so an empty list shows that it was not called with true or with false.
  NimWrapper::Existing()->ShowRewardedAds([&](bool ok) { shown.push_back(ok); }, "skip");
  Kill();
  Run(3.5f);
  ASSERT_EQ(Popup(), "Victory");
  // The same tap that opens the interstitial when online goes straight to the next level here.
  Tap("Victory/Window/NextButton", 0.3f);
  EXPECT_FALSE(AdvertShown("Interstitial"));
  EXPECT_FALSE(Called("ShowInterstitial(Post-Level)"));
  EXPECT_FALSE(Called("ShowRewarded(skip)"));
  EXPECT_TRUE(shown.empty()) << "a video that cannot be shown calls nothing back";
  EXPECT_EQ(Panel(), "Ingame");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1);
}

}  // namespace
}  // namespace trickshot::ui_tests
