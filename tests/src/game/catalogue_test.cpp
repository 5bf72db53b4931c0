/*
 * Checks the level catalogue from a single level up to the funnel that lists the levels. The first
 * tests set fields directly on a Level or LevelAssets and query the result. The rest use a fixture
 * that writes JSON levels, funnels and the catalogue asset into a temporary folder, then lets
 * LevelAssets::Instance() load them through an AssetStore. The funnel comes from the static hook
 * selectedFunnelName, so a test sets the hook, or rewrites files, before its first call to
 * Instance().
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/platform/kv_store.h"
#include "src/game/game_types.h"
#include "src/game/level.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

using namespace trickshot;
namespace fs = std::filesystem;

namespace {

TEST(LevelTest, ShotListsFromGroupsOrDefaults) {
  engine::Engine engine;
  Level* level = engine::CreateObject("L")->AddComponent<Level>();
  // The groups win over amountOfBullets when there are any: in the third case 9 is ignored and 2 +
  // 1 gives three shots. Without groups the amount is filled with shells for a boss level and
  // bullets otherwise. A group with amount 0 adds nothing, so the last case starts with the
  // katana.
  struct Case {
    bool boss;
    int amount;
    std::vector<Level::LevelBulletType> groups;
    std::vector<BulletType> expected;
  } cases[] = {
      {false, 3, {}, {BulletType::Bullet, BulletType::Bullet, BulletType::Bullet}},
      {true, 3, {}, {BulletType::Shell, BulletType::Shell, BulletType::Shell}},
      {false, 9, {{BulletType::Bullet, 2}, {BulletType::Grenade, 1}}, {BulletType::Bullet, BulletType::Bullet, BulletType::Grenade}},
      {false, 1, {{BulletType::Shell, 0}, {BulletType::Katana, 1}}, {BulletType::Katana}},
  };
  for (const Case& c : cases) {
    level->isBossLevel = c.boss;
    level->amountOfBullets = c.amount;
    level->levelBulletTypes = c.groups;
    // Reloading the same object for each case also checks that no shots carry over from the case
    // before.
    level->Load();
    EXPECT_EQ(level->BulletTypes(), c.expected);
    EXPECT_EQ(level->TotalBulletCount(), int(c.expected.size()));
    EXPECT_EQ(level->CurrentAmountOfBullets(), int(c.expected.size()));
  }
  // A distance of 0 counts as unset: the getter answers 37 and also writes it back to the field.
  level->cameraDistance = 0;
  EXPECT_FLOAT_EQ(level->CameraDistance(), 37);
  EXPECT_FLOAT_EQ(level->cameraDistance, 37);
}

TEST(LevelTest, HasBulletTypeAnswersFromTheGroupsOfAnUnplayedTemplate) {
  engine::Engine engine;
  Level* level = engine::CreateObject("L")->AddComponent<Level>();
  level->levelBulletTypes = {{BulletType::Grenade, 1}};
  // Load has not run, so the expanded shot list is empty and the answer can only come from the
  // groups.
  EXPECT_TRUE(level->bulletTypes.empty());
  EXPECT_TRUE(level->HasBulletType(BulletType::Grenade));
  EXPECT_FALSE(level->HasBulletType(BulletType::Katana));
}

TEST(LevelAssetsTest, UnlockQueriesFollowTheUnlockLevels) {
  LevelAssets assets;
  assets.shotgunLevel = 6;
  // The search looks strictly past the given level: 3 finds 6, but 6 itself finds nothing and
  // yields INT_MAX.
  EXPECT_EQ(assets.GetWeaponUnlockLevel(3), 6);
  EXPECT_EQ(assets.GetWeaponUnlockLevel(6), INT_MAX);
  EXPECT_EQ(assets.GetNextUnlockBulletAtLevel(3), BulletType::Shell);
  // Bullet is the answer for "nothing more to unlock", just as INT_MAX is for the level number.
  EXPECT_EQ(assets.GetNextUnlockBulletAtLevel(6), BulletType::Bullet);
  EXPECT_EQ(assets.GetUnlockBulletAtLevel(6), BulletType::Shell);
  // Nothing is reached by level 5, which gives 0; an asset with no levels set gives -1 at the end
  // of this test.
  EXPECT_EQ(assets.GetPreviousWeaponUnlockLevel(5), 0);
  EXPECT_EQ(assets.GetPreviousWeaponUnlockLevel(8), 6);
  assets.grenadeLevel = 10;
  assets.katanaLevel = 10;
  EXPECT_EQ(assets.GetUnlockBulletAtLevel(10), BulletType::Katana);  // katana first in priority
  EXPECT_EQ(assets.GetNextUnlockBulletAtLevel(7), BulletType::Grenade);  // a tie: the earlier weapon
  EXPECT_EQ(assets.GetPreviousWeaponUnlockLevel(12), 10);
  LevelAssets unset;
  EXPECT_EQ(unset.GetPreviousWeaponUnlockLevel(3), -1);
}

// A catalogue of fixture levels in a temporary asset root.
class CatalogueTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("trickshot-catalogue-" + std::to_string(::getpid()));
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  static std::string LevelFile(const std::string& name, bool boss, const std::string& groups) {
    return R"({"objects":[{"name":")" + name + R"(","components":[{"type":"Level","isBossLevel":)" +
           (boss ? "true" : "false") + R"(,"amountOfBullets":2,"levelBulletTypes":)" + groups + "}]}]}";
  }
  // Clears leftovers of an aborted run, then writes the files before the store is pointed at them.
  // The game types are registered first because the JSON names them by their type strings.
  void SetUp() override {
    RegisterGameTypes();
    fs::remove_all(root);
    for (int i = 0; i < 10; ++i) {
      // L3 is the one boss level, L6 has two shells and L8 a grenade and a bullet with no amounts
      // given. The other levels have no groups and fall back to two default shots.
      std::string groups = i == 6 ? R"([{"bulletType":"Shell","amountOfBullets":2}])"
                           : i == 8 ? R"([{"bulletType":"Grenade"},{"bulletType":"Bullet"}])"
                                    : "[]";
      Write(root / "Levels" / ("L" + std::to_string(i) + ".json"), LevelFile("L" + std::to_string(i), i == 3, groups));
    }
    std::string list;
    for (int i = 0; i < 10; ++i) list += std::string(i ? "," : "") + "\"Levels/L" + std::to_string(i) + "\"";
    // Both funnels list the same ten levels and differ only in their flags, so a test switches
    // rules by switching the funnel name.
    Write(root / "Funnels" / "C.json", R"({"type":"LevelFunnelDataAsset","useNewWeapons":true,"levels":[)" + list + "]}");
    Write(root / "Funnels" / "B.json", R"({"type":"LevelFunnelDataAsset","isBossLevels":true,"levels":[)" + list + "]}");
    Write(root / "LevelAssets.json",
          R"({"type":"LevelAssets","funnelData":[{"funnelName":"C","funnel":"Funnels/C"},{"funnelName":"B","funnel":"Funnels/B"}]})");
    store = std::make_unique<engine::AssetStore>();
    store->AddRoot(root);
    engine::KeyValueStore::OpenDefault(root / "data");
  }
  // The hook is static and outlives the fixture, so it is set back to "C" for the next test. The
  // catalogue is released before the store it was loaded from, and the folder goes last, after the
  // progress store has been closed.
  void TearDown() override {
    LevelAssets::Release();
    LevelAssets::selectedFunnelName = [] { return std::string("C"); };
    store.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root);
  }
};

TEST_F(CatalogueTest, TheActiveFunnelAnswersEveryQuery) {
  // The progress is stored before the first Instance() call, because building the catalogue
  // derives the weapon unlocks from it. Grenade is wrongly marked as unlocked here so that the
  // rewrite shows: level 7 has not reached 8.
  PlayerData::SetUnlockedLevelIdx(7);
  PlayerData::UnlockedWeapon("Grenade", true);
  ASSERT_NE(LevelAssets::Instance(), nullptr);
  EXPECT_TRUE(store->report().empty()) << store->report().issues().front().reason;
  EXPECT_EQ(LevelAssets::GetAmountOfLevels(), 10);
  EXPECT_EQ(LevelAssets::GetLevel(2)->sceneObject().name(), "L2");
  EXPECT_EQ(LevelAssets::GetLevel("L8")->TotalBulletCount(), 2);  // counted when the funnel was built
  EXPECT_TRUE(LevelAssets::UseNewWeapons());
  LevelAssets* assets = LevelAssets::Instance();
  // L6 has shells too, but the earliest level with a weapon sets its unlock level.
  EXPECT_EQ(assets->shotgunLevel, 3);  // L3 is a boss level: its default shots are shells
  EXPECT_EQ(assets->grenadeLevel, 8);
  EXPECT_EQ(assets->katanaLevel, -1);
  EXPECT_EQ(assets->weaponUnlockLevels, (std::vector<int>{3, 8, -1, -1}));
  EXPECT_TRUE(PlayerData::IsWeaponUnlocked("Shell"));     // reached level 7 >= 3
  EXPECT_FALSE(PlayerData::IsWeaponUnlocked("Grenade"));  // rewritten from the progress
  EXPECT_EQ(PlayerData::amountOfLevels(), 10);
  engine::LogCapture capture;
  // The indices run from 0 to 9, so 10 is the first one outside.
  EXPECT_EQ(LevelAssets::GetLevel(10), nullptr);
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "outside"), 1);
}

TEST_F(CatalogueTest, AnUnknownFunnelReadsAsEmpty) {
  LevelAssets::selectedFunnelName = [] { return std::string("Z"); };
  // No funnel is named "Z", yet the catalogue itself still loads; only the funnel queries fall
  // back to zero, false or null.
  ASSERT_NE(LevelAssets::Instance(), nullptr);
  EXPECT_EQ(LevelAssets::GetAmountOfLevels(), 0);
  EXPECT_FALSE(LevelAssets::IsBossLevels());
  EXPECT_FALSE(LevelAssets::HasSoundAndMusic());
  EXPECT_EQ(LevelAssets::GetLevel(0), nullptr);
}

TEST_F(CatalogueTest, TheBossRuleIsCheckedPerLevel) {
  LevelAssets::selectedFunnelName = [] { return std::string("B"); };
  ASSERT_NE(LevelAssets::Instance(), nullptr);
  EXPECT_TRUE(LevelAssets::IsBossLevels());
  // Capturing starts after the load, so only the messages of the explicit ValidateLevels call are
  // counted.
  engine::LogCapture capture;
  LevelAssets::GetFunnel()->ValidateLevels();
  // The messages number levels from 1, so index 3 is level 4. The check wants bosses at numbers 5
  // and 10, while the only boss in the fixture sits at 4.
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "关卡4: L3Should be regular level"), 1);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "关卡5: L4Should be boss level"), 1);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "关卡10: L9Should be boss level"), 1);
}

TEST_F(CatalogueTest, BadLevelFilesAreReportedAndTheCatalogueGoesOn) {
  // Two kinds of damage: Broken is cut off and cannot be parsed, while Mistyped is valid JSON with
  // a wrong value type and an unknown component, and so still yields a level.
  Write(root / "Levels" / "Broken.json", R"({"objects":[{"name":"Broken","components":[{"type":"Level",)");
  Write(root / "Levels" / "Mistyped.json",
        R"({"objects":[{"name":"Mistyped","components":[{"type":"Level","amountOfBullets":"three"},{"type":"NoSuchProp"}]}]})");
  // Replaces the funnel written by SetUp. This has to happen before Instance() is first called
  // below.
  Write(root / "Funnels" / "C.json",
        R"({"type":"LevelFunnelDataAsset","levels":["Levels/L0","Levels/Missing","Levels/Broken","Levels/Mistyped","Levels/L1"]})");
  engine::LogCapture capture;
  ASSERT_NE(LevelAssets::Instance(), nullptr);
  // Every entry keeps its place, so the levels after a broken one keep their index (and stars).
  std::vector<std::string> names;
  // A failed level is a null entry in the list, so callers that walk it must check each pointer.
  for (Level* level : LevelAssets::GetAllLevels()) names.push_back(level ? level->sceneObject().name() : "-");
  EXPECT_EQ(names, (std::vector<std::string>{"L0", "-", "-", "Mistyped", "L1"}));
  EXPECT_EQ(LevelAssets::GetAmountOfLevels(), 5);
  EXPECT_EQ(LevelAssets::GetLevel(4)->sceneObject().name(), "L1");
  EXPECT_EQ(LevelAssets::GetLevel(1), nullptr);
  // The same entry is logged twice with different numbering: this error counts from 0, the warning
  // below from 1.
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "Level 1 of funnel Funnels/C (Levels/Missing) did not load"), 1);
  // The file name is kept even for an entry whose level is null.
  EXPECT_EQ(LevelAssets::GetLevelFile(2), "Levels/Broken");
  EXPECT_EQ(LevelAssets::GetLevelFile(4), "Levels/L1");
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "level 2 (Levels/Missing) did not load; it cannot be played"), 1);
  EXPECT_EQ(LevelAssets::GetLevel("Mistyped")->amountOfBullets, 0);  // the bad value keeps its default
  const engine::DataReport& report = store->report();
  EXPECT_GE(report.Count("Levels/Missing"), 1);
  EXPECT_GE(report.Count("Levels/Broken"), 1);
  EXPECT_GE(report.Count("amountOfBullets"), 1);
  EXPECT_GE(report.Count("NoSuchProp"), 1);
}

}  // namespace
