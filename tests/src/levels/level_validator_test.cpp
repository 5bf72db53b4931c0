// The level validator: each kind of problem found in a tiny fixture level (a table of cases),
// the boss-funnel rule, a funnel entry without a file, the shipped levels clean, and the app's
// --validate exit codes.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/objects/flat_world.h"
#include "src/game/level_validator.h"
#include "src/meshes/mesh_assets.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace trickshot {
namespace {

namespace fs = std::filesystem;

// A level with a player, a wall and an enemy in front of it; `root` adds fields to the Level
// component, `extra` appends children.
std::string FixtureLevel(const std::string& name, const std::string& root = "", const std::string& extra = "") {
  // Both additions are pasted in as raw JSON, so a non-empty `root` or `extra` must start with a
  // comma. `root` lands after the two shot counts, and cases such as "amountOfBullets": 0 repeat a
  // key that is already there: they rely on the later value winning over the 3 or the 1 written
  // here.
  return R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "Level", "amountOfBullets": 3,
             "amountOfBullets3Stars": 1)" + root + R"(}],
    "children": [
      {"name": "Player", "components": [{"type": "BaseObject", "objectType": "Player", "meshName": "Player"}]},
      {"name": "Wall", "position": [0, 0, 6], "components": [{"type": "BaseObject", "objectType": "StaticObject", "meshName": "Wall4"}]},
      {"name": "Enemy", "position": [0, 0, 9], "components": [{"type": "BaseObject", "objectType": "Character", "meshName": "Enemy"},
                                                              {"type": "Character"}]})" +
         extra + "]}]}";
}

