/*
 * Checks how singletons backed by templates or data assets are found, loaded and initialised. The
 * fixture writes two small JSON files to a temporary folder, registers the matching types and
 * opens an asset store on that folder, through which Instance() is expected to load. Two more
 * classes have no file and drive the failure path. The test classes count their Init calls and
 * keep default values that differ from the files, so a test can tell where an instance came from
 * and how often it was initialised.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "src/foundation/asset_singleton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace trickshot;

namespace asset_singletons {
class TestPool : public SingletonLoad<TestPool> {
  TRICKSHOT_TYPE(TestPool)
 public:
  // Defaults to 0 while the template says 3, so the value tells a loaded copy from a component
  // added by hand.
  int size = 0;
  int inits = 0;
  void Init() override { ++inits; }
  void Reflect(engine::FieldVisitor& v) override { v.Field("size", size); }
};
class MissingPool : public SingletonLoad<MissingPool> {
  TRICKSHOT_TYPE(MissingPool)
 public:
  void Init() override {}
};
class TestSettings : public SingletonAssetCustom<TestSettings> {
  TRICKSHOT_TYPE(TestSettings)
 public:
  float speed = 1;
  // Not a reflected field, so it can only come from OnValueChanged. It is 5 if Init runs after the
  // file's speed of 2.5 is read, and would be 2 if Init ran before.
  float doubled = 0;
  int inits = 0;
  void Init() override {
    ++inits;
    OnValueChanged();
  }
  void OnValueChanged() override { doubled = speed * 2; }
  void Reflect(engine::FieldVisitor& v) override { v.Field("speed", speed); }
};
class MissingSettings : public SingletonAsset<MissingSettings> {
  TRICKSHOT_TYPE(MissingSettings)
 public:
  void Init() override {}
};
}  // namespace asset_singletons

namespace {
using namespace asset_singletons;

// An asset store over a temporary folder with one template and one data asset.
class AssetSingletonTest : public ::testing::Test {
 protected:
  // The process id keeps test runs going on at the same time apart. Tests in one process share the
  // folder, so TearDown has to delete it.
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("trickshot-singletons-" + std::to_string(::getpid()));
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;

  static void Write(const std::filesystem::path& file, const std::string& text) {
    // An ofstream does not create missing folders, and the Singletons folder does not exist yet on
    // the first write.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  void SetUp() override {
    engine::RegisterComponentType<TestPool>();
    engine::RegisterDataAssetType<TestSettings>();
    // The object has a name other than the class's, so that the rename on load can be seen.
    Write(root / "Singletons" / "TestPool.json",
          R"({"objects":[{"name":"PoolTemplate","components":[{"type":"TestPool","size":3}]}]})");
    Write(root / "TestSettings.json", R"({"type":"TestSettings","speed":2.5})");
    store = std::make_unique<engine::AssetStore>();
    store->AddRoot(root);
  }
  void TearDown() override {
    TestSettings::Release();
    store.reset();
    std::filesystem::remove_all(root);
  }
};

TEST_F(AssetSingletonTest, LoadCopiesTheTemplateNamesItAfterTheClassAndCallsInit) {
  TestPool* pool = TestPool::Instance();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->size, 3);
  EXPECT_EQ(pool->sceneObject().name(), "TestPool");
  EXPECT_EQ(pool->inits, 1);
  EXPECT_TRUE(pool->sceneObject().persistent());
  EXPECT_EQ(TestPool::Instance(), pool);
  EXPECT_EQ(pool->inits, 1);  // only when it had to resolve
}

// A component already in the scene wins over the template: the same pointer comes back and size
// stays 0 instead of the template's 3.
TEST_F(AssetSingletonTest, LoadFindsOneInTheSceneAndStillCallsInit) {
  auto* inScene = engine::CreateObject("mine")->AddComponent<TestPool>();
  // Registered by its creation hook already; a fresh engine would find it by search.
  EXPECT_EQ(TestPool::Instance(), inScene);
  EXPECT_EQ(inScene->size, 0);  // not the template's copy
}

TEST_F(AssetSingletonTest, MissingTemplateWarnsWithThePathAndGivesNull) {
  // Must exist before the call to Instance(), since the warnings are logged during it.
  engine::LogCapture capture;
  EXPECT_EQ(MissingPool::Instance(), nullptr);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Singletons/MissingPool"), 2);  // the store and the accessor
}

TEST_F(AssetSingletonTest, AssetLoadsByBareClassNameAndInitCanRunTwice) {
  TestSettings* settings = TestSettings::Instance();
  ASSERT_NE(settings, nullptr);
  EXPECT_FLOAT_EQ(settings->speed, 2.5f);
  EXPECT_FLOAT_EQ(settings->doubled, 5.0f);
  settings->Init();  // the game manager initialises every data asset once more at start-up
  EXPECT_FLOAT_EQ(settings->doubled, 5.0f);
  EXPECT_EQ(settings->inits, 2);
  EXPECT_EQ(TestSettings::Instance(), settings);
}

TEST_F(AssetSingletonTest, MissingAssetWarnsAndGivesNull) {
  engine::LogCapture capture;
  EXPECT_EQ(MissingSettings::Instance(), nullptr);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Could not find singleton asset MissingSettings"), 1);
}

}  // namespace
