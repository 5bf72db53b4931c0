/*
 * Loads object trees from JSON text, saves them again, and checks how documents with mistakes are
 * handled. LoadObjectTreeText checks and parses the text, then builds objects in the given scene;
 * LoadObjectTree takes a document that is already parsed. Creation hooks run after the fields and
 * references are set, which the tests see through the shared ProbeEvents() list. Problems go into
 * a DataReport with their path in the file and are logged too. A bad entry costs just itself,
 * while an unusable document creates no objects.
 */
#include "engine/data/object_tree.h"

#include "engine/core/log.h"
#include "test_types.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace engine;
using namespace testdata;

namespace {

// A file that cannot be opened gives an empty string and no error, so a wrong fixture path shows
// up later as a failed load.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(FixturesDir() / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ObjectTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    // The list is not part of the fixture and may still hold events from an earlier test.
    ProbeEvents().clear();
  }
  Engine engine_;
};

TEST_F(ObjectTreeTest, LoadsATreeWithReferencesAndSkipsWhatIsUnknown) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  std::string text = ReadFixture("trees/level.json");
  // Catches a missing fixture file here, before it could look like a loader problem.
  ASSERT_FALSE(text.empty());
  SceneObject* holder = engine_.scene().CreateObject("Holder");
  DataReport report;
  // The roots become children of holder. With nullptr instead, as in the later tests, they are
  // loaded without a parent.
  std::vector<SceneObject*> roots = LoadObjectTreeText(text, engine_.scene(), &holder->transform(), "trees/level.json", report);
  ASSERT_EQ(roots.size(), 2u);

  SceneObject* level = roots[0];
  EXPECT_EQ(level->name(), "Level");
  EXPECT_EQ(level->transform().parent(), &holder->transform());
  EXPECT_EQ(level->tag(), "Level");
  EXPECT_EQ(level->layer(), 3);
  EXPECT_EQ(level->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(level->transform().localScale(), Vec3(2));
  // Compared with a tolerance because the angle is derived back from the stored rotation.
  EXPECT_NEAR(level->transform().localEulerAngles().y, 90, 1e-3);
  ASSERT_EQ(level->transform().childCount(), 2);
  SceneObject& door = level->transform().GetChild(0)->sceneObject();
  SceneObject& crate = level->transform().GetChild(1)->sceneObject();
  EXPECT_FALSE(door.activeSelf());
  EXPECT_TRUE(level->activeInHierarchy());
  EXPECT_FALSE(roots[1]->activeSelf());

  auto* levelProbe = level->GetComponent<Probe>();
  auto* doorProbe = door.GetComponent<Probe>();
  ASSERT_TRUE(levelProbe && doorProbe);
  // The door comes later in the file than the probe that names it, so references cannot be settled
  // until the objects exist.
  EXPECT_EQ(levelProbe->partner.get(), &door);  // a reference forward in the file
  EXPECT_EQ(doorProbe->partner.get(), level);

  // The unknown component is skipped; the one after it loads.
  ASSERT_EQ(crate.components().size(), 1u);
  auto* everything = crate.GetComponent<Everything>();
  ASSERT_NE(everything, nullptr);
  EXPECT_FALSE(everything->enabled());
  EXPECT_EQ(everything->fields.mode, Mode::Walk);
  ASSERT_EQ(everything->fields.waypoints.size(), 1u);
  EXPECT_TRUE(everything->fields.waypoints[0].dance);
  EXPECT_EQ(everything->fields.target.get(), &crate);
  // A component may refer to itself by its own id.
  EXPECT_EQ(everything->fields.peer.get(), everything);
  ASSERT_EQ(everything->fields.targets.size(), 3u);
  EXPECT_EQ(everything->fields.targets[0].get(), level);
  EXPECT_EQ(everything->fields.targets[1].get(), &door);
  // The id of this entry does not exist in the file. The slot stays as null, so the list keeps its
  // three entries.
  EXPECT_EQ(everything->fields.targets[2].get(), nullptr);

  ASSERT_EQ(report.size(), 2u);
  // Paths count entries as they stand in the file: the skipped component is components[0], and the
  // loaded one is components[1] although it is the crate's sole component.
  const DataIssue* unknown = report.FindPath("objects[0].children[1].components[0].type");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->file, "trees/level.json");
  EXPECT_EQ(unknown->reason, "unknown component type \"Jetpack\"; skipped");
  const DataIssue* missing = report.FindPath("objects[0].children[1].components[1].targets[2]");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->reason, "no object or component with id 12 in this file");
}

