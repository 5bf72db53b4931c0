// The level document: the canonical text (and every shipped level kept in it, so a file opened
// and saved unchanged keeps its bytes), the edits that keep the file's own forms, ids, file names
// and the atomic write, and the undo history.
#include "app/editor/edit_history.h"
#include "app/editor/level_document.h"
#include "engine/data/json_text.h"

#include "tests/app/editor/editor_test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace trickshot::editor {
namespace {

namespace fs = std::filesystem;
using engine::Json;
using engine::Vec3;



// Checks the level file's data side without an engine or a scene: JSON text goes into a
// LevelDocument, edits address objects by path, and the result is compared as JSON values or as
// canonical text. An ObjectPath holds indexes, first into "objects" and then into "children" at
// each depth, so {0, 1} is the second child of the first object. The file writer is tried in a
// temporary folder. EditHistory is tested apart from the document, with plain numbers standing for
// its states.
TEST(CanonicalText, LaysValuesOutByWidthAndKeepsNumbersAsParsed) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"a":[0,0,6]})", "{\"a\": [0, 0, 6]}\n"},
      {R"([])", "[]\n"},
      {R"({"e":{},"f":[]})", "{\"e\": {}, \"f\": []}\n"},
      // Whole floating-point numbers keep their point, others their shortest text.
      {R"([4.0, 1.60, -3.8, 1e2, 7])", "[4.0, 1.6, -3.8, 100.0, 7]\n"},
      {R"({"name":"关卡\"1\""})", "{\"name\": \"关卡\\\"1\\\"\"}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::CanonicalJsonText(Json::parse(c.in)), c.out) << c.in;
  // Too wide for one line: one member per line, nested values inline where they fit.
  const Json wide = Json::parse(R"({"objects": [{"name": "Wall", "position": [1, 2, 3]}]})");
  // On one line the text takes 54 characters, too many for 50. The inner object takes 39, or 43
  // with its indent of 4, and stays whole.
  EXPECT_EQ(engine::CanonicalJsonText(wide, 50),
            "{\n  \"objects\": [\n    {\"name\": \"Wall\", \"position\": [1, 2, 3]}\n  ]\n}\n");
  // At 30 the inner object no longer fits and is split too, while the position line, 27 characters
  // with its indent, keeps its array inline.
  EXPECT_EQ(engine::CanonicalJsonText(wide, 30),
            "{\n  \"objects\": [\n    {\n      \"name\": \"Wall\",\n      \"position\": [1, 2, 3]\n    }\n  ]\n}\n");
}

// Formatting must keep the value and be stable: formatting its own output again changes nothing,
// otherwise each save could alter a file that nobody edited.
TEST(CanonicalText, TextsOfTheSameValueGetTheSameText) {
  const std::string handWritten = "{\"objects\":[ {\"name\" : \"L\",\n\"position\":[\n 0,\n 4.0,\n 11 ] } ] }";
  const std::string canonical = engine::CanonicalJsonText(Json::parse(handWritten));
  EXPECT_EQ(Json::parse(canonical), Json::parse(handWritten));
  EXPECT_EQ(engine::CanonicalJsonText(Json::parse(canonical)), canonical);
}

// Reads the folder under SourceDir, so it needs TRICKSHOT_SOURCE_DIR or a run from the
// repository's root.
TEST(LevelDocument, EveryShippedLevelSavesToTheBytesItWasReadFrom) {
  int levels = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(SourceDir() / "assets" / "Levels")) {
    if (e.path().extension() != ".json") continue;
    const std::string text = Read(e.path());
    LevelDocument document;
    std::string error;
    ASSERT_TRUE(document.Parse(text, error)) << e.path() << ": " << error;
    // Compares whole texts, so a difference in spacing, key order or number form counts.
    EXPECT_EQ(document.Text(), text) << e.path().filename()
                                     << " is not in the canonical layout: run build/<preset>/tools/format_levels/format_levels "
                                        "assets/Levels/*.json";
    ++levels;
  }
  // An empty folder would otherwise pass without a single level checked.
  EXPECT_GT(levels, 0);
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. A text that fails to parse marks the test failed and still yields a
// document.
LevelDocument Doc(const char* text) {
  LevelDocument d;
  std::string error;
  EXPECT_TRUE(d.Parse(text, error)) << error;
  return d;
}