// Each test writes its levels and a catalogue under root, then calls Open, then Validate. Open has
// to come before Validate, which dereferences store. SetUp gives every test an empty folder and
// the registered game types, and TearDown takes the shared game state down again so that the next
// test starts fresh.
class LevelValidatorTest : public ::testing::Test {
 protected:
  // The process id and the test name keep parallel runs apart. A parameterised test has a slash in
  // its name, so its root is a nested folder; Write copes because it creates the whole path.
  fs::path root = fs::temp_directory_path() / ("trickshot-validator-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  engine::Engine engine;
  // Empty until Open runs. TearDown resets it only after the scene and the game data are gone.
  std::unique_ptr<engine::AssetStore> store;

  static void Write(const fs::path& file, const std::string& text) {
    // Neither root nor its subfolders exist after SetUp clears them, so the folders are made on
    // demand.
    fs::create_directories(file.parent_path());
    // The stream is a temporary: it closes at the end of this statement, so the text is on disk
    // before a later Open or Validate reads it.
    std::ofstream(file) << text;
  }
  void SetUp() override {
    // Only errors reach the console while a test runs; TearDown puts the level back to Info for
    // whatever runs next in the process.
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    // A crashed run with the same process id could have left files here, and they would be found
    // ahead of the shipped ones.
    fs::remove_all(root);
    RegisterGameTypes();
    engine.AddSystem<engine::PhysicsSystem>(engine);
    engine.AddSystem<engine::Physics2DSystem>(engine, FlatWorld::Settings());
    // The default key-value store is pointed into root, so whatever a test saves goes away with
    // the folder.
    engine::KeyValueStore::OpenDefault(root / "data");
  }
  void TearDown() override {
    // Order matters from here on: scene objects go first, then the game data, then the store, and
    // the key-value store is reset before the folder that holds its data is deleted.
    fixtures::ClearScene(engine);
    fixtures::ReleaseGameData();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  // Opens the store over the fixture files (first) and the shipped and generated assets.
  void Open(bool fixtureCatalogue = true) {
    // Replaces a store from an earlier call, so the roots are always added to an empty one.
    store = std::make_unique<engine::AssetStore>();
    // Without the fixture root the shipped catalogue is the one found, which is what the test of
    // the shipped levels needs.
    if (fixtureCatalogue) store->AddRoot(root);
    store->AddDefaultRoots();
    PhysicsLayers::Instance()->ApplyToPhysics();
    // A failed ASSERT leaves only Open, not the test that called it; the failure is still recorded
    // against that test.
    ASSERT_NE(LayerManager::Instance(), nullptr);
    ASSERT_NE(MeshAssets::Instance(), nullptr);
  }
  // A catalogue of one ordinary funnel "C" listing `levels` (resource paths).
  void Catalogue(const std::vector<std::string>& levels, bool boss = false) {
    // An empty `levels` leaves this empty and writes "levels": [], which the test for a funnel
    // without levels depends on.
    std::string list;
    // The separator goes in front of every entry but the first: {"Levels/A0", "Levels/A1"} becomes
    // "Levels/A0", "Levels/A1" with no trailing comma, which JSON would not accept.
    for (const std::string& l : levels) list += std::string(list.empty() ? "" : ", ") + "\"" + l + "\"";
    Write(root / "Funnels" / "C.json",
          std::string(R"({"type": "LevelFunnelDataAsset", "isBossLevels": )") + (boss ? "true" : "false") +
              R"(, "levels": [)" + list + "]}");
    // The funnel is named by resource path, without root and without ".json", just like the level
    // paths inside the funnel file. Since root comes first in the store, this catalogue stands in
    // for the shipped one.
    Write(root / "LevelAssets.json", R"({"type": "LevelAssets", "funnelData": [{"funnelName": "C", "funnel": "Funnels/C"}]})");
  }
  std::vector<LevelCheck> Validate() {
    // A new validator per call, so no result of an earlier run can carry over into this one.
    LevelValidator validator(*store);
    return validator.ValidateAll();
  }
};

// The baseline for the bad cases: as the plain fixture has no problems, a problem reported
// elsewhere comes from what that case adds or changes.
TEST_F(LevelValidatorTest, TheFixtureLevelItselfIsClean) {
  Write(root / "Levels" / "Good.json", FixtureLevel("Good"));
  Catalogue({"Levels/Good"});
  Open();
  const std::vector<LevelCheck> checks = Validate();
  // One check for the one funnel entry. GameSettings and TextData get no entry of their own here,
  // as they have no problems to report.
  ASSERT_EQ(checks.size(), 1u);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list of problems.
  EXPECT_TRUE(checks[0].clean()) << checks[0].problems.front();
  EXPECT_EQ(checks[0].shots, "Bullet x3");
  EXPECT_TRUE(LevelValidator::Clean(checks));
  // Places in the funnel are printed from 1, so index 0 reads "level 1". "1 of 3" is
  // amountOfBullets3Stars out of the total shots of the fixture.
  EXPECT_EQ(LevelValidator::Lines(checks).front(),
            "Levels/Good: ok: funnel C level 1 \"Good\", shots Bullet x3, three stars at 1 of 3");
}

// One row of the tables below. `what` becomes the last part of the test's name, so it may hold
// only letters, digits and underscores and must be unique within its suite.
struct BadLevelCase {
  const char* what;
  std::string level;     // the level file's text
  const char* expected;  // a problem line holds this
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// BadLevelCase. Without it a failure would print the bytes of the struct instead of the name of
// the case.
void PrintTo(const BadLevelCase& c, std::ostream* out) { *out << c.what; }

// Adds nothing but the parameter; the folder, the store and the helpers come from
// LevelValidatorTest.
class BadLevels : public LevelValidatorTest, public ::testing::WithParamInterface<BadLevelCase> {};

// Runs once per row of every INSTANTIATE_TEST_SUITE_P for BadLevels. The level text is written as
// it stands, so a malformed file takes the same path as a well-formed level with bad values.
TEST_P(BadLevels, AreReportedOnALineNamingTheLevelFile) {
  Write(root / "Levels" / "Bad.json", GetParam().level);
  Catalogue({"Levels/Bad"});
  Open();
  const std::vector<LevelCheck> checks = Validate();
  // A level that cannot even be parsed must still yield its check; an empty result would otherwise
  // pass for a clean one.
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_FALSE(LevelValidator::Clean(checks));
  bool found = false;
  // Gathers every line, so that a failure shows what was reported instead of the expected text.
  std::string all;
  for (const std::string& line : LevelValidator::Lines(checks)) {
    all += line + "\n";
    // rfind from position 0 matches only at the start of the line. Each line has to carry the
    // level's path, so a stray problem from another file fails the case as well.
    EXPECT_EQ(line.rfind("Levels/Bad: ", 0), 0u) << line;
    // One line holding the text is enough. A bad level may report further problems beside the
    // expected one, so cases need not be free of side effects.
    if (line.find(GetParam().expected) != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << "expected \"" << GetParam().expected << "\" in:\n" << all;
}

// The box stands at z 9.2 and the fixture's Enemy at z 9. They are only 0.2 apart, so the two
// overlap and the report names Enemy and Box.
const std::string kWallAtEnemy = R"(, {"name": "Box", "position": [0, 0, 9.2],
    "components": [{"type": "BaseObject", "objectType": "StaticObject", "meshName": "Block2"}]})";
// The walker starts clear of everything at (3, 0, 3), but its second waypoint is (0, 0, 6),
// exactly where FixtureLevel puts Wall. Route points count from 0 and are printed as x and z,
// hence "route point 1 at (0.0, 6.0)".
const std::string kWalker = R"(, {"name": "Walker", "position": [3, 0, 3], "components": [
    {"type": "BaseObject", "objectType": "Character", "meshName": "Enemy"},
    {"type": "Character", "waypoints": [{"position": [3, 0, 3], "walkToNextDuration": 1}, {"position": [0, 0, 6]}]}]})";