TEST_F(ObjectTreeTest, CreationHooksRunOnceEveryFieldAndReferenceIsSet) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  DataReport report;
  std::vector<SceneObject*> roots =
      LoadObjectTreeText(ReadFixture("trees/level.json"), engine_.scene(), nullptr, "trees/level.json", report);
  ASSERT_EQ(roots.size(), 2u);
  // Only the active level's probe ran, and it already saw its value and its forward reference.
  ASSERT_EQ(ProbeEvents().size(), 2u);
  // Two events are the Awake and OnEnable of one probe. The door's probe is missing because its
  // object is inactive in the file.
  EXPECT_EQ(ProbeEvents()[0].label, "level");
  EXPECT_EQ(ProbeEvents()[0].hook, "Awake");
  EXPECT_EQ(ProbeEvents()[0].value, 5);
  EXPECT_TRUE(ProbeEvents()[0].partnerSet);
  EXPECT_TRUE(ProbeEvents()[0].activeInHierarchy);
  EXPECT_EQ(ProbeEvents()[1].hook, "OnEnable");

  // The inactive door runs its hooks when first switched on.
  ProbeEvents().clear();
  // Its parent is active, so switching on the door itself is enough to start the hooks.
  roots[0]->transform().GetChild(0)->sceneObject().SetActive(true);
  ASSERT_EQ(ProbeEvents().size(), 2u);
  EXPECT_EQ(ProbeEvents()[0].label, "door");
  EXPECT_EQ(ProbeEvents()[0].value, 7);
  EXPECT_TRUE(ProbeEvents()[0].partnerSet);
}

TEST_F(ObjectTreeTest, SaveLoadSaveGivesTheSameText) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  DataReport report;
  std::vector<SceneObject*> roots =
      LoadObjectTreeText(ReadFixture("trees/level.json"), engine_.scene(), nullptr, "trees/level.json", report);
  ASSERT_EQ(roots.size(), 2u);
  auto* everything = roots[0]->GetComponentInChildren<Everything>(true);
  ASSERT_NE(everything, nullptr);
  // Adds colour fractions and lists of unequal length, values whose text could drift between two
  // saves.
  everything->fields.color = Color(0.2f, 0.4f, 0.6f, 1);
  everything->fields.grid = {{1, 2}, {3}};

  DataReport saving;
  std::string first = JsonToText(SaveObjectTree(roots, saving));
  // The missing reference was already null after loading, so saving finds nothing left to report.
  EXPECT_TRUE(saving.empty());

  // The reload goes into a second scene, where the references in the text must resolve to the new
  // objects.
  Scene other(nullptr);
  DataReport reloading;
  std::vector<SceneObject*> copies = LoadObjectTreeText(first, other, nullptr, "saved", reloading);
  EXPECT_TRUE(reloading.empty()) << reloading.issues().front().ToString();
  ASSERT_EQ(copies.size(), 2u);
  std::string second = JsonToText(SaveObjectTree(copies, saving));
  // Comparing text covers key order, ids and number formatting as well as the values.
  EXPECT_EQ(first, second);

  // What was saved is what was loaded: spot checks on the reloaded copy.
  auto* copied = copies[0]->GetComponentInChildren<Everything>(true);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->fields.color, everything->fields.color);
  // The reference leads to the door of the copied tree, not to the one in the engine's scene.
  EXPECT_EQ(copied->fields.targets[1].get(), &copies[0]->transform().GetChild(0)->sceneObject());
  EXPECT_EQ(copies[0]->GetComponent<Probe>()->partner.get(), &copies[0]->transform().GetChild(0)->sceneObject());
  EXPECT_FALSE(copies[1]->activeSelf());
}