TEST(LevelDocument, RefusesWhatIsNoLevel) {
  LevelDocument d;
  std::string error;
  // In turn: no JSON, a list at the top, no object in the list, and a wrong key in place of
  // "objects".
  for (const char* text : {"not json", "[1, 2]", R"({"objects": []})", R"({"object": [{}]})"}) {
    EXPECT_FALSE(d.Parse(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

// Four stored forms get the same turn of 15: a yaw, a flat piece, a quaternion and no rotation at
// all. The form in the file must survive, and the turn must be the same in space.
TEST(LevelDocument, TurnsKeepTheStoredForm) {
  LevelDocument d = Doc(R"({"objects": [{"name": "L", "children": [
      {"name": "Wall", "rotation": {"euler": [0, 350, 0]}},
      {"name": "Slab", "rotation": {"euler": [90, 0, 30]}},
      {"name": "Crate", "rotation": [0, 0, 0, 1]},
      {"name": "Lamp"}]}]})");
  const ObjectPath wall{0, 0}, slab{0, 1}, crate{0, 2}, lamp{0, 3};
  const engine::Quat slabBefore = d.LocalRotation(slab), crateBefore = d.LocalRotation(crate);
  for (const ObjectPath& p : {wall, slab, crate, lamp}) d.RotateAboutVertical(p, 15);
  // 350 + 15 = 365, written wrapped as 5.
  EXPECT_EQ(d.Find(wall)->at("rotation"), Json::parse(R"({"euler": [0, 5, 0]})"));
  // A flat piece turns by its own angle: counter-clockwise seen from above, so a yaw of +15 is -15.
  EXPECT_EQ(d.Find(slab)->at("rotation"), Json::parse(R"({"euler": [90, 0, 15]})"));
  // An object without a rotation counts as unturned and gets the euler form.
  EXPECT_EQ(d.Find(lamp)->at("rotation"), Json::parse(R"({"euler": [0, 15, 0]})"));
  EXPECT_TRUE(d.Find(crate)->at("rotation").is_array());
  const engine::Quat turn = engine::math::AngleAxis(15, Vec3(0, 1, 0));
  // The turn stands on the left because it is about the parent's vertical axis, not the piece's
  // own. For the slab this shows that taking 15 from its third angle equals a yaw of +15.
  for (const auto& [path, before] : {std::pair{slab, slabBefore}, std::pair{crate, crateBefore}})
    EXPECT_LT(engine::math::Angle(d.LocalRotation(path), turn * before), 0.01f) << d.NameOf(path);
}

// The offset (0.5, 0, -2) is added to the position and to each waypoint: 1 becomes 1.5, 3 becomes
// 3.5 and 8 becomes 6. Otherwise the first waypoint would no longer be where the character stands.
// Other keys, such as idleDuration, stay.
TEST(LevelDocument, MovingACharacterTakesItsRouteAlong) {
  LevelDocument d = Doc(R"({"objects": [{"name": "L", "children": [
      {"name": "Enemy", "position": [1, 0, 8], "components": [{"type": "BaseObject"},
        {"type": "Character", "waypoints": [{"position": [1, 0, 8], "idleDuration": 1}, {"position": [3, 0, 8]}]}]}]}]})");
  d.MoveBy({0, 0}, Vec3(0.5f, 0, -2));
  EXPECT_EQ(d.Find({0, 0})->at("position"), Json::parse("[1.5, 0, 6]"));
  const Json& route = d.FindComponent({0, 0}, "Character")->at("waypoints");
  EXPECT_EQ(route[0], Json::parse(R"({"position": [1.5, 0, 6], "idleDuration": 1})"));
  EXPECT_EQ(route[1]["position"], Json::parse("[3.5, 0, 6]"));
}

