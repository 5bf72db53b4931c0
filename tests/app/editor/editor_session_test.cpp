// The editor over the shipped game, headless: a scripted edit session (place a wall, move an enemy,
// undo, redo, save) gives the expected file and undo past the start is harmless; a level the
// validator rejects is not saved; a play-test runs the edited level through the game's loop and
// comes back with the edits intact.
#include "app/editor/imgui_layer.h"
#include "tests/src/levels/funnel_levels.h"
#include "app/editor/level_editor.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/device.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/platform_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "src/game/game_manager.h"
#include "src/characters/character.h"
#include "src/game/game_types.h"
#include "src/objects/base_object.h"
#include "src/objects/button_controller.h"
#include "src/objects/flat_world.h"
#include "src/objects/switch_pickup.h"
#include "src/player/scripted_aim.h"
#include "src/services/sdk_simulator.h"
#include "tests/src/game_state_reset.h"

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



// Runs the level editor on a headless engine with null audio and render backends and checks what
// its calls leave behind. For each test the fixture registers the game types, adds the engine
// systems, opens the stores, fetches the game manager and hangs a fresh LevelEditor on a scene
// object. A test then opens a level, edits it by object path or selection, and reads the results
// from the document's JSON, the undo history, the preview scene or the saved file. Log level, time
// scale and the default key-value store are process-wide, so TearDown sets them back for the next
// test.
class EditorSession : public ::testing::Test {
 protected:
  // Order matters here: the engine systems and the stores come first, then the game manager, and
  // the editor last, because its scene object lives in the world the others set up.
  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    // Process id plus test name keeps test processes that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("trickshot-editor-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a folder of the same name, since process ids
    // are reused.
    fs::remove_all(root_);
    // copy_file in TinyPlace does not create folders, so Levels has to exist beforehand.
    fs::create_directories(root_ / "Levels");
    RegisterGameTypes();
    platform_ = &engine_.AddSystem<engine::PlatformSystem>(engine_, nullptr);
    // The same 1400 by 940 is given to the platform, the render target and the Device below; keep
    // the three equal when changing it.
    platform_->SetHeadlessScreenSize({1400, 940});
    engine_.AddSystem<engine::PhysicsSystem>(engine_);
    engine_.AddSystem<engine::Physics2DSystem>(engine_, FlatWorld::Settings());
    engine_.AddSystem<engine::AnimationSystem>();
    engine_.AddSystem<engine::UISystem>(engine_);
    engine_.AddSystem<engine::AudioSystem>(std::make_unique<engine::NullAudioBackend>());
    auto& render = engine_.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
    render.SetTargetSize(1400, 940);
    engine::Device::SetScreenSize({1400, 940});
    engine_.AddSystem<ImGuiLayer>(engine_);
    store_ = std::make_unique<engine::AssetStore>();
    store_->AddDefaultRoots();
    // Saved values go under the test's own folder, so a run neither reads nor changes the player
    // data of the machine.
    engine::KeyValueStore::OpenDefault(root_ / "data");
    SdkSimulator::Reset({});
    manager_ = GameManager::Instance();
    ASSERT_NE(manager_, nullptr);
    manager_->CleanupGameScene();
    editor_ = engine::CreateObject("LevelEditor")->AddComponent<LevelEditor>();
  }
  // Runs before the members are destroyed, so the scene is cleared while the engine and the asset
  // store still exist. The key-value store is reset before the folder it was opened in is deleted.
  void TearDown() override {
    fixtures::ClearScene(engine_);
    fixtures::ReleaseGameData();
    // The editor holds time at scale 0 while a level is being edited; left so, the next test in
    // this process would start with time standing still.
    engine::Time::SetTimeScale(1);
    store_.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root_);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  // The small fixture level, copied where a save may write it.
  LevelPlace TinyPlace() {
    // copy_file throws when the target exists, so a test can call this once. Saves then go to the
    // copy and the fixture in the source tree keeps its text.
    fs::copy_file(SourceDir() / "tests" / "app" / "editor" / "fixtures" / "Tiny.json", root_ / "Levels" / "Tiny.json");
    return {"Levels/Tiny", root_ / "Levels" / "Tiny.json", "C", 0, false};
  }
  // Looks an entry up by kind and mesh and skips flat ones, which may share both with the upright
  // piece. A miss marks the test failed but does not stop it: the caller goes on with a default
  // entry.
  PaletteEntry Entry(ObjectType kind, const std::string& mesh) {
    for (const PaletteEntry& e : BuildPalette())
      if (e.kind == kind && e.meshName == mesh && !e.flat()) return e;
    ADD_FAILURE() << "no palette entry for " << mesh;
    return {};
  }
  // Steps the engine by a fixed 1/60 s, so results do not depend on how fast the machine runs.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.RunFrame(1.0f / 60);
  }

  fs::path root_;
  engine::Engine engine_;
  // Belongs to the engine, like the editor component below belongs to its scene object; the
  // fixture just points at them.
  engine::PlatformSystem* platform_ = nullptr;
  std::unique_ptr<engine::AssetStore> store_;
  GameManager* manager_ = nullptr;
  LevelEditor* editor_ = nullptr;
};

