// The A/B test: the group asked for once, stored and reused on later starts, the decision point's
// answers mapped onto groups, a version change starting players over, a forced group, the
// handlers' funnel names and the catalogue's fallback for a funnel it does not ship.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/game_types.h"
#include "src/game/level_assets.h"
#include "src/services/ab_test_service.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace trickshot {
namespace {

namespace fs = std::filesystem;

// Each test gets its own key-value folder, named by process id, and that store stays open across
// every Start() the test makes. This is what makes a second Start() a later launch by the same
// player: the scene and the simulator are new, the stored group is not.
class AbTestTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("trickshot-abtest-" + std::to_string(::getpid()));
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;

  // The folder is wiped before the store opens on it, so a group left by an earlier run with the
  // same process id cannot be read back.
  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    fs::remove_all(root);
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(root);
  }
  // Scene objects go first, while the assets and the store still exist, and the store is let go
  // before its folder is deleted.
  void TearDown() override {
    fixtures::ClearScene(engine);
    fixtures::ReleaseGameData();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  // One start of the services with the simulator answering `group`, run for a second.
  NimWrapper& Start(const std::string& group) {
    // The old scene goes before the simulator is reset, so Instance() below starts the services
    // against the new answer.
    fixtures::ClearScene(engine);
    SimulatedSdkValues v;
    v.abGroup = group;
    SdkSimulator::Reset(v);
    NimWrapper* w = NimWrapper::Instance();
    // 50 frames of 0.02 s make the one second.
    for (int i = 0; i < 50; ++i) engine.RunFrame(0.02f);
    return *w;
  }
  // Counts by prefix, so the arguments do not matter. Reset() empties the recorded calls, so the
  // figure covers the latest Start() alone.
  static int Requests() {
    const auto& calls = SdkSimulator::Get().Calls();
    return int(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("RequestDecision("); }));
  }
  static std::string Stored() { return engine::KeyValueStore::Default().GetString("abtest_group"); }
};

TEST_F(AbTestTest, TheGroupIsAskedForOnceStoredAndReusedOnTheNextStart) {
  NimWrapper& first = Start("group_b");
  EXPECT_EQ(Requests(), 1);
  EXPECT_TRUE(first.isABTestReady);
  EXPECT_EQ(first.GetActiveTestGroup(), ABTestGroup::GroupB);
  EXPECT_EQ(first.GetSelectedFunnelName(), "B");
  EXPECT_EQ(LevelAssets::FunnelToUse(), "B");
  EXPECT_EQ(Stored(), "group_b");
  // The fallback of 0 differs from the expected 1, so a version that was not written fails here.
  EXPECT_EQ(engine::KeyValueStore::Default().GetInt("abtest_version", 0), 1);
  // The next start: the simulator would answer another group, but nobody asks it.
  NimWrapper& second = Start("group_c");
  EXPECT_EQ(Requests(), 0);
  EXPECT_EQ(second.GetActiveTestGroup(), ABTestGroup::GroupB);
  EXPECT_EQ(Stored(), "group_b");
}