// An id may sit on the object or on one of its components, and lookups cover both. Ids differ by
// case, so "weight" and "Weight" live side by side.
TEST(LevelDocument, IdsStayUniqueAndCopiesDropThem) {
  LevelDocument d = Doc(R"({"objects": [{"name": "L", "children": [
      {"name": "Weight", "components": [{"type": "BaseObject", "id": "weight"}]},
      {"name": "Weight", "id": "Weight"},
      {"name": "Weight"}]}]})");
  EXPECT_EQ(d.EnsureComponentId({0, 0}, "BaseObject"), "weight");  // kept as it is
  EXPECT_EQ(d.EnsureId({0, 1}), "Weight");
  // The id is made from the name; "Weight" is taken by the second child, so a number is added.
  EXPECT_EQ(d.EnsureId({0, 2}), "Weight-2");
  EXPECT_EQ(d.Find({0, 2})->begin().key(), "id");
  // A missing component gives null and is not created.
  EXPECT_EQ(d.EnsureComponentId({0, 0}, "Missing"), Json(nullptr));
  EXPECT_EQ(d.FindById("weight"), (ObjectPath{0, 0}));
  // A reference may also be written as an object with a "ref" key.
  EXPECT_EQ(d.FindById(Json{{"ref", "Weight-2"}}), (ObjectPath{0, 2}));
  const Json copy = LevelDocument::Duplicate(*d.Find({0, 0}));
  // A copy that kept the id would make references to "weight" ambiguous.
  EXPECT_FALSE(copy["components"][0].contains("id"));
  // Names get a space and a number, where ids get a dash.
  EXPECT_EQ(d.UniqueChildName({0}, "Weight"), "Weight 2");
}

TEST(LevelFiles, OnlyPlainNamesAreWrittenAndNothingHalfWrittenIsLeft) {
  const fs::path folder = fs::temp_directory_path() / ("trickshot-editor-files-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string error;
  // Besides paths, this refuses an empty name, a leading dot, a space, an extension and a colon.
  for (const char* bad : {"", "../L01", "a/b", ".hidden", "L 01", "L01.json", "C:L01"}) {
    EXPECT_FALSE(WriteLevelFile(folder, bad, "{}\n", error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  ASSERT_TRUE(WriteLevelFile(folder, "L01", "first\n", error)) << error;
  // The second write replaces the first, so an existing level can be saved over.
  ASSERT_TRUE(WriteLevelFile(folder, "L01", "second\n", error)) << error;
  EXPECT_EQ(Read(folder / "L01.json"), "second\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
  // A missing folder is an error; the writer does not create it.
  EXPECT_FALSE(WriteLevelFile(folder / "missing", "L01", "x\n", error));
  fs::remove_all(folder);
}

// Record takes a label and the states before and after. Undo returns the state before the step and
// Redo the state after it, or null at either end.
TEST(EditHistory, UndoAndRedoWalkTheStatesAndStopAtTheEnds) {
  EditHistory h;
  const Json s0 = 0, s1 = 1, s2 = 2, s3 = 3;
  EXPECT_EQ(h.Undo(), nullptr);  // nothing to undo at the start
  h.Record("one", s0, s1);
  h.Record("two", s1, s2);
  h.Record("nothing", s2, s2);  // no change, no step
  EXPECT_EQ(h.size(), 2u);
  EXPECT_EQ(h.UndoLabel(), "two");
  EXPECT_EQ(*h.Undo(), s1);
  EXPECT_EQ(*h.Undo(), s0);
  EXPECT_EQ(h.Undo(), nullptr);
  EXPECT_EQ(*h.Redo(), s1);
  // A new edit drops what was undone.
  h.Record("three", s1, s3);
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(*h.Undo(), s1);
}

// Steps recorded in a row under the same key merge: 0 to 1, 1 to 2 and 2 to 3 become one step from
// 0 to 3.
TEST(EditHistory, ADragIsOneStepAndADragBackIsNone) {
  EditHistory h;
  h.Record("move", 0, 1, "drag#1");
  h.Record("move", 1, 2, "drag#1");
  h.Record("move", 2, 3, "drag#1");
  EXPECT_EQ(h.size(), 1u);
  EXPECT_EQ(*h.Undo(), Json(0));
  EXPECT_EQ(*h.Redo(), Json(3));
  h.Seal();
  h.Record("move", 3, 4, "drag#1");  // sealed: a step of its own
  EXPECT_EQ(h.size(), 2u);
  h.Record("move", 4, 5, "drag#2");
  // The merged step would run from 4 to 4, so it is removed and the size falls back to 2.
  h.Record("move", 5, 4, "drag#2");  // back where it began
  EXPECT_EQ(h.size(), 2u);
  // Undo therefore takes back the sealed step from 3 to 4.
  EXPECT_EQ(*h.Undo(), Json(3));
}

}  // namespace
}  // namespace trickshot::editor