// Two recorded edits, the placement and the move, carry the whole test: that is why undo and redo
// succeed exactly twice further down.
TEST_F(EditorSession, AScriptedEditSessionSavesTheExpectedFile) {
  const LevelPlace place = TinyPlace();
  std::string error;
  ASSERT_TRUE(editor_->Open(place, error)) << error;
  // A copy, not a reference into the document, so the later edits cannot change what they are
  // compared with.
  const Json original = editor_->document().json();

  // Place a wall (the point lands on the half-unit grid), move the enemy, undo, redo.
  const ObjectPath wall = editor_->Place(Entry(ObjectType::StaticObject, "Wall4"), Vec3(1.3f, 0, 5.2f));
  // A path is a list of child indexes from the top: object 0, its child 0 (Blocks), and there the
  // second child, since the floor is child 0.
  ASSERT_EQ(wall, (ObjectPath{0, 0, 1})) << "a wall goes under Blocks, after the floor";
  ASSERT_NE(editor_->scene().PreviewObject(wall), nullptr) << "the preview shows the new wall";
  const std::optional<ObjectPath> enemy = editor_->FindByName("Enemy");
  ASSERT_TRUE(enemy);
  editor_->Select(*enemy);
  editor_->MoveSelection(Vec3(-1.5f, 0, 2));
  const Json edited = editor_->document().json();
  EXPECT_TRUE(editor_->Undo());
  // Without this an Undo that returned true and did nothing would pass, as Redo would then also
  // end at the edited state.
  EXPECT_NE(editor_->document().json(), edited);
  EXPECT_TRUE(editor_->Redo());
  EXPECT_EQ(editor_->document().json(), edited);

  std::vector<std::string> problems;
  // The message looks into the list only if it has an entry, because Save can fail without this
  // test knowing why.
  ASSERT_TRUE(editor_->Save(problems)) << (problems.empty() ? "" : problems[0]);
  // Compared as text, so the layout and number forms must match the expected file, not just the
  // values.
  EXPECT_EQ(Read(place.file), Read(SourceDir() / "tests" / "app" / "editor" / "fixtures" / "Tiny.expected.json"));
  EXPECT_FALSE(editor_->Dirty());

  // Undo past the start stops there and leaves the opened level; redo comes all the way back.
  EXPECT_TRUE(editor_->Undo());
  EXPECT_TRUE(editor_->Undo());
  EXPECT_FALSE(editor_->Undo());
  EXPECT_FALSE(editor_->Undo());
  EXPECT_EQ(editor_->document().json(), original);
  // Dirty is measured against the last save, not the opened level: the document is back at its
  // original, but the file now holds the two edits.
  EXPECT_TRUE(editor_->Dirty());
  EXPECT_TRUE(editor_->Redo());
  EXPECT_TRUE(editor_->Redo());
  EXPECT_FALSE(editor_->Redo());
  EXPECT_EQ(editor_->document().json(), edited);
}

