/*
 * Checks how player progress is written to a key-value store on disk, read back, and corrected
 * when a stored value is bad. The typed accessors and the lower-level helpers share one default
 * store, so a test can write through one and read through the other, or straight from the store by
 * its full key. The store and several hooks are static, so the fixture opens a new store before a
 * test and drops it afterwards, and a test that changes levelState puts it back itself.
 */
#include "engine/core/log.h"
#include "engine/platform/kv_store.h"
#include "src/game/player_data.h"
#include "src/game/player_data_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace trickshot;

namespace {

// A fresh store in a temporary directory for each test.
class PlayerDataTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The process id and the test name keep tests running in parallel out of each other's
    // directories; remove_all clears what an earlier run with the same id may have left.
    dir = std::filesystem::temp_directory_path() /
          ("trickshot-progress-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::KeyValueStore::OpenDefault(dir);
  }
  void TearDown() override {
    // The default store is let go before its directory is deleted. The level count hook goes back
    // to 0 because one test sets it to 20.
    engine::KeyValueStore::ResetDefault();
    std::filesystem::remove_all(dir);
    PlayerData::amountOfLevels = [] { return 0; };
  }
};

TEST_F(PlayerDataTest, AFreshInstallReadsTheDefaults) {
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);
  EXPECT_EQ(PlayerData::GetStarsInLevel(0), 0);
  EXPECT_TRUE(PlayerData::SoundEnabled());
  EXPECT_TRUE(PlayerData::MusicEnabled());
  EXPECT_TRUE(PlayerData::VibrateEnabled());
  for (auto weapon : PlayerData::weaponNames) EXPECT_FALSE(PlayerData::IsWeaponUnlocked(weapon)) << weapon;
}

TEST_F(PlayerDataTest, KeysCarryThePrefixAndTheLiteralNames) {
  auto& store = engine::KeyValueStore::Default();
  PlayerData::SetStarsInLevel(12, 3);
  PlayerData::UnlockedWeapon("Shell");
  PlayerData::SetSelectedLevelIdx(4);
  PlayerData::SetCurrentTotalStars(7);
  EXPECT_EQ(store.GetInt("PlayerData:starsInLevel12", -1), 3);
  EXPECT_EQ(store.GetInt("PlayerData:ShellUnlocked", -1), 1);
  EXPECT_EQ(store.GetInt("PlayerData:selectedLevelIdx", -1), 4);
  EXPECT_EQ(store.GetInt("PlayerData:currentTotalStars", -1), 7);
}

// Flags are stored as integers and compared with 1, not tested for nonzero, so 2 and -1 read as
// false.
TEST_F(PlayerDataTest, OnlyTheStoredOneReadsAsTrue) {
  auto& store = engine::KeyValueStore::Default();
  const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (auto [stored, expected] : cases) {
    store.SetInt("PlayerData:soundEnabled", stored);
    EXPECT_EQ(PlayerData::SoundEnabled(), expected) << stored;
  }
}

TEST_F(PlayerDataTest, SettersRaiseOnValueChangedWhereTheGameListens) {
  int raised = 0;
  auto id = PlayerData::OnValueChanged.Subscribe([&] { ++raised; });
  PlayerData::SetMusicEnabled(false);
  PlayerData::SetStarsInLevel(1, 2);
  PlayerData::SetLevelState(PlayerData::LevelStateEnum::Won);
  EXPECT_EQ(raised, 3);
  PlayerData::SetCurrentTotalStars(3);
  PlayerData::UnlockedWeapon("Bullet");
  PlayerData::SetHighestLevelPlayed(4);
  EXPECT_EQ(raised, 3);  // these do not notify
  // The handler holds the local counter by reference, so it must be removed before the counter
  // goes out of scope. levelState is static and would carry Won into the next test.
  PlayerData::OnValueChanged.Unsubscribe(id);
  PlayerData::levelState = PlayerData::LevelStateEnum::Playing;
}

// With 20 levels each loop adds 15 to the index: 19 in loop 1 gives 19 + 15 = 34 and 5 in loop 2
// gives 5 + 30 = 35, so the count runs on without a gap.
TEST_F(PlayerDataTest, LoopedLevelIndexCountsAcrossLoops) {
  PlayerData::amountOfLevels = [] { return 20; };
  struct Case {
    int selected, loops, expected;
  } cases[] = {{7, 0, 7}, {19, 0, 19}, {5, 1, 20}, {19, 1, 34}, {5, 2, 35}};
  for (const Case& c : cases) {
    PlayerData::SetSelectedLevelIdx(c.selected);
    PlayerData::SetLevelLoopsCount(c.loops);
    EXPECT_EQ(PlayerData::LoopedLevelIdx(), c.expected) << c.selected << "/" << c.loops;
  }
}