// A button wired to `targets` (ids of this file), and two buttons wired to each other.
std::string ButtonTo(const std::string& name, const std::string& id, const std::string& targets) {
  // `targets` is pasted into the array unquoted, so an id needs its own quotes, as in "pad" with
  // them, while a bare 99 is a number that matches no prop.
  return R"(, {"name": ")" + name + R"(", "position": [2, 0, 3], "components": [{"type": "BaseObject", "id": ")" + id +
         R"(", "objectType": "Button"}, {"type": "ButtonController", "targets": [)" + targets + "]}]}";
}
// A platform whose way, `settings`, runs from (3, 0, 2).
std::string MoverWith(const std::string& settings) {
  // `settings` follows the last field and must start with a comma. moveToPosition is an offset:
  // (3, 0, 2) plus (0, 0, -1) ends at (3, 0, 1), clear of Wall, so only the added setting causes a
  // problem.
  return R"(, {"name": "Lift", "position": [3, 0, 2], "components": [{"type": "BaseObject", "objectType": "MoveableObject",
      "meshName": "Platform3"}, {"type": "ObjectMovementController3D", "useMovement": true, "moveToPosition": [0, 0, -1])" +
         settings + "}]}";
}

// MoverEndingInsideAWall writes its own lift because it needs another way: (3, 0, 2) plus (-3, 0,
// 4) is (0, 0, 6), the position of Wall. In ButtonsInACycle PadA targets b and PadB targets a, and
// the reported chain starts and ends at PadA. A duration of 0 is a problem just as a negative one
// is.
INSTANTIATE_TEST_SUITE_P(
    Props, BadLevels,
    ::testing::Values(
        BadLevelCase{"ButtonToAMissingProp", FixtureLevel("Bad", "", ButtonTo("Pad", "pad", "99")),
                     "Pad (Button): target 0 names no prop of this level"},
        BadLevelCase{"ButtonToItself", FixtureLevel("Bad", "", ButtonTo("Pad", "pad", R"("pad")")), "Pad (Button) is wired to itself"},
        BadLevelCase{"ButtonsInACycle",
                     FixtureLevel("Bad", "", ButtonTo("PadA", "a", R"("b")") + ButtonTo("PadB", "b", R"("a")")),
                     "PadA (Button) is wired in a cycle: PadA -> PadB -> PadA"},
        BadLevelCase{"MoverWithAZeroDuration", FixtureLevel("Bad", "", MoverWith(R"(, "moveUpDuration": 0)")),
                     "Lift (MoveableObject): moveUpDuration is 0 s"},
        BadLevelCase{"MoverWithANegativeDuration", FixtureLevel("Bad", "", MoverWith(R"(, "moveUpDuration": -1)")),
                     "Lift (MoveableObject): moveUpDuration is -1 s"},
        BadLevelCase{"MoverWithANegativeWait", FixtureLevel("Bad", "", MoverWith(R"(, "moveDownWait": -0.5)")),
                     "moveDownWait is -0.5 s"},
        BadLevelCase{"UnknownPlayMode", FixtureLevel("Bad", "", MoverWith(R"(, "movementPlayMode": "Bounce")")),
                     "in Bad/Lift: "},
        BadLevelCase{"MoverEndingInsideAWall",
                     FixtureLevel("Bad", "", R"(, {"name": "Lift", "position": [3, 0, 2], "components": [{"type": "BaseObject",
                       "objectType": "MoveableObject", "meshName": "Platform3"}, {"type": "ObjectMovementController3D",
                       "useMovement": true, "moveToPosition": [-3, 0, 4]}]})"),
                     "Lift (MoveableObject): its way ends inside Wall at (0.0, 6.0)"}),
    [](const ::testing::TestParamInfo<BadLevelCase>& param) { return std::string(param.param.what); });

// A flat piece named `name`: its ShapeTool fields, and its rotation.
std::string FlatPiece(const std::string& name, const std::string& shape,
                      const std::string& rotation = R"({"euler": [90, 0, 0]})") {
  // `shape` comes with no leading comma, unlike the additions of the other helpers, because the
  // comma is already written here. The default turn of 90 degrees about x lays the piece on the
  // floor; a case that wants it upright passes its own rotation.
  return R"(, {"name": ")" + name + R"(", "position": [2, 1.2, 7], "rotation": )" + rotation + R"(,
    "components": [{"type": "ShapeTool", )" + shape + R"(}, {"type": "ObjectControllerBase", "objectType": "Obstacle"}]})";
}