// Duplicating leaves the copies selected in the order of their originals, which is what lets
// DeleteSelection below remove the copies and not the originals.
TEST_F(EditorSession, DuplicateDeleteAndSeveralAtOnce) {
  std::string error;
  ASSERT_TRUE(editor_->Open(TinyPlace(), error)) << error;
  const ObjectPath floor = *editor_->FindByName("Floor");
  const ObjectPath enemy = *editor_->FindByName("Enemy");
  editor_->Select(floor);
  // The second argument adds to the selection; without it the floor would be dropped and one
  // object copied.
  editor_->Select(enemy, true);
  editor_->DuplicateSelection();
  ASSERT_EQ(editor_->selection().size(), 2u);
  EXPECT_EQ(editor_->document().NameOf(editor_->selection()[0]), "Floor 2");
  EXPECT_EQ(editor_->document().NameOf(editor_->selection()[1]), "Enemy 2");
  // The copies stand a grid step aside, the enemy's route with it.
  const Json* route = editor_->document().FindComponent(*editor_->FindByName("Enemy 2"), "Character");
  ASSERT_NE(route, nullptr);
  EXPECT_EQ((*route)["waypoints"][1]["position"], Json::parse("[2.5, 0, 8]"));
  editor_->DeleteSelection();
  EXPECT_FALSE(editor_->FindByName("Enemy 2"));
  EXPECT_FALSE(editor_->FindByName("Floor 2"));
  // One step takes back the deletion, not the duplication before it, so the copy is there again.
  EXPECT_TRUE(editor_->Undo());
  EXPECT_TRUE(editor_->FindByName("Enemy 2"));
}

// Counts history steps along with the edits: 1 for the changed field, 2 for the waypoints, 1 for
// the placed prop and 1 for its offset make the 5 at the end.
TEST_F(EditorSession, FieldsRoutesAndMovesAreEditedInTheFile) {
  std::string error;
  ASSERT_TRUE(editor_->Open(TinyPlace(), error)) << error;
  const ObjectPath enemy = *editor_->FindByName("Enemy");
  // Copied before the edit, since the edit may rewrite the component it is read from.
  const Json routeBefore = editor_->document().FindComponent(enemy, "Character")->at("waypoints");
  // A field changed through the component: only that key is written, the route keeps its form.
  ASSERT_TRUE(editor_->EditComponent(enemy, "Character", 0, [](engine::Component& c) {
    dynamic_cast<Character&>(c).isBoss = true;
    return true;
  }));
  const Json* character = editor_->document().FindComponent(enemy, "Character");
  EXPECT_EQ(character->at("isBoss"), true);
  EXPECT_EQ(character->at("waypoints"), routeBefore);
  EXPECT_EQ(character->size(), 3u) << "type, waypoints and the changed isBoss";
  // A callback that returns false reports no change: EditComponent returns false too and the
  // history stays at one step.
  EXPECT_FALSE(editor_->EditComponent(enemy, "Character", 0, [](engine::Component&) { return false; }));
  EXPECT_EQ(editor_->history().size(), 1u);

  // Waypoints: the first one is where the character stands.
  editor_->SetWaypoint(enemy, 1, Vec3(3, 0, 8));
  // Moving waypoint 0 must also move the object itself, so its own position is checked below
  // against the same three numbers.
  editor_->SetWaypoint(enemy, 0, Vec3(0.5f, 0, 7.5f));
  const Json& route = editor_->document().FindComponent(enemy, "Character")->at("waypoints");
  EXPECT_EQ(route[1]["position"], Json::parse("[3, 0, 8]"));
  EXPECT_EQ(route[0]["position"], Json::parse("[0.5, 0, 7.5]"));
  EXPECT_EQ(editor_->document().Find(enemy)->at("position"), Json::parse("[0.5, 0, 7.5]"));

  // A moving prop's way: its mover gets the offset (and is written into the file for it).
  const std::vector<PaletteEntry> palette = BuildPalette();
  // The search needs begin and end of one and the same list, so the palette is kept in a local.
  const auto moving = std::find_if(palette.begin(), palette.end(), [](const PaletteEntry& e) {
    return e.kind == ObjectType::MoveableObject && !e.flat();
  });
  ASSERT_NE(moving, palette.end());
  const ObjectPath mover = editor_->Place(*moving, Vec3(-2, 0, 4));
  editor_->SetMoverOffset(mover, Vec3(0, 0, 2));
  EXPECT_EQ(editor_->document().FindComponent(mover, "ObjectMovementController3D")->at("moveToPosition"),
            Json::parse("[0, 0, 2]"));
  EXPECT_EQ(editor_->history().size(), 5u);
}

