// The SQLite sync listener: a store's committed writes reach the callback before they return,
// reads do not, everything still reaches the file, and once removed the callback stays quiet.
#include "engine/platform/sqlite_sync_listener.h"

#include "engine/platform/kv_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

class SqliteSyncListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trickshot-sync-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(InstallSqliteSyncListener([this] { ++syncs_; }));
  }
  void TearDown() override {
    RemoveSqliteSyncListener();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  int syncs_ = 0;
};

TEST_F(SqliteSyncListenerTest, EveryCommittedWriteSyncsBeforeItReturnsAndReadsDoNot) {
  const fs::path file = dir_ / "prefs.sqlite";
  {
    KeyValueStore store(file);
    ASSERT_TRUE(store.IsPersistent());
    int before = syncs_;
    store.SetInt("PlayerData:selectedLevelIdx", 1);
    EXPECT_GT(syncs_, before) << "the write was committed without a sync";
    before = syncs_;
    store.SetString("name", "关卡2");
    EXPECT_GT(syncs_, before);
    before = syncs_;
    store.DeleteKey("name");
    EXPECT_GT(syncs_, before);

    before = syncs_;
    EXPECT_EQ(store.GetInt("PlayerData:selectedLevelIdx"), 1);
    EXPECT_FALSE(store.HasKey("name"));
    EXPECT_EQ(syncs_, before) << "reads come from memory and never sync";
  }
  // Every call went through to the file: a store opened afresh reads the same values.
  KeyValueStore again(file);
  EXPECT_EQ(again.GetInt("PlayerData:selectedLevelIdx"), 1);
  EXPECT_FALSE(again.HasKey("name"));
}

TEST_F(SqliteSyncListenerTest, AfterRemovalWritesStillWorkWithoutTheCallback) {
  RemoveSqliteSyncListener();
  const fs::path file = dir_ / "prefs.sqlite";
  {
    KeyValueStore store(file);
    store.SetInt("stars", 3);
  }
  EXPECT_EQ(syncs_, 0);
  EXPECT_EQ(KeyValueStore(file).GetInt("stars"), 3);
  // Installing again listens again, on files opened from then on.
  ASSERT_TRUE(InstallSqliteSyncListener([this] { ++syncs_; }));
  KeyValueStore store(file);
  store.SetInt("stars", 2);
  EXPECT_GT(syncs_, 0);
}

TEST_F(SqliteSyncListenerTest, TheListenerIsSqlitesDefaultFileSystemWhileInstalled) {
  sqlite3_vfs* listened = sqlite3_vfs_find(nullptr);
  ASSERT_NE(listened, nullptr);
  EXPECT_STREQ(listened->zName, "trickshot-sync-listener");
  RemoveSqliteSyncListener();
  sqlite3_vfs* plain = sqlite3_vfs_find(nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_STRNE(plain->zName, "trickshot-sync-listener");
}

}  // namespace
}  // namespace engine