// The bow's edge from (0, 0) to (4, 4) meets its closing pair's neighbour, the edge from (4, 0) to
// (0, 2), where x = 2 - x/2, at about (1.33, 1.33), so the outline crosses itself. The stick has
// two points, one short of the least an outline can have. The upright piece has a valid box and
// fails on its rotation alone.
INSTANTIATE_TEST_SUITE_P(
    FlatShapes, BadLevels,
    ::testing::Values(
        BadLevelCase{"SelfIntersectingOutline",
                     FixtureLevel("Bad", "", FlatPiece("Bow", R"("shapeType": "Polygon", "points": [{"position": [0, 0]},
                       {"position": [4, 4]}, {"position": [4, 0]}, {"position": [0, 2]}])")),
                     "Bow: the outline crosses itself"},
        BadLevelCase{"FewerThanThreePoints",
                     FixtureLevel("Bad", "", FlatPiece("Stick", R"("shapeType": "Polygon", "points": [{"position": [0, 0]},
                       {"position": [4, 0]}])")),
                     "Stick: the polygon has 2 points; an outline needs 3 or more"},
        BadLevelCase{"ZeroThickness", FixtureLevel("Bad", "", FlatPiece("Thin", R"("outlineThickness": 0)")),
                     "Thin: the outline thickness 0 is not positive"},
        BadLevelCase{"NotLyingFlat",
                     FixtureLevel("Bad", "", FlatPiece("Upright", R"("boxSize": [1, 1])", R"({"euler": [0, 0, 0]})")),
                     "Upright: a flat piece must lie flat on the floor"}),
    [](const ::testing::TestParamInfo<BadLevelCase>& param) { return std::string(param.param.what); });

// The counterpart of the FlatShapes cases, so that those rules do not reject sound pieces: a
// polygon with a curved point and a circle must both pass.
TEST_F(LevelValidatorTest, AFlatPieceThatCanBeBuiltIsClean) {
  // The slab is turned by 30 degrees on top of the 90 that lay it down, and still counts as flat.
  // Its third point has handles that mirror each other, (0, 0.5) and (0, -0.5).
  const std::string pieces =
      FlatPiece("Slab", R"("shapeType": "Polygon", "points": [{"position": [0, 0]}, {"position": [2, 0]},
        {"position": [2, 1], "pointType": "MirrorBezier", "handles": [[0, 0.5], [0, -0.5]]}, {"position": [0, 1]}])",
                R"({"euler": [90, 0, 30]})") +
      FlatPiece("Disc", R"("shapeType": "Circle", "circleRadius": 0.8, "circleSegments": 12)");
  Write(root / "Levels" / "Flat.json", FixtureLevel("Flat", "", pieces));
  Catalogue({"Levels/Flat"});
  Open();
  const std::vector<LevelCheck> checks = Validate();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].clean()) << checks[0].problems.front();
}