TEST_F(PlayerDataTest, HighestLevelPlayedNeverDecreases) {
  PlayerData::SetHighestLevelPlayed(9);
  PlayerData::SetHighestLevelPlayed(3);
  EXPECT_EQ(PlayerData::HighestLevelPlayed(), 9);
}

TEST_F(PlayerDataTest, AllWeaponsUnlockedOnlyWithAllFiveAndLogsEach) {
  engine::LogCapture capture;
  for (auto w : {"Bullet", "Shell", "Grenade", "RocketLauncher"}) PlayerData::UnlockedWeapon(w);
  EXPECT_FALSE(PlayerData::IsAllWeaponsUnlocked());
  EXPECT_EQ(capture.Count(engine::LogLevel::Detail, "Katana is Unlocked: False"), 1);
  PlayerData::UnlockedWeapon("Katana");
  EXPECT_TRUE(PlayerData::IsAllWeaponsUnlocked());
}

TEST_F(PlayerDataTest, ObjectsRoundTripAsJsonAndBadTextGivesTheDefault) {
  std::map<std::string, int> value{{"a", 1}, {"b", 2}};
  PlayerDataUtil::SetObject("record", value);
  // The extra parentheses keep the commas of the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((PlayerDataUtil::GetObject<std::map<std::string, int>>("record", {})), value);
  std::map<std::string, int> fallback{{"z", 9}};
  EXPECT_EQ(PlayerDataUtil::GetObject("missing", fallback), fallback);
  PlayerDataUtil::SetString("record", "{not json");
  engine::LogCapture capture;
  EXPECT_EQ(PlayerDataUtil::GetObject("record", fallback), fallback);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "PlayerData:record"), 1);
}

// Stored values no funnel of 15 levels can hold come back into range, saved together.
TEST_F(PlayerDataTest, StoredProgressOutsideTheFunnelIsBroughtIntoRange) {
  struct Case {
    const char* key;
    int stored;
    int expected;
  } cases[] = {
      {"selectedLevelIdx", 15, 14},  {"selectedLevelIdx", -1, 0},     {"selectedLevelIdx", INT_MAX, 14},
      {"UnlockedLevelIdx", 99, 14},  {"LevelLoopsCount", -3, 0},      {"highestLevelPlayed", INT_MIN, 0},
      {"starsInLevel2", 7, 3},       {"starsInLevel14", -2, 0},       {"currentTotalStars", 100, 15},
      {"selectedLevelIdx", 14, 14},  {"LevelLoopsCount", 1000, 1000}, {"starsInLevel3", 2, 2},
  };
  // Rows share one store, and a corrected value stays corrected, so a call reports at most the one
  // value its own row has just spoiled.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    PlayerDataUtil::SetInt(c.key, c.stored);
    engine::LogCapture log;
    EXPECT_EQ(PlayerData::BringIntoRange(15), c.stored == c.expected ? 0 : 1);
    // The fallback of -100 is no row's expected value, so a missing key cannot pass as a corrected
    // one.
    EXPECT_EQ(PlayerDataUtil::GetInt(c.key, -100), c.expected);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "stored " + std::string(c.key)), c.stored == c.expected ? 0 : 1);
    // A second store on the same database file sees what was really written, not what the default
    // store may hold in memory.
    engine::KeyValueStore reopened(dir / "prefs.sqlite");
    EXPECT_EQ(reopened.GetInt(PlayerDataUtil::Key(c.key), -100), c.expected) << "the fix is saved";
  }
  PlayerDataUtil::SetInt("selectedLevelIdx", 40);
  EXPECT_EQ(PlayerData::BringIntoRange(0), 0) << "without levels nothing can be judged";
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 40);
}

TEST_F(PlayerDataTest, ProgressSurvivesReopeningTheStore) {
  PlayerData::SetSelectedLevelIdx(6);
  PlayerData::SetStarsInLevel(6, 2);
  engine::KeyValueStore::ResetDefault();
  engine::KeyValueStore::OpenDefault(dir);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 6);
  EXPECT_EQ(PlayerData::GetStarsInLevel(6), 2);
}

}  // namespace
