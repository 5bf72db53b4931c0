/*
 * Checks how assets are found, cached, converted and reported, using fixture files on disk. A
 * store searches its roots in the order they were added, and repeated loads of a path as the same
 * type share one object. Failures give null or an empty list, and the tests read the matching
 * warning from a LogCapture or the store's report. Prefab templates stay in a dormant scene inside
 * the store, and the later tests follow them into an Engine through copies and scene files.
 */
#include "engine/data/asset_store.h"

#include "engine/core/log.h"
#include "engine/data/instantiate.h"
#include "engine/data/object_tree.h"
#include "engine/data/prefab.h"
#include "engine/data/scene_loader.h"
#include "test_types.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;
using namespace testdata;

namespace {

class AssetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Data files name their types as text, so the types must be registered before a file is
    // loaded. The probe events are shared between tests and are cleared for the same reason.
    RegisterTestTypes();
    ProbeEvents().clear();
    // Order counts: a path present in both roots is read from "a".
    store_.AddRoot(FixturesDir() / "store" / "a");
    store_.AddRoot(FixturesDir() / "store" / "b");
  }
  AssetStore store_;
};

TEST_F(AssetStoreTest, TheFirstRootHoldingThePathWinsAndAssetsAreCached) {
  auto credits = store_.Load<TextAsset>("Texts/Credits");
  ASSERT_TRUE(credits);
  EXPECT_EQ(credits->text(), "Made by us\n");
  EXPECT_EQ(credits->path(), "Texts/Credits");
  // Compares pointers, not text: the second load must return the cached object.
  EXPECT_EQ(store_.Load<TextAsset>("Texts/Credits"), credits);
  auto extra = store_.Load<TextAsset>("Texts/Extra");  // only in the second root
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->text(), "extra\n");
  EXPECT_EQ(store_.cachedCount(), 2u);
  store_.ClearCache();
  // The old pointer is still held here, so the newly loaded asset cannot have the same address and
  // the comparison is reliable.
  EXPECT_NE(store_.Load<TextAsset>("Texts/Credits"), credits);
  EXPECT_TRUE(store_.report().empty());
}

TEST_F(AssetStoreTest, LoadAllGivesEveryAssetOfTheTypeSortedByPath) {
  std::vector<std::string> paths;
  // The folder is given with a trailing slash here and without one further down; both forms work.
  // Subfolders are searched too, as Themes/Nested/Grey shows.
  for (auto& theme : store_.LoadAll<TestTheme>("Themes/")) paths.push_back(theme->path());
  EXPECT_EQ(paths, (std::vector<std::string>{"Themes/Blue", "Themes/Dark", "Themes/Light", "Themes/Nested/Grey"}));
  EXPECT_TRUE(store_.report().empty());  // the settings file in the folder is skipped quietly
  // Index 1 is Themes/Dark in sorted order. LoadAll and Load give the same cached object.
  EXPECT_EQ(store_.LoadAll<TestTheme>("Themes")[1], store_.Load<TestTheme>("Themes/Dark"));
  EXPECT_TRUE(store_.LoadAll<TestTheme>("NoSuchFolder").empty());
  auto texts = store_.LoadAll<TextAsset>("Texts");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text(), "Made by us\n");
}

TEST_F(AssetStoreTest, UnsafePathsAreRefused) {
  LogCapture outer;  // the issues these cases check are also logged, one warning line each
  EXPECT_TRUE(AssetStore::IsSafePath("FBX/Props/Crate"));
  EXPECT_TRUE(AssetStore::IsSafePath("GameSettings"));
  const char* unsafe[] = {"", "../store/a/GameSettings", "/etc/passwd", "Texts/../GameSettings", "Texts//Credits",
                          "C:/Windows", "Texts\\Credits", "./GameSettings", "Texts/"};
  for (const char* path : unsafe) {
    EXPECT_FALSE(AssetStore::IsSafePath(path)) << path;
    // A new capture for each path, so the expected count is one warning for that path alone.
    LogCapture log;
    EXPECT_EQ(store_.Load<TextAsset>(path), nullptr) << path;
    EXPECT_EQ(log.Count(LogLevel::Warning, "refused"), 1) << path;
  }
  // LoadAll refuses a path that leaves the root as well, and gives an empty list.
  EXPECT_TRUE(store_.LoadAll<TextAsset>("../a").empty());
}