// Cases on the Level component override the fixture's 3 shots and its three-star mark of 1 by
// repeating the key: a mark of 5 is above the 3 shots. In ShotGroupsOverTheCap each group of 40
// lies within 0..50, so only the sum, 80, breaks the cap. NoPlayer and OnlyHostages are written
// out whole, as FixtureLevel always includes a player and an enemy.
INSTANTIATE_TEST_SUITE_P(
    Problems, BadLevels,
    ::testing::Values(
        BadLevelCase{"UnknownComponent", FixtureLevel("Bad", "", R"(, {"name": "Odd", "components": [{"type": "Teleporter"}]})"),
                     "Teleporter"},
        BadLevelCase{"UnknownKind",
                     FixtureLevel("Bad", "", R"(, {"name": "Odd", "components": [{"type": "BaseObject", "objectType": "Spring"}]})"),
                     "objectType"},
        BadLevelCase{"UnknownBulletType",
                     FixtureLevel("Bad", R"(, "levelBulletTypes": [{"bulletType": "Laser", "amountOfBullets": 2}])"),
                     "bulletType"},
        BadLevelCase{"MissingMesh",
                     FixtureLevel("Bad", "", R"(, {"name": "Odd", "components": [{"type": "BaseObject", "meshName": "Wall5"}]})"),
                     "no StaticObject mesh \"Wall5\""},
        BadLevelCase{"MissingCharacterModel",
                     FixtureLevel("Bad", "", R"(, {"name": "Odd", "components": [{"type": "BaseObject", "objectType": "Character",
                                                  "meshName": "Enemy2"}, {"type": "Character"}]})"),
                     "no character model \"Enemy2\""},
        BadLevelCase{"ThreeStarsAtZero", FixtureLevel("Bad", R"(, "amountOfBullets3Stars": 0)"), "never earns three"},
        BadLevelCase{"ThreeStarsAboveTheShots", FixtureLevel("Bad", R"(, "amountOfBullets3Stars": 5)"),
                     "three stars at 5 shots, more than the 3"},
        BadLevelCase{"NoShots", FixtureLevel("Bad", R"(, "amountOfBullets": 0)"), "no shots"},
        BadLevelCase{"BossLevelInAnOrdinaryFunnel", FixtureLevel("Bad", R"(, "isBossLevel": true)"),
                     "关卡1: BadShould be regular level"},
        BadLevelCase{"CharacterInsideAWall", FixtureLevel("Bad", "", kWallAtEnemy), "Enemy stands inside Box"},
        BadLevelCase{"RouteThroughAWall", FixtureLevel("Bad", "", kWalker), "Walker: route point 1 at (0.0, 6.0) is inside Wall"},
        BadLevelCase{"NoPlayer", R"({"objects": [{"name": "Bad", "components": [{"type": "Level", "amountOfBullets": 1,
                       "amountOfBullets3Stars": 1}], "children": [{"name": "Enemy", "components": [{"type": "BaseObject",
                       "objectType": "Character", "meshName": "Enemy"}, {"type": "Character"}]}]}]})",
                     "no player"},
        BadLevelCase{"OnlyHostages",
                     R"({"objects": [{"name": "Bad", "components": [{"type": "Level", "amountOfBullets": 1, "amountOfBullets3Stars": 1}],
                       "children": [{"name": "Player", "components": [{"type": "BaseObject", "objectType": "Player", "meshName": "Player"}]},
                       {"name": "Hostage", "components": [{"type": "BaseObject", "objectType": "Character", "meshName": "Hostage"},
                       {"type": "Character"}]}]}]})",
                     "no target"},
        BadLevelCase{"MalformedFile", "{\"objects\": [", "malformed JSON"},
        // Values without bounds once hung or exhausted the game; they come back into range.
        BadLevelCase{"EndlessShots", FixtureLevel("Bad", R"(, "amountOfBullets": 2147483647)"),
                     "data: in Bad: objects[0].components[0].amountOfBullets: 2147483647 is outside 0..50 shots; set to 50"},
        BadLevelCase{"EndlessShotGroup",
                     FixtureLevel("Bad", R"(, "levelBulletTypes": [{"bulletType": "Bullet", "amountOfBullets": 100000}])"),
                     "levelBulletTypes[0].amountOfBullets: 100000 is outside 0..50 shots"},
        BadLevelCase{"ShotGroupsOverTheCap",
                     FixtureLevel("Bad", R"(, "levelBulletTypes": [{"bulletType": "Bullet", "amountOfBullets": 40},
                                                                   {"bulletType": "Shell", "amountOfBullets": 40}])"),
                     "the shot groups ask for 80 shots; a level gives at most 50"},
        BadLevelCase{"FarCamera", FixtureLevel("Bad", R"(, "cameraDistance": 1e30)"), "cameraDistance: 1e+30 is outside 0..200"},
        BadLevelCase{"EndlessIdle",
                     FixtureLevel("Bad", "", R"(, {"name": "Idler", "position": [2, 0, 9], "components": [
                         {"type": "BaseObject", "objectType": "Character", "meshName": "Enemy"},
                         {"type": "Character", "waypoints": [{"position": [2, 0, 9], "idleDuration": 1e12}]}]})"),
                     "waypoints[0].idleDuration: 1000000000000 is outside 0..3600 s; set to 3600"},
        BadLevelCase{"DeepChildren",
                     [] {
                       // The text is built by a lambda that is called on the spot, since a table
                       // row has no room for loops.
                       std::string nest;
                       // Each round opens one array and one object, so 5000 rounds nest far deeper
                       // than the 128 levels allowed.
                       for (int i = 0; i < 5000; ++i) nest += R"(, "children": [{"name": "N")";
                       // Closes every pair again: the file is well-formed JSON, and its depth is
                       // the only thing wrong with it.
                       for (int i = 0; i < 5000; ++i) nest += "}]";
                       // The last brace closes the object "Deep", which holds the whole nest.
                       return FixtureLevel("Bad", "", R"(, {"name": "Deep")" + nest + "}");
                     }(),
                     "nesting deeper than 128 levels"},
        BadLevelCase{"NegativeBombRadius",
                     FixtureLevel("Bad", "", R"(, {"name": "Barrel", "position": [2, 0, 4], "components": [{"type": "BaseObject",
                                                  "objectType": "Bomb", "meshName": "BarrelExplosive"},
                                                  {"type": "Bomb", "explosionRadius": -1.5}]})"),
                     "Barrel (Bomb): Bomb.explosionRadius -1.5 is negative"},
        BadLevelCase{"NegativeBombDelay",
                     FixtureLevel("Bad", "", R"(, {"name": "Barrel", "position": [2, 0, 4], "components": [{"type": "BaseObject",
                                                  "objectType": "Bomb", "meshName": "TNT"},
                                                  {"type": "Bomb", "explosionRadius": 3, "explosionDelay": -0.5}]})"),
                     "Barrel (Bomb): Bomb.explosionDelay -0.5 is negative"},
        // The fixture catalogue names no projectile templates.
        BadLevelCase{"GrenadeWithoutItsTemplate",
                     FixtureLevel("Bad", R"(, "levelBulletTypes": [{"bulletType": "Grenade", "amountOfBullets": 2}])"),
                     "shots of type Grenade need a projectile template (LevelAssets.grenade)"},
        BadLevelCase{"RocketWithoutItsTemplate",
                     FixtureLevel("Bad", R"(, "levelBulletTypes": [{"bulletType": "RocketLauncher", "amountOfBullets": 1}])"),
                     "shots of type RocketLauncher need a projectile template (LevelAssets.rocketLauncher)"}),
    [](const ::testing::TestParamInfo<BadLevelCase>& param) { return std::string(param.param.what); });