TEST_F(ObjectTreeTest, UnusableDocumentsAndEntriesAreReported) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  struct Case {
    const char* text;
    // How many roots still load. A fault in the document as a whole gives 0; a fault inside an
    // entry drops that entry or value and keeps the rest. With [3, {"name": "B"}], the 3 is
    // skipped and B loads.
    size_t roots;
    // Empty when the problem concerns the whole text and not one key.
    const char* path;
    const char* reason;
  } cases[] = {
      {"{\"objects\": [", 0, "", "malformed JSON at line 1"},
      {"[1, 2]", 0, "", "expected an object with \"objects\""},
      {"{\"things\": []}", 0, "objects", "missing"},
      {"{\"objects\": {}}", 0, "objects", "expected an array of objects"},
      {"{\"objects\": [3, {\"name\": \"B\"}]}", 1, "objects[0]", "expected an object, got number; skipped"},
      {"{\"objects\": [{\"id\": 1}, {\"id\": 1}]}", 2, "objects[1].id", "id 1 is already used"},
      {"{\"objects\": [{\"id\": true}]}", 1, "objects[0].id", "expected an integer or a non-empty string"},
      {"{\"objects\": [{\"layer\": 40}]}", 1, "objects[0].layer", "outside 0..31"},
      {"{\"objects\": [{\"name\": 5}]}", 1, "objects[0].name", "expected a string"},
      {"{\"objects\": [{\"components\": [{\"value\": 1}]}]}", 1, "objects[0].components[0].type", "missing"},
      {"{\"objects\": [{\"components\": {}}]}", 1, "objects[0].components", "expected an array"},
      {"{\"objects\": [{\"children\": [[]]}]}", 1, "objects[0].children[0]", "expected an object, got array"},
      {"{\"objects\": [{\"components\": [{\"type\": \"Probe\", \"enabled\": \"yes\"}]}]}", 1,
       "objects[0].components[0].enabled", "expected true or false"},
      // Keys nothing reads: typing mistakes in hand-written files.
      {"{\"objects\": [{\"parent\": \"Blocks\"}]}", 1, "objects[0].parent", "not a key of an object entry; ignored"},
      {"{\"objects\": [{\"components\": [{\"type\": \"Probe\", \"valeu\": 3}]}]}", 1,
       "objects[0].components[0].valeu", "no field of this name; ignored"},
      {"{\"objects\": [{\"components\": [{\"type\": \"Everything\", \"home\": {\"positon\": [1, 2, 3]}}]}]}", 1,
       "objects[0].components[0].home.positon", "no field of this name"},
      {"{\"objects\": [{\"components\": [{\"type\": \"Everything\", \"waypoints\": [{\"wait\": 1}]}]}]}", 1,
       "objects[0].components[0].waypoints[0].wait", "no field of this name"},
  };
  for (const Case& c : cases) {
    // A new scene and report for each case, so that one case's objects, ids and issues cannot
    // affect the next.
    Scene scene(nullptr);
    DataReport report;
    std::vector<SceneObject*> roots = LoadObjectTreeText(c.text, scene, nullptr, "case.json", report);
    EXPECT_EQ(roots.size(), c.roots) << c.text;
    // Exactly one issue per case: a mistake must not set off further reports. Stops the test
    // before issues()[0] is read from an empty list.
    ASSERT_EQ(report.size(), 1u) << c.text;
    EXPECT_EQ(report.issues()[0].path, c.path) << c.text;
    EXPECT_NE(report.issues()[0].reason.find(c.reason), std::string::npos) << c.text << " -> " << report.issues()[0].reason;
  }
}

// Text nesting `depth` levels of children below one top-level object.
std::string NestedChildren(int depth) {
  // The top object sits three brackets deep and each child adds two, an array and an object, so
  // depth d gives 3 + 2d levels. The second loop closes what the first one opened.
  std::string text = "{\"objects\": [{\"name\": \"Top\"";
  for (int i = 0; i < depth; ++i) text += ", \"children\": [{\"name\": \"C\"";
  for (int i = 0; i < depth; ++i) text += "}]";
  return text + "}]}";
}

// A field value holding an array nested `depth` levels.
std::string NestedFieldValue(int depth) {
  // Five brackets are open before the value starts, so the text nests depth + 5 levels in total.
  return "{\"objects\": [{\"components\": [{\"type\": \"Probe\", \"value\": " + std::string(size_t(depth), '[') +
         std::string(size_t(depth), ']') + "}]}]}";
}

// Hostile nesting is refused before anything walks it (the walkers recurse once per level).
TEST_F(ObjectTreeTest, DeepNestingIsRefusedWithItsPlace) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"children nested 10,000 deep", NestedChildren(10000)},
      {"a field value nested 100,000 deep", NestedFieldValue(100000)},
      {"an array nested one level too deep", NestedFieldValue(int(kMaxJsonDepth))},
  };
  LogCapture log;  // each refusal is also logged, one warning line each
  for (const Case& c : cases) {
    Scene scene(nullptr);
    DataReport report;
    // The result is empty, not a shortened tree: text over the limit is refused as a whole.
    EXPECT_TRUE(LoadObjectTreeText(c.text, scene, nullptr, "deep.json", report).empty()) << c.what;
    ASSERT_EQ(report.size(), 1u) << c.what;
    EXPECT_EQ(report.issues()[0].file, "deep.json");
    EXPECT_NE(report.issues()[0].reason.find("nesting deeper than 128 levels at line 1, column "), std::string::npos)
        << c.what << ": " << report.issues()[0].reason;
    // No object was created, so the refusal comes before the building starts.
    EXPECT_EQ(scene.objectCount(), 0u) << c.what;
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "deep.json: nesting deeper than 128 levels at line 1, column "), 3);
}