TEST_F(AssetStoreTest, AMissingPathGivesNullAndAWarningNamingIt) {
  LogCapture log;
  EXPECT_EQ(store_.Load<TextAsset>("Nope/Missing"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Nope/Missing: not found"), 1);
  // The issue is kept in the store's report as well as logged, with the asset path as its file.
  ASSERT_EQ(store_.report().size(), 1u);
  EXPECT_EQ(store_.report().issues()[0].file, "Nope/Missing");
}

TEST_F(AssetStoreTest, DataAssetsLoadByTypeAndAWrongTypeGivesNull) {
  auto settings = store_.Load<TestSettings>("GameSettings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->gravity, 20);
  EXPECT_EQ(settings->lives, 5);
  ASSERT_EQ(settings->route.size(), 1u);
  EXPECT_EQ(settings->route[0].position, Vec3(1, 2, 3));
  EXPECT_TRUE(settings->loaded);
  EXPECT_EQ(settings->credits, store_.Load<TextAsset>("Texts/Credits"));  // an asset field, by path
  // Asking for the base type gives the same object as asking for the exact one, so the cache does
  // not split by the requested data type.
  EXPECT_EQ(store_.Load<DataAsset>("GameSettings"), settings);          // one loader, one asset

  LogCapture log;
  // The asset itself is already loaded and valid. Only the cast to the requested type fails, and
  // the warning names both types.
  EXPECT_EQ(store_.Load<TestTheme>("GameSettings"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning, "GameSettings: it is a TestSettings, not a testdata::TestTheme"), 1);

  // The same file read as text is another asset.
  auto raw = store_.Load<TextAsset>("GameSettings");
  ASSERT_TRUE(raw);
  // The raw text still has its type name in quotes, which shows that the file was not parsed. Text
  // and data are therefore cached apart for one path.
  EXPECT_NE(raw->text().find("\"TestSettings\""), std::string::npos);
}

TEST_F(AssetStoreTest, UnusableDataFilesAreReportedAndGiveNull) {
  LogCapture log;
  EXPECT_EQ(store_.Load<TestSettings>("Broken"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Broken: malformed JSON at line 2, column 12"), 1);
  EXPECT_EQ(store_.Load<DataAsset>("Unknown"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Unknown: type: unknown data asset type \"Spaceship\""), 1);
  // A failed load leaves nothing in the cache, not even a null entry.
  EXPECT_EQ(store_.cachedCount(), 0u);
}

TEST_F(AssetStoreTest, DataAssetsSaveToTheLayoutTheyLoadFrom) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  auto settings = store_.Load<TestSettings>("GameSettings");
  ASSERT_TRUE(settings);
  DataReport report;
  Json saved = DataAssetToJson(*settings, report);
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(saved["type"], "TestSettings");
  EXPECT_EQ(saved["credits"], "Texts/Credits");
  // The store is passed in so that the asset field, saved as the path "Texts/Credits", can be
  // turned back into an asset.
  auto again = DataAssetFromJson(saved, "saved", report, &store_);
  ASSERT_TRUE(again);
  // Compares the text of both saves, so a field lost or changed on the way through would show.
  EXPECT_EQ(JsonToText(DataAssetToJson(*again, report)), JsonToText(saved));
  EXPECT_TRUE(report.empty());

  // A key no field reads is reported; the rest loads.
  auto typo = std::dynamic_pointer_cast<TestSettings>(
      DataAssetFromJson(Json::parse(R"({"type": "TestSettings", "livse": 9, "lives": 2})"), "typo", report));
  ASSERT_TRUE(typo);
  EXPECT_EQ(typo->lives, 2);
  ASSERT_EQ(report.size(), 1u);
  // The issue's path is the misspelt key itself, while the valid key beside it still sets lives to
  // 2.
  EXPECT_EQ(report.issues()[0].path, "livse");
  EXPECT_EQ(report.issues()[0].reason, "no field of this name; ignored");
}

TEST_F(AssetStoreTest, TemplatesLiveInTheDormantSceneAndCopyIntoTheEngine) {
  Engine engine;
  auto pool = store_.Load<Prefab>("Singletons/ObjectPool");
  ASSERT_TRUE(pool && pool->root());
  // Compares addresses: the template must live in the store's own scene and not in the engine's.
  EXPECT_EQ(&pool->root()->scene(), &store_.templateScene());
  EXPECT_TRUE(store_.templateScene().dormant());
  // Loading the prefab builds its components, but no probe hook may run in the dormant scene.
  EXPECT_TRUE(ProbeEvents().empty());
  EXPECT_EQ(store_.TemplatePathOf(pool->root()), "Singletons/ObjectPool");

  // The copy is made in the running engine, so its hooks run and two events appear, where the
  // template gave none.
  SceneObject* copy = Instantiate(*pool->root());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "ObjectPool (Clone)");
  ASSERT_EQ(ProbeEvents().size(), 2u);
  EXPECT_EQ(ProbeEvents()[0].value, 4);
  // The partner is already set at the first recorded event, so references inside the copy are
  // connected before its hooks run.
  EXPECT_TRUE(ProbeEvents()[0].partnerSet);
}

TEST_F(AssetStoreTest, ScenesLoadFromSceneFilesAndReferToTemplates) {
  Engine engine;
  InstallSceneLoader(engine);
  // Loads at once, so the objects can be looked up without running a frame.
  ASSERT_TRUE(engine.LoadSceneNow("Main"));
  SceneObject* manager = engine.scene().Find("GameManager");
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(engine.scene().Find("Canvas"), nullptr);
  auto pool = store_.Load<Prefab>("Singletons/ObjectPool");
  ASSERT_TRUE(pool);
  // The scene's reference points at the template itself, the same object the store returns, and
  // not at a copy.
  EXPECT_EQ(manager->GetComponent<Probe>()->partner.get(), pool->root());

  // Saved again, the reference names the template.
  DataReport report;
  Json saved = SaveObjectTree(*manager, report);
  // Saved as the prefab's path, because a template is not one of the objects in the saved tree.
  EXPECT_EQ(saved["objects"][0]["components"][0]["partner"], Json({{"prefab", "Singletons/ObjectPool"}}));

  LogCapture log;
  EXPECT_FALSE(engine.LoadSceneNow("Nowhere"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "Scenes/Nowhere: no scene file"), 1);
}

TEST(AssetRootsTest, DefaultRootsComeFromTheEnvironmentOrTheExecutable) {
  std::filesystem::path source = AssetStore::FindSourceAssets();
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(source.filename(), "assets");
  EXPECT_TRUE(std::filesystem::exists(source.parent_path() / "CMakeLists.txt"));

  std::filesystem::path build = MakeTempDir("build");
  std::filesystem::create_directories(build / "assets");
  WriteFile(build / "assets" / "Generated.txt", "generated");
  const char* old = std::getenv("TRICKSHOT_BUILD_DIR");
  // Copied into a string because the setenv below can invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TRICKSHOT_BUILD_DIR", build.c_str(), 1);
  {
    AssetStore store;
    store.AddDefaultRoots();
    ASSERT_EQ(store.roots().size(), 2u);
    // The source folder comes first, so it wins over the build folder when both hold the same
    // path.
    EXPECT_EQ(store.roots()[0], source);
    EXPECT_EQ(store.roots()[1], build / "assets");
    auto generated = store.Load<TextAsset>("Generated");
    ASSERT_TRUE(generated);
    EXPECT_EQ(generated->text(), "generated");
  }
  // A variable that was not set before is removed and not left as an empty string, since the two
  // can mean different things to code that reads it.
  if (old) setenv("TRICKSHOT_BUILD_DIR", saved.c_str(), 1);
  else unsetenv("TRICKSHOT_BUILD_DIR");
  std::filesystem::remove_all(build);
}

}  // namespace