// The props that are switched or turn: a radio with `points`, a shield (with `padTargets` a pad
// wired to it), a spinner turning about `axis`.
std::string RadioWith(const std::string& points) {
  // An empty `points` still writes the component, with an empty list. That differs from the case
  // below that leaves the component out, though both must report the same problem.
  return R"(, {"name": "Radio", "position": [2, 0, 11], "components": [{"type": "BaseObject", "objectType": "Attractor",
      "meshName": "Radio"}, {"type": "AttractorController", "interactionPoints": [)" + points + "]}]}";
}
std::string ShieldWith(const std::string& padTargets) {
  // The id "field" is what a pad has to list among its targets to count as the shield's button.
  std::string text = R"(, {"name": "Field", "position": [-2, 0, 6], "components": [{"type": "BaseObject", "id": "field",
      "objectType": "Shield", "meshName": "ShieldWall2"}, {"type": "Shield"}]})";
  // Empty `padTargets` means no pad at all, not a pad without targets.
  if (!padTargets.empty()) text += ButtonTo("Pad", "pad", padTargets);
  return text;
}
std::string SpinnerWith(const std::string& axis) {
  // `axis` is pasted in as a JSON array, brackets included, such as [0, 0, 2].
  return R"(, {"name": "Wheel", "position": [-2, 2, 4], "components": [{"type": "BaseObject", "objectType": "SpinningObject",
      "meshName": "PaddleWheel"}, {"type": "SpinningObject", "spinAxis": )" + axis + "}]}";
}

// In ShieldWithAButtonForSomethingElse the pad targets its own id, so the level has a button but
// none that reaches the shield. The pad's wiring to itself is a problem too; the test accepts that
// line beside the expected one.
INSTANTIATE_TEST_SUITE_P(
    SwitchedProps, BadLevels,
    ::testing::Values(
        BadLevelCase{"RadioWithoutInteractionPoints", FixtureLevel("Bad", "", RadioWith("")),
                     "Radio (Attractor) has no interaction points"},
        // A radio whose file leaves its behaviour to its defaults has none either.
        BadLevelCase{"RadioWithoutItsBehaviour",
                     FixtureLevel("Bad", "", R"(, {"name": "Radio", "position": [2, 0, 11], "components": [
                       {"type": "BaseObject", "objectType": "Attractor", "meshName": "TV"}]})"),
                     "Radio (Attractor) has no interaction points"},
        BadLevelCase{"ShieldWithoutAButton", FixtureLevel("Bad", "", ShieldWith("")),
                     "Field (Shield) has no button: nothing can switch it off"},
        // A pad wired to something else does not switch it either.
        BadLevelCase{"ShieldWithAButtonForSomethingElse", FixtureLevel("Bad", "", ShieldWith(R"("pad")")),
                     "Field (Shield) has no button"},
        BadLevelCase{"SpinnerWithAZeroAxis", FixtureLevel("Bad", "", SpinnerWith("[0, 0, 0]")),
                     "Wheel (SpinningObject): spinAxis (0, 0, 0) has no direction"}),
    [](const ::testing::TestParamInfo<BadLevelCase>& param) { return std::string(param.param.what); });

// The same three props as in SwitchedProps, now set up properly: the radio has a point, the pad
// targets "field", and the axis (0, 0, 2) has a direction. An axis need not have length 1 to pass.
TEST_F(LevelValidatorTest, SwitchedPropsThatAreWiredAndTurnAboutAnAxisAreClean) {
  Write(root / "Levels" / "Props.json", FixtureLevel("Props", "", RadioWith(R"({"position": [-1, 0, -1]})") +
                                                                    ShieldWith(R"("field")") + SpinnerWith("[0, 0, 2]")));
  Catalogue({"Levels/Props"});
  Open();
  const std::vector<LevelCheck> checks = Validate();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].clean()) << checks[0].problems.front();
}

// A missing file must not stop the run or taint its neighbours: the good level keeps its own clean
// check, and the missing one gets a check at its place in the funnel.
TEST_F(LevelValidatorTest, AFunnelEntryWithoutAFileIsReported) {
  Write(root / "Levels" / "Good.json", FixtureLevel("Good"));
  Catalogue({"Levels/Good", "Levels/Missing"});
  Open();
  const std::vector<LevelCheck> checks = Validate();
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_TRUE(checks[0].clean());
  // Exactly one problem: once the file is known to be missing, nothing more is reported about its
  // contents.
  ASSERT_EQ(checks[1].problems.size(), 1u);
  EXPECT_EQ(LevelValidator::Lines(checks).back(), "Levels/Missing: no level file of this name");
}