TEST_F(ObjectTreeTest, NestingWithinTheLimitAndBracketsInStringsLoad) {
  Scene scene(nullptr);
  DataReport report;
  // Nesting exactly at the limit, and a name made of brackets that are not nesting.
  const std::string text = NestedFieldValue(int(kMaxJsonDepth) - 5);
  LogCapture log;  // the nested arrays are no integer: that, and only that, is reported
  // The five outer brackets plus kMaxJsonDepth - 5 arrays reach the limit exactly. The object
  // still loads, and its probe merely gets no usable value.
  EXPECT_EQ(LoadObjectTreeText(text, scene, nullptr, "ok.json", report).size(), 1u);
  // Counts by word and not by size, because the report already holds the issue about the value and
  // is used again below.
  EXPECT_EQ(report.Count("nesting"), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning, "objects[0].components[0].value: expected an integer, got an array"), 1);
  EXPECT_EQ(log.Lines().size(), 1u);
  // The name holds 500 opening brackets, far over the limit, then an escaped quote and a brace. A
  // depth check that took the escaped quote for the end of the string would go wrong after it.
  const std::string brackets = "{\"objects\": [{\"name\": \"" + std::string(500, '[') + "\\\"{\"}]}";
  EXPECT_EQ(LoadObjectTreeText(brackets, scene, nullptr, "ok.json", report).size(), 1u);
  EXPECT_EQ(report.Count("nesting"), 0) << (report.empty() ? "" : report.issues()[0].reason);
}

// A document built in code is not limited by the text check; the tree builder stops at its own
// depth limit and keeps what lies above it.
TEST_F(ObjectTreeTest, ChildrenDeeperThanTheTreeLimitAreLeftOut) {
  // Nests 3 + 2 * 100 = 203 levels, which the text loader would refuse. Parsing directly and
  // passing the document on gets past that check to the builder's own limit.
  Json document = Json::parse(NestedChildren(100));
  Scene scene(nullptr);
  DataReport report;
  LogCapture log;
  std::vector<SceneObject*> roots = LoadObjectTree(document, scene, nullptr, "built.json", report);
  ASSERT_EQ(roots.size(), 1u);
  // One issue for the whole cut, although 37 of the 101 objects are left out.
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report.issues()[0].reason.find("children nest deeper than 64 levels"), std::string::npos);
  // Starts at 1 for the root, then follows the single chain of first children. The limit counts
  // the root too: 64 objects are the root and 63 below it.
  int depth = 1;
  for (Transform* t = &roots[0]->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(log.Count(LogLevel::Warning, "children nest deeper than 64 levels"), 1);
}

TEST_F(ObjectTreeTest, ReferencesLeavingTheSavedTreeAreSavedAsNull) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  // Belongs to the same scene as the root but is not below it; what counts is the saved tree, not
  // the scene.
  SceneObject* outside = engine_.scene().CreateObject("Outside");
  SceneObject* root = engine_.scene().CreateObject("Root");
  auto* probe = root->AddComponent<Probe>();
  probe->partner = outside;
  DataReport report;
  Json saved = SaveObjectTree(*root, report, "out.json");
  // The key is still written, with null as its value, and the report names the lost target.
  EXPECT_TRUE(saved["objects"][0]["components"][0]["partner"].is_null());
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report.issues()[0].path, "objects[0].components[0].partner");
  EXPECT_NE(report.issues()[0].reason.find("the object \"Outside\" outside the saved objects"), std::string::npos);
}

}  // namespace

namespace {

TEST(ObjectTreeParentTest, AParentFromAnotherSceneIsRefused) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  // Neither scene needs an engine here; the parent is taken from one and the load goes into the
  // other.
  Scene a, b;
  SceneObject* parent = a.CreateObject("Parent");
  DataReport report;
  EXPECT_TRUE(LoadObjectTreeText(R"({"objects": [{"name": "X"}]})", b, &parent->transform(), "x.json", report).empty());
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report.issues()[0].reason.find("another scene"), std::string::npos);
  // The parent is checked before anything is built, so the target scene stays empty.
  EXPECT_EQ(b.objectCount(), 0u);
}

}  // namespace