// Opens a shipped level in place but never saves, so the file in the assets stays as it is.
TEST_F(EditorSession, AReferenceIsWrittenAsTheTargetsId) {
  std::string error;
  // L25: a pad drops a weight.
  const std::vector<std::string> names = levels::FunnelCLevelNames();
  // If the name is missing, find returns the end and the index equals the list's size, which the
  // next check catches.
  const int l25 = int(std::find(names.begin(), names.end(), "L25") - names.begin());
  ASSERT_LT(l25, int(names.size())) << "funnel C lists L25";
  const std::optional<LevelPlace> place = FindLevelPlace("C", l25, error);
  ASSERT_TRUE(place) << error;
  ASSERT_TRUE(editor_->Open(*place, error)) << error;
  const ObjectPath pad = *editor_->FindByName("Pad");
  const ObjectPath floor = *editor_->FindByName("Floor");
  ASSERT_EQ(editor_->document().FindComponent(pad, "ButtonController")->at("targets"), Json::parse(R"(["weight"])"));
  // The callback stores a live object pointer in the component; turning it into an id in the JSON
  // is the editor's part, and that is what is tested.
  BaseObject* floorProp = editor_->scene().TemplateObject(floor)->GetComponent<BaseObject>();
  ASSERT_TRUE(editor_->EditComponent(pad, "ButtonController", 0, [&](engine::Component& c) {
    dynamic_cast<ButtonController&>(c).targets.push_back(floorProp);
    return true;
  }));
  EXPECT_EQ(editor_->document().FindComponent(pad, "ButtonController")->at("targets"), Json::parse(R"(["weight", "floor"])"));
  const Json* floorBase = editor_->document().FindComponent(floor, "BaseObject");
  EXPECT_EQ(floorBase->at("id"), "floor");
  EXPECT_EQ(std::next(floorBase->begin()).key(), "id") << "the id follows the type, as in the shipped files";
  // The new target and the id given to the floor are one step: a single Undo must remove the id as
  // well, or the file would keep a leftover from an edit that was taken back.
  EXPECT_TRUE(editor_->Undo());
  EXPECT_FALSE(editor_->document().FindComponent(floor, "BaseObject")->contains("id"));
}