// Every level plays with the settings and the texts: values past their ranges there are problems too.
TEST_F(LevelValidatorTest, SettingsAndTextsOutsideTheirRangesAreProblems) {
  Write(root / "Levels" / "Good.json", FixtureLevel("Good"));
  Catalogue({"Levels/Good"});
  // Lies in root, which Open adds first, so it is read in place of the shipped settings.
  // TextData.json below works the same way.
  Write(root / "GameSettings.json", R"({"type": "GameSettings", "player": {"bulletSettings": [
      {"bulletType": "Bullet", "bulletsPrShot": 100000, "maxBounces": 2147483647}]}})");
  // 1 << 20 is 1048576 bytes, far past the 2048 allowed for one text.
  Write(root / "TextData.json", R"({"textData": [{"name": "LevelTitle", "text": ")" + std::string(1 << 20, 'x') + R"("}]})");
  Open();
  const std::vector<LevelCheck> checks = Validate();
  // The level itself is sound; the settings and texts alone are enough to make the whole run not
  // clean.
  EXPECT_FALSE(LevelValidator::Clean(checks));
  const std::vector<std::string> lines = LevelValidator::Lines(checks);
  // Compares whole lines, so the value, the range and the value it is set to must all match,
  // unlike the substring search of the BadLevels cases.
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("GameSettings: problems"));
  EXPECT_TRUE(has("GameSettings: data: player.bulletSettings[0].bulletsPrShot: 100000 is outside 0..32 projectiles; set to 32"));
  EXPECT_TRUE(has("GameSettings: data: player.bulletSettings[0].maxBounces: 2147483647 is outside 0..16 ricochets; set to 16"));
  EXPECT_TRUE(has("TextData: data: textData[0].text: a text of 1048576 bytes, longer than the 2048 bytes allowed; cut to 2048 bytes"));
}

// With no levels there is nothing to check one by one, and an empty result would look clean. The
// funnel therefore gets a check of its own, under the funnel file's path.
TEST_F(LevelValidatorTest, AFunnelWithoutLevelsIsAProblem) {
  Catalogue({});
  Open();
  const std::vector<LevelCheck> checks = Validate();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_FALSE(LevelValidator::Clean(checks));
  EXPECT_EQ(LevelValidator::Lines(checks).back(), "Funnels/C: funnel C lists no levels: the game cannot start it");
}

TEST_F(LevelValidatorTest, TheScopeNamesOneFunnelAndOneLevelAndReportsProgress) {
  for (const char* name : {"A0", "A1", "A2"}) Write(root / "Levels" / (std::string(name) + ".json"), FixtureLevel(name));
  Catalogue({"Levels/A0", "Levels/A1", "Levels/A2"});
  Open();
  LevelValidator validator(*store);
  std::vector<std::string> progress;
  // The scope holds the funnel's name, a level index counted from 0 and a callback for progress.
  // Index 1 picks A1, which the progress line calls "level 2 of 3".
  ValidateScope scope{"C", 1, [&](const std::string& line) { progress.push_back(line); }};
  std::vector<LevelCheck> checks = validator.ValidateAll(scope);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].file, "Levels/A1");
  EXPECT_TRUE(checks[0].clean());
  EXPECT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), "funnel C level 2 of 3: Levels/A1");
  // Index 3 is one past the last of three levels. It must give a check with a problem, since an
  // empty list would read as success. No callback is passed here, so reporting progress has to be
  // optional.
  checks = validator.ValidateAll({"C", 3, nullptr});
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].problems, std::vector<std::string>{"funnel C has 3 levels (0..2); there is no level 3"});
  // Without an index the scope covers the whole funnel; an unknown funnel name is again a problem
  // and not an empty result.
  checks = validator.ValidateAll({"Z", std::nullopt, nullptr});
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].problems, std::vector<std::string>{"the catalogue has no funnel named \"Z\""});
}

// The rule depends on the index alone: a level is a boss level where index % 5 is 4, and an
// ordinary one elsewhere. Both ways of breaking it are covered.
TEST_F(LevelValidatorTest, InABossFunnelEveryFifthLevelAndOnlyThatIsABossLevel) {
  std::vector<std::string> list;
  // Six levels, so that the list goes one past the fifth and shows that index 5 is ordinary again.
  for (int i = 0; i < 6; ++i) {
    const std::string name = "B" + std::to_string(i);
    // Index 3 claims a boss, index 4 (the fifth) does not: both are wrong.
    Write(root / "Levels" / (name + ".json"), FixtureLevel(name, i == 3 ? R"(, "isBossLevel": true)" : ""));
    list.push_back("Levels/" + name);
  }
  Catalogue(list, true);
  Open();
  const std::vector<LevelCheck> checks = Validate();
  ASSERT_EQ(checks.size(), 6u);
  // These four neither claim to be a boss level nor stand in a boss place, so the two wrong levels
  // must not affect them.
  for (int i : {0, 1, 2, 5}) EXPECT_TRUE(checks[size_t(i)].clean()) << i;
  ASSERT_EQ(checks[3].problems.size(), 1u);
  // The message counts from 1: index 3 is shown as 4, and index 4 below as 5.
  EXPECT_EQ(checks[3].problems[0], "funnel C: 关卡4: B3Should be regular level");
  ASSERT_EQ(checks[4].problems.size(), 1u);
  EXPECT_EQ(checks[4].problems[0], "funnel C: 关卡5: B4Should be boss level");
}