TEST_F(AbTestTest, TheAnswerNamesTheGroupAndOnlyAKnownGroupIsKept) {
  struct Case {
    const char* name;
    SdkParameters response;
    ABTestGroup announced;
    std::string stored;
    int warnings;
  };
  // A missing gldVersion or a missing parameters object logs the warning; an empty, unknown or
  // non-string value falls to Control silently. None of these fallbacks is stored, so Control is
  // announced but not remembered.
  const Case cases[] = {
      {"a known group", {{"parameters", {{"gldVersion", "group_d"}}}}, ABTestGroup::GroupD, "group_d", 0},
      {"an empty name", {{"parameters", {{"gldVersion", ""}}}}, ABTestGroup::Control, "", 0},
      {"an unknown name", {{"parameters", {{"gldVersion", "group_z"}}}}, ABTestGroup::Control, "", 0},
      {"a number", {{"parameters", {{"gldVersion", 3}}}}, ABTestGroup::Control, "", 0},
      {"no group", {{"parameters", SdkParameters::object()}}, ABTestGroup::Control, "", 1},
      {"no parameters", SdkParameters::object(), ABTestGroup::Control, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the group_d kept by the first row would still be stored when the later rows
    // expect nothing.
    engine::KeyValueStore::Default().DeleteAll();
    AbTestService* service = AbTestService::Instance();
    ASSERT_NE(service, nullptr);
    std::vector<ABTestGroup> announced;
    // The lambda writes to this iteration's vector, so it has to be unsubscribed before the vector
    // goes out of scope.
    const auto id = service->abTest->OnABTestReady.Subscribe([&](ABTestGroup g) { announced.push_back(g); });
    engine::LogCapture log;
    // Handing the answer straight to the handler lets the table use malformed responses.
    service->OnEngagementRequestComplete("needGLD", c.response);
    service->abTest->OnABTestReady.Unsubscribe(id);
    // Comparing the whole list also checks that the group is announced exactly once.
    EXPECT_EQ(announced, std::vector<ABTestGroup>{c.announced});
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Error parsing response from OnEngagementRequestComplete"), c.warnings);
  }
}

TEST_F(AbTestTest, NoConnectionOrNoAnswerPlaysTheControlGroupAndAsksAgainNextTime) {
  struct Case {
    const char* name;
    bool connected;
    SimulatedDecision decision;
  };
  for (const Case& c : {Case{"offline", false, SimulatedDecision::Group}, Case{"silent", true, SimulatedDecision::Silent}}) {
    SCOPED_TRACE(c.name);
    fixtures::ClearScene(engine);
    engine::KeyValueStore::Default().DeleteAll();
    SimulatedSdkValues v;
    v.connected = c.connected;
    v.decision = c.decision;
    SdkSimulator::Reset(v);
    NimWrapper* w = NimWrapper::Instance();
    // 550 frames, or 11 seconds, so the silent case is checked long after the one second in which
    // an answered request completes.
    for (int i = 0; i < 50 * 11; ++i) engine.RunFrame(0.02f);
    EXPECT_EQ(w->GetActiveTestGroup(), ABTestGroup::Control);
    EXPECT_EQ(LevelAssets::FunnelToUse(), "C") << "the control group's funnel is not shipped: the default one plays";
    // Either value leaves no real group to reuse.
    EXPECT_TRUE(Stored().empty() || Stored() == "default") << Stored();
  }
}

TEST_F(AbTestTest, AChangedTestVersionStartsThePlayerOver) {
  // Seeded before Start(), because the stored group and version have to be there when the services
  // come up. Version 0 is not the current 1, so group_b is dropped and the simulator's group_c
  // replaces it.
  engine::KeyValueStore::Default().SetString("abtest_group", "group_b");
  engine::KeyValueStore::Default().SetInt("abtest_version", 0);
  NimWrapper& w = Start("group_c");
  EXPECT_EQ(Requests(), 1);
  EXPECT_EQ(w.GetActiveTestGroup(), ABTestGroup::GroupC);
  EXPECT_EQ(Stored(), "group_c");
  EXPECT_EQ(engine::KeyValueStore::Default().GetInt("abtest_version", 0), 1);
}

TEST_F(AbTestTest, AForcedGroupIsPlayedWithoutAskingAndNotStored) {
  // Set before Start() for the same reason. The simulator offers group_c, so GroupB can come from
  // nowhere but the forced value.
  AbTestService::forcedGroup = ABTestGroup::GroupB;
  NimWrapper& w = Start("group_c");
  EXPECT_EQ(Requests(), 0);
  EXPECT_EQ(w.GetActiveTestGroup(), ABTestGroup::GroupB);
  EXPECT_TRUE(Stored().empty());
  // Forcing again while running (the debug menu) switches at once.
  AbTestService::ForceGroup(ABTestGroup::GroupC);
  // No frame runs between forcing and checking, so the switch has to happen inside the call.
  EXPECT_EQ(w.GetActiveTestGroup(), ABTestGroup::GroupC);
  EXPECT_EQ(LevelAssets::FunnelToUse(), "C");
}

TEST_F(AbTestTest, HandlersNameTheFunnelOfEachGroupAndTheDebugSwitchWraps) {
  NimWrapper& w = Start("group_c");
  struct Case {
    ABTestGroup group;
    const char* funnel;
    const char* played;  // the shipped catalogue has funnels B and C only
  };
  // The selected name and the played funnel can differ: GroupD selects D, which the catalogue
  // lacks, so C plays. GroupAll has to stay the last row, since the debug switch below starts from
  // it.
  for (const Case& c : {Case{ABTestGroup::Control, "A", "C"}, Case{ABTestGroup::GroupA, "A", "C"},
                        Case{ABTestGroup::GroupB, "B", "B"}, Case{ABTestGroup::GroupC, "C", "C"},
                        Case{ABTestGroup::GroupD, "D", "C"}, Case{ABTestGroup::GroupAll, "A", "C"}}) {
    w.OnReceiveAbGroup(c.group);
    EXPECT_EQ(w.GetSelectedFunnelName(), c.funnel) << int(c.group);
    EXPECT_EQ(LevelAssets::FunnelToUse(), c.played) << int(c.group);
  }
  w.SwitchABTest_Debug();  // from GroupAll
  EXPECT_EQ(w.GetActiveTestGroup(), ABTestGroup::Control);
  // A bare letter in lower case, the full group name and the control name all parse; a letter past
  // D gives an empty optional.
  EXPECT_EQ(ParseABTestGroup("b"), ABTestGroup::GroupB);
  EXPECT_EQ(ParseABTestGroup("GroupD"), ABTestGroup::GroupD);
  EXPECT_EQ(ParseABTestGroup("control"), ABTestGroup::Control);
  EXPECT_FALSE(ParseABTestGroup("E").has_value());
}

}  // namespace
}  // namespace trickshot