// Goes from a level without problems to exactly one and back to none, so each validator answer can
// be put down to the last edit.
TEST_F(EditorSession, ANewRadioHasItsStandingSpotsAndATokenCanSwitchANewShield) {
  const LevelPlace place = TinyPlace();
  std::string error;
  ASSERT_TRUE(editor_->Open(place, error)) << error;
  const ObjectPath radio = editor_->Place(Entry(ObjectType::Attractor, "Radio"), Vec3(2, 0, 10));
  const Json* points = editor_->document().FindComponent(radio, "AttractorController");
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->at("interactionPoints").size(), 2u);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(editor_->Validate().empty()) << editor_->Validate().front();

  // A shield that nothing switches is refused until a token is wired to it.
  const ObjectPath field = editor_->Place(Entry(ObjectType::Shield, "ShieldWall2"), Vec3(-2, 0, 6));
  std::vector<std::string> problems = editor_->Validate();
  // Exactly one problem also shows that the radio placed before still passes. The check is fatal
  // because problems[0] is read next.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("(Shield) has no button"), std::string::npos) << problems[0];
  const std::vector<PaletteEntry> palette = BuildPalette();
  const auto tokenEntry = std::find_if(palette.begin(), palette.end(), [](const PaletteEntry& e) { return e.switchToken; });
  ASSERT_NE(tokenEntry, palette.end());
  const ObjectPath token = editor_->Place(*tokenEntry, Vec3(-1, 0, 4));
  BaseObject* fieldProp = editor_->scene().TemplateObject(field)->GetComponent<BaseObject>();
  ASSERT_TRUE(editor_->EditComponent(token, "SwitchPickup", 0, [&](engine::Component& c) {
    dynamic_cast<SwitchPickup&>(c).targets.push_back(fieldProp);
    return true;
  }));
  // The shield's id is made by the edit above, so it is read from the document instead of being
  // spelled out here.
  const std::string id = editor_->document().FindComponent(field, "BaseObject")->at("id");
  EXPECT_EQ(editor_->document().FindComponent(token, "SwitchPickup")->at("targets"), Json::array({id}));
  problems = editor_->Validate();
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// Both refusals are checked on disk as well as by the return value: a failed save must leave the
// old text and write no file elsewhere.
TEST_F(EditorSession, ALevelTheValidatorRejectsIsNotSaved) {
  const LevelPlace place = TinyPlace();
  std::string error;
  ASSERT_TRUE(editor_->Open(place, error)) << error;
  const std::string before = Read(place.file);
  editor_->Select(*editor_->FindByName("Player"));
  editor_->DeleteSelection();
  std::vector<std::string> problems;
  EXPECT_FALSE(editor_->Save(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "no player (a Player prop)");
  EXPECT_EQ(Read(place.file), before);
  // Saving under a name that could leave the levels folder is refused too.
  EXPECT_TRUE(editor_->Undo());
  EXPECT_FALSE(editor_->Save(problems, "../Tiny"));
  // From the Levels folder, "../Tiny" would end up here, one folder up.
  EXPECT_FALSE(fs::exists(root_ / "Tiny.json"));
}

// The document and its history must not notice the play-test, while the scene is swapped twice:
// preview to game, then game to a rebuilt preview.
TEST_F(EditorSession, APlayTestRunsTheEditedLevelAndComesBackWithTheEditsIntact) {
  std::string error;
  const std::optional<LevelPlace> place = FindLevelPlace("C", 0, error);
  ASSERT_TRUE(place) << error;
  ASSERT_TRUE(editor_->Open(*place, error)) << error;
  // The enemy a step further back, still in the straight line of the level's solution.
  editor_->Select(*editor_->FindByName("Enemy"));
  editor_->MoveSelection(Vec3(0, 0, 1));
  const Json edited = editor_->document().json();
  const size_t steps = editor_->history().size();
  Frames(2);

  editor_->StartPlayTest();
  ASSERT_TRUE(editor_->playTesting());
  ASSERT_NE(manager_->gameController.get(), nullptr);
  EXPECT_EQ(editor_->scene().previewLevel(), nullptr) << "the editor's preview makes way for the game";
  engine::InputScript script;
  ASSERT_TRUE(engine::ParseInputScript(Read(SourceDir() / "tests/src/levels/solutions/L01.txt"), "L01.txt", script, error));
  auto player = std::make_unique<engine::ScriptedInputPlayer>(std::move(script));
  // Set before the player is handed over: after the move the local pointer is empty.
  player->SetAimMapper(MakeScriptedAimMapper());
  platform_->SetScript(std::move(player));
  // At most 60 * 20 = 1200 frames, 20 seconds of game time. A try that never ends then fails the
  // check below instead of hanging the run.
  for (int i = 0; i < 60 * 20 && editor_->playTesting(); ++i) Frames(1);
  // Takes the scripted input away, so it cannot reach the editor in the frames that follow.
  platform_->SetScript(nullptr);

  ASSERT_FALSE(editor_->playTesting()) << "the end of the try returns to the editor";
  ASSERT_TRUE(editor_->lastPlayTest());
  EXPECT_EQ(editor_->lastPlayTest()->result, "Won");
  EXPECT_EQ(editor_->lastPlayTest()->shotsFired, 1);
  EXPECT_EQ(editor_->document().json(), edited);
  EXPECT_EQ(editor_->history().size(), steps);
  Frames(2);
  EXPECT_EQ(manager_->gameController.get(), nullptr);
  EXPECT_NE(editor_->scene().previewLevel(), nullptr);
  EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "the edited level stands still again";
  // The moved enemy stands where the edit put it, in the rebuilt preview.
  engine::SceneObject* shown = editor_->scene().PreviewObject(*editor_->FindByName("Enemy"));
  ASSERT_NE(shown, nullptr);
  // The enemy was moved by 1 in z before the play-test; 10 is its place after that move, compared
  // with a small tolerance because the transform holds floats.
  EXPECT_NEAR(shown->transform().position().z, 10.0f, 1e-4f);

  // The key (here its operation) ends a try at once, with the same result for the document.
  editor_->StartPlayTest();
  // Half a second, so the try is under way when it is stopped.
  Frames(30);
  editor_->StopPlayTest();
  // Read without running another frame: StopPlayTest has the result ready when it returns.
  EXPECT_EQ(editor_->lastPlayTest()->result, "Stopped");
  EXPECT_EQ(editor_->document().json(), edited);
}

}  // namespace
}  // namespace trickshot::editor