TEST_F(LevelValidatorTest, TheShippedLevelsAreClean) {
  // Leaves the fixture root out; the catalogue, the funnels and the levels are then the shipped
  // ones.
  Open(false);
  const std::vector<LevelCheck> checks = Validate();
  int inC = 0, inB = 0, bossesInB = 0;
  for (const LevelCheck& c : checks) {
    EXPECT_TRUE(c.clean()) << c.file << ": " << (c.problems.empty() ? "" : c.problems.front());
    if (c.funnel == "C") ++inC;
    if (c.funnel == "B") ++inB;
    // Counts the boss places by index, not levels that claim to be a boss. Whether each level's
    // own flag fits its place is covered by clean() above.
    if (c.funnel == "B" && c.index % 5 == 4) ++bossesInB;
  }
  // Lower bounds, so levels can be added to the funnels without touching this test, while an empty
  // or cut-down run still fails.
  EXPECT_GE(inC, 15);
  EXPECT_GE(inB, 10) << "the boss funnel is validated too";
  // Holds when the indices run from 0 without gaps: 12 levels would have boss places at 4 and 9,
  // which is 2, and 12 / 5 is 2 as well.
  EXPECT_EQ(bossesInB, inB / 5);
}

// The app: --validate prints the verdicts and exits 0 on the shipped levels, 1 once a level is bad.
std::string RunApp(const std::string& command, int& code) {
  // One file per process, reused by each call and removed before returning, so calls must not
  // overlap within a process.
  const std::string out = (fs::temp_directory_path() / ("trickshot-validate-" + std::to_string(::getpid()) + ".txt")).string();
  // The command goes through the shell, which lets a caller put environment variables in front of
  // it. Only standard output is kept; standard error is dropped.
  const int status = std::system((command + " > '" + out + "' 2>/dev/null").c_str());
  // std::system returns a wait status, not the exit code, so the code has to be taken out of it.
  // If the shell did not exit normally, -1 is given, which matches neither expected code.
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(out);
  return text.str();
}

TEST_F(LevelValidatorTest, TheAppExitsZeroOnTheShippedLevelsAndOneWithABadLevel) {
  // Both variables come from the test runner: one leads to the built app, the other to the assets
  // that are copied below.
  const char* build = std::getenv("TRICKSHOT_BUILD_DIR");
  const char* sourceDir = std::getenv("TRICKSHOT_SOURCE_DIR");
  ASSERT_TRUE(build && sourceDir) << "run under ctest, which sets TRICKSHOT_BUILD_DIR and TRICKSHOT_SOURCE_DIR";
  const fs::path app = fs::path(build) / "app" / "trickshot";
  const fs::path source = sourceDir;
  int code = -1;
  std::string out = RunApp("'" + app.string() + "' --validate --data-dir '" + (root / "data").string() + "'", code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Levels/L01: ok: funnel C level 1 \"L01\""), std::string::npos) << out;
  EXPECT_EQ(out.find(": problems:"), std::string::npos) << out;
  std::istringstream lines(out);
  // Everything on standard output has to be a verdict on a level, so an extra line printed there
  // by the app fails the test.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("Levels/", 0), 0u) << line;

  // A copy of the shipped assets whose funnel C also lists a level with an unknown mesh.
  const fs::path copy = root / "source";
  // The bad level goes into a copy under root, so the real source tree is not changed and TearDown
  // removes the copy.
  fs::create_directories(copy);
  fs::copy(source / "assets", copy / "assets", fs::copy_options::recursive);
  Write(copy / "assets" / "Levels" / "Bad.json",
        FixtureLevel("Bad", "", R"(, {"name": "Odd", "components": [{"type": "BaseObject", "meshName": "Wall5"}]})"));
  // Overwrites the copied funnel with two entries: a shipped level and the bad one. The rest of
  // the copied catalogue stays as it was.
  Write(copy / "assets" / "Funnels" / "C.json", R"({"type": "LevelFunnelDataAsset", "levels": ["Levels/L01", "Levels/Bad"]})");
  // The variable is set in front of the command, so it applies to this one run and leaves the
  // environment of the test process alone.
  out = RunApp("TRICKSHOT_SOURCE_DIR='" + copy.string() + "' '" + app.string() + "' --validate --data-dir '" +
                (root / "data").string() + "'",
            code);
  EXPECT_EQ(code, 1) << out;
  // The level file gives no objectType, yet the message says StaticObject: that is the type an
  // object has when its file names none.
  EXPECT_NE(out.find("Levels/Bad: Odd (StaticObject): the mesh library has no StaticObject mesh \"Wall5\""), std::string::npos)
      << out;
}

}  // namespace
}  // namespace trickshot
