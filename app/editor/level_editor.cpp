/*
 * Runs an in-game editor over a level held as a JSON document, with a scene rebuilt from it for
 * display. Open fills the document; the edit operations change it through Edit, which records the
 * states before and after and refreshes the scene, and Undo and Redo put recorded states back.
 * Objects are named by index paths, so a path holds good only until an insert or removal shifts
 * its siblings. Save writes only what Validate accepts. While playTesting_ is set, Update serves
 * the play-test and skips the editing steps, until StopPlayTest cleans up the game and rebuilds
 * the preview.
 */
#include "app/editor/level_editor.h"

#include "app/editor/imgui_layer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/data/prefab.h"
#include "engine/platform/input.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/level.h"
#include "src/game/level_assets.h"
#include "src/game/level_validator.h"
#include "src/game/player_data.h"
#include "src/replay/replay_manager.h"
#include "src/ui/canvas_controller.h"

#include <fmt/format.h>

#include <algorithm>

namespace trickshot::editor {

using engine::Vec3;

// Resolves in stages: the funnel, the level, then its file on disk. The first stage that fails
// fills error and returns nothing, so a returned place names a file that was found, which Open and
// Save build on.
std::optional<LevelPlace> FindLevelPlace(const std::string& funnel, int index, std::string& error) {
  LevelAssets* assets = LevelAssets::Instance();
  if (!assets) {
    error = "the level catalogue cannot be loaded";
    return std::nullopt;
  }
  const std::string name = funnel.empty() ? LevelAssets::FunnelToUse() : funnel;
  const LevelFunnelDataAsset* data = nullptr;
  // The loop runs to the end, so with two funnels of one name the later entry wins.
  for (const LevelAssets::FunnelData& f : assets->funnelData)
    if (f.funnelName == name) data = f.funnel.get();
  if (!data) {
    error = fmt::format("the catalogue has no funnel \"{}\"", name);
    return std::nullopt;
  }
  // A slot of the list can be null, so an index in range is not enough. With 10 levels, indexes 0
  // to 9 pass this test if their slots are filled, and 10 gives the error.
  if (index < 0 || index >= int(data->levels.size()) || !data->levels[size_t(index)]) {
    error = fmt::format("funnel {} has no level {} (it has {})", name, index, data->levels.size());
    return std::nullopt;
  }
  LevelPlace place;
  place.resource = data->levels[size_t(index)]->path();
  place.funnel = name;
  place.index = index;
  place.bossFunnel = data->isBossLevels;
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  // Having no asset store ends the same way as having no file for the level: with the error below.
  const std::optional<std::filesystem::path> file = store ? store->FindFile(place.resource, {"json"}) : std::nullopt;
  if (!file) {
    error = fmt::format("no file holds level {}", place.resource);
    return std::nullopt;
  }
  place.file = *file;
  return place;
}

void LevelEditor::Awake() { palette_ = BuildPalette(); }

void LevelEditor::OnDestroy() {
  if (playTesting_) StopPlayTest();
}

// Prefers the game manager's main camera and falls back to the engine's when there is no manager
// or it has no camera. StartPlayTest checks the result for null before using it.
engine::Camera* LevelEditor::camera() const {
  GameManager* manager = GameManager::Existing();
  return manager && manager->mainCamera ? manager->mainCamera.get() : engine::Camera::main();
}

void LevelEditor::SetStatus(std::string text) {
  // Logged first, because the move below leaves text without a dependable value. Edit sets status_
  // directly instead, so the label of an edit does not reach the log.
  engine::Log::Info("Editor: {}", text);
  status_ = std::move(text);
}

// --- opening and saving ---

bool LevelEditor::Open(const LevelPlace& place, std::string& error) {
  std::string text;
  if (!ReadTextFile(place.file, text, error)) return false;
  // Parsed into a local, so a file that fails to read or parse leaves the level already open, its
  // history and its selection untouched.
  LevelDocument document;
  if (!document.Parse(text, error)) {
    error = fmt::format("{}: {}", place.resource, error);
    return false;
  }
  place_ = place;
  document_ = std::move(document);
  savedJson_ = document_.json();
  // Compares the file's own text with what a save would write. When they differ, Dirty() is true
  // from the start, before the first edit.
  savedCanonical_ = document_.Text() == text;
  // The recorded states and selected paths belong to the document just replaced; an undo into them
  // would bring the old level's content back under the new place_.
  history_.Clear();
  selection_.clear();
  if (imgui_ == nullptr)
    if (engine::Engine* e = engine::Engine::CurrentOrNull()) imgui_ = e->GetSystem<ImGuiLayer>();
  // The view the player gets: the level's camera distance from the settings' focus point.
  focus_ = GameSettings::CameraFocus().cameraPosition;
  // Needs place_ and document_ set already, and has to come before the distance is read, since
  // that comes from the preview level built here.
  Rebuild();
  if (Level* level = scene_.previewLevel()) distance_ = level->CameraDistance();
  if (!savedCanonical_)
    SetStatus(fmt::format("Opened {} (its file is not in the canonical layout; a save rewrites the layout)", place.resource));
  else
    SetStatus(fmt::format("Opened {}", place.resource));
  return true;
}

// Checks the document in memory, unsaved edits included. A missing store is reported as a problem
// rather than as an empty list, because Save takes an empty list as a pass.
std::vector<std::string> LevelEditor::Validate() {
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  if (!store) return {"no asset store to validate against"};
  LevelValidator validator(*store);
  const LevelCheck check =
      validator.ValidateDocument(document_.json(), place_.resource, place_.funnel, place_.index, place_.bossFunnel);
  std::vector<std::string> lines;
  for (const std::string& p : check.problems) lines.push_back(p);
  return lines;
}

bool LevelEditor::Save(std::vector<std::string>& problems, const std::string& name) {
  problems = Validate();
  // The problems go to the caller and are also kept for problems(). A failed write further down
  // replaces both with its single error.
  problems_ = problems;
  if (!problems.empty()) {
    SetStatus(fmt::format("Not saved: the validator finds {} problem{} in the level", problems.size(),
                          problems.size() == 1 ? "" : "s"));
    return false;
  }
  const std::string target = name.empty() ? place_.name() : name;
  std::string error;
  const std::string text = document_.Text();
  if (!WriteLevelFile(place_.file.parent_path(), target, text, error)) {
    problems = problems_ = {error};
    SetStatus("Not saved: " + error);
    return false;
  }
  // Only a save under the opened level's own name resets Dirty(). Writing Level7 out as Level7b
  // leaves it as it was, because the opened file still holds its old text.
  if (target == place_.name()) {
    savedJson_ = document_.json();
    savedCanonical_ = true;
  }
  SetStatus(fmt::format("Saved {}", (place_.file.parent_path() / (target + ".json")).string()));
  return true;
}

// --- selection ---

void LevelEditor::Select(const ObjectPath& path, bool add) {
  if (!document_.Find(path)) return;
  if (!add) selection_.clear();
  // Without add the list is empty by now, so the path becomes the whole selection. With add the
  // path is toggled: from A and B, adding B leaves A, and adding C gives A, B, C.
  auto it = std::find(selection_.begin(), selection_.end(), path);
  if (it != selection_.end()) {
    if (add) selection_.erase(it);
    return;
  }
  selection_.push_back(path);
}

std::optional<ObjectPath> LevelEditor::FindByName(const std::string& name) const {
  for (const ObjectPath& p : document_.Walk())
    if (document_.NameOf(p) == name) return p;
  return std::nullopt;
}

// Puts the paths in ascending order without repeats. DuplicateSelection and DeleteSelection depend
// on that order, as they walk the list from its end to keep earlier paths valid.
void LevelEditor::SortSelection() {
  std::sort(selection_.begin(), selection_.end());
  selection_.erase(std::unique(selection_.begin(), selection_.end()), selection_.end());
  // An object inside another selected one moves with it already.
  std::erase_if(selection_, [&](const ObjectPath& p) {
    return std::any_of(selection_.begin(), selection_.end(), [&](const ObjectPath& q) {
      return q.size() < p.size() && std::equal(q.begin(), q.end(), p.begin());
    });
  });
}

// --- edits ---

void LevelEditor::Rebuild() {
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  // The last argument asks for the preview, which is left out during a play-test. playTesting_
  // therefore has to be set or cleared before this call, not after it.
  scene_.Rebuild(document_, place_.resource, store, !playTesting_);
  // An undo can leave selected paths that lead nowhere. A path that still resolves is kept, even
  // when a different object now stands at that index.
  std::erase_if(selection_, [&](const ObjectPath& p) { return !document_.Find(p); });
}

void LevelEditor::SyncPlacement() {
  std::vector<ObjectPath> moved = selection_;
  // The dragged object need not be selected, so its path is added. If it is in both places, it is
  // just written twice with the same values.
  if (!drag_.target.empty()) moved.push_back(drag_.target);
  for (const ObjectPath& p : moved) {
    if (!document_.Find(p)) continue;
    // The object is looked up in both the preview and the template, and either lookup may give
    // null. Both get the document's values, so they agree until the rebuild.
    for (engine::SceneObject* o : {scene_.PreviewObject(p), scene_.TemplateObject(p)}) {
      if (!o) continue;
      o->transform().SetLocalPosition(document_.LocalPosition(p));
      o->transform().SetLocalRotation(document_.LocalRotation(p));
      o->transform().SetLocalScale(document_.LocalScale(p));
    }
  }
}

// Runs edit on document_ itself and learns what happened by comparing the JSON before and after. A
// callback may therefore simply return when it has nothing to do: no step is recorded and the
// scene is left alone.
void LevelEditor::Edit(const std::string& label, const std::function<void(LevelDocument&)>& edit,
                       const std::string& mergeKey) {
  const Json before = document_.json();
  edit(document_);
  if (document_.json() == before) return;
  history_.Record(label, before, document_.json(), mergeKey);
  status_ = label;
  // A drag moves, turns or scales: the objects take their new placement at once, and the level is
  // rebuilt when the drag ends.
  if (!mergeKey.empty() && mergeKey == drag_.mergeKey && drag_.kind != Drag::Kind::None) {
    SyncPlacement();
    // Notes that the scene still owes a full rebuild, since only placements were carried over
    // above.
    rebuildAfterDrag_ = true;
    return;
  }
  Rebuild();
}

// Maps an object of the built scene back to its entry in the document by path, and returns nothing
// when it has no entry. Without giveOne it only reads, so d stays as it is; with it, an entry may
// gain an id.
std::optional<Json> LevelEditor::IdOf(LevelDocument& d, engine::Object* target, bool giveOne) {
  if (auto* so = dynamic_cast<engine::SceneObject*>(target)) {
    const std::optional<ObjectPath> p = scene_.PathOf(so);
    const Json* entry = p ? d.Find(*p) : nullptr;
    if (!entry) return std::nullopt;
    if (!giveOne) return entry->contains("id") ? std::optional<Json>((*entry)["id"]) : std::nullopt;
    return d.EnsureId(*p);
  }
  if (auto* c = dynamic_cast<engine::Component*>(target)) {
    const std::optional<ObjectPath> p = scene_.PathOf(&c->sceneObject());
    if (!p) return std::nullopt;
    // Components are told apart by type and by their rank among those of the same type. For
    // components A, B, A the last one gets nth 1, because one A stands before it.
    size_t nth = 0;
    for (const auto& other : c->sceneObject().components()) {
      if (other.get() == c) break;
      if (std::string_view(other->TypeName()) == c->TypeName()) ++nth;
    }
    const Json* entry = d.FindComponent(*p, c->TypeName(), nth);
    if (!entry) return std::nullopt;
    if (!giveOne) return entry->contains("id") ? std::optional<Json>((*entry)["id"]) : std::nullopt;
    return d.EnsureComponentId(*p, c->TypeName(), nth);
  }
  return std::nullopt;
}

// The component's own Reflect writes its fields, and referenceTo turns a reference into an id
// through IdOf. With giveIds false d is left unchanged; with true, the entries referred to can
// gain ids.
Json LevelEditor::WriteFields(engine::Component& component, LevelDocument& d, bool giveIds) {
  engine::DataReport report;
  engine::JsonWriteOptions options;
  options.referenceTo = [&](engine::Object* target) { return IdOf(d, target, giveIds); };
  engine::JsonWriter writer(report, options);
  component.Reflect(writer);
  return writer.result();
}

bool LevelEditor::EditComponent(const ObjectPath& path, const std::string& type, size_t nth,
                                const std::function<bool(engine::Component&)>& change, const std::string& mergeKey) {
  engine::Component* component = scene_.TemplateComponent(path, type, nth);
  if (!component) return false;
  // Taken before change runs, because change alters the template component in place and the old
  // values would be lost. No ids are given out yet, so a change that returns false leaves the
  // document as it was.
  const Json before = WriteFields(*component, document_, false);
  if (!change(*component)) return false;
  Edit(fmt::format("Edit {} of {}", type, document_.NameOf(path)), [&](LevelDocument& d) {
    // Written inside the edit, so ids given to referenced entries belong to the same undo step. It
    // precedes EnsureComponent because giving ids alters d, and entry is a reference into d.
    const Json after = WriteFields(*component, d, true);
    Json& entry = d.EnsureComponent(path, type, nth);
    // Only the fields that changed are written: the others keep their form in the file.
    for (auto& [field, value] : after.items())
      if (!before.contains(field) || before[field] != value) entry[field] = value;
  }, mergeKey);
  return true;
}

bool LevelEditor::Restore(const Json* state, const std::string& done, const std::string& nothing) {
  if (!state) {
    SetStatus(nothing);
    return false;
  }
  // Bypasses Edit, so putting a state back is not recorded as a step. savedJson_ stays as well:
  // after a save under the level's own name, one edit and one undo make Dirty() false again.
  document_.Replace(*state);
  Rebuild();
  SetStatus(done);
  return true;
}

bool LevelEditor::Undo() {
  // Read first, because history_.Undo() changes which step the label would describe. Redo does the
  // same.
  const std::string label = history_.UndoLabel();
  return Restore(history_.Undo(), "Undid " + label, "Nothing to undo");
}

bool LevelEditor::Redo() {
  const std::string label = history_.RedoLabel();
  return Restore(history_.Redo(), "Redid " + label, "Nothing to redo");
}

ObjectPath LevelEditor::Place(const PaletteEntry& entry, const Vec3& worldPoint) {
  const ObjectPath parent = ParentForNewObject(document_, entry);
  const std::string name = document_.UniqueChildName(parent, entry.label);
  // Parents in level files stand at the origin unturned, so the world point is the local one.
  const Vec3 local = SnapPoint(worldPoint) - scene_.WorldPosition(parent, document_);
  // Filled by the callback, which has run by the time Edit returns, so it can become the
  // selection. Inserting at ChildCount appends, and the paths of existing objects stay valid.
  ObjectPath placed;
  Edit("Place " + name, [&](LevelDocument& d) {
    placed = d.Insert(parent, d.ChildCount(parent), NewObjectEntry(entry, name, local));
  });
  if (!placed.empty()) selection_ = {placed};
  return placed;
}

void LevelEditor::MoveSelection(const Vec3& delta) {
  // Removes repeated paths, which would otherwise be moved twice. The delta is then applied as
  // given, without snapping.
  SortSelection();
  if (selection_.empty() || delta == Vec3(0)) return;
  const std::string label = selection_.size() == 1 ? "Move " + document_.NameOf(selection_[0]) : "Move selection";
  Edit(label, [&](LevelDocument& d) {
    for (const ObjectPath& p : selection_) d.MoveBy(p, delta);
  });
}

void LevelEditor::RotateSelection(float degrees) {
  SortSelection();
  if (selection_.empty() || degrees == 0) return;
  Edit(selection_.size() == 1 ? "Turn " + document_.NameOf(selection_[0]) : "Turn selection", [&](LevelDocument& d) {
    for (const ObjectPath& p : selection_) d.RotateAboutVertical(p, degrees);
  });
}

void LevelEditor::ScaleSelection(float factor) {
  SortSelection();
  if (selection_.empty() || factor <= 0 || factor == 1) return;
  Edit(selection_.size() == 1 ? "Scale " + document_.NameOf(selection_[0]) : "Scale selection", [&](LevelDocument& d) {
    for (const ObjectPath& p : selection_) {
      Vec3 s = d.LocalScale(p) * factor;
      // Each axis is rounded to the nearest step and held at one step or more, so no side shrinks
      // to zero. With a step of 0.1, scale 1 times 1.26 becomes 1.3, and 0.1 times 0.2 stays 0.1.
      if (snap.on && snap.scale > 0) s = glm::max(glm::round(s / snap.scale) * snap.scale, Vec3(snap.scale));
      d.SetLocalScale(p, s);
    }
  });
}

void LevelEditor::DuplicateSelection() {
  SortSelection();
  if (selection_.empty()) return;
  std::vector<ObjectPath> copies;
  Edit(selection_.size() == 1 ? "Duplicate " + document_.NameOf(selection_[0]) : "Duplicate selection",
       [&](LevelDocument& d) {
         // From the last so the paths of the earlier ones stay good; each copy right after its
         // original, a grid step aside.
         for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
           const ObjectPath& p = *it;
           const ObjectPath parent(p.begin(), p.end() - 1);
           Json copy = LevelDocument::Duplicate(*d.Find(p));
           copy["name"] = d.UniqueChildName(parent, d.NameOf(p));
           // Takes the slot after the original: a copy of [0, 2] goes to [0, 3], and the old [0,
           // 3] becomes [0, 4].
           const ObjectPath at = d.Insert(parent, p.back() + 1, std::move(copy));
           // The step applies whether or not snapping is on, and 0.5 is used when the grid is
           // zero, so that a copy does not sit exactly on its original.
           d.MoveBy(at, Vec3(snap.grid > 0 ? snap.grid : 0.5f, 0, 0));
           // An insert shifts later siblings, so recorded paths at or past that index, and paths
           // running through them, go up by one at that level. Copying [0, 3] records [0, 4];
           // copying [0, 1] then inserts [0, 2] and turns the record into [0, 5].
           for (ObjectPath& c : copies)  // copies made so far sit after this one
             if (c.size() >= at.size() && std::equal(parent.begin(), parent.end(), c.begin()) && c[at.size() - 1] >= at.back())
               ++c[at.size() - 1];
           copies.push_back(at);
         }
       });
  // The copies in the order of their originals.
  std::reverse(copies.begin(), copies.end());
  // Set after Edit, because the callback still needs the paths of the originals.
  selection_ = copies;
}

void LevelEditor::DeleteSelection() {
  SortSelection();
  // The level root stays: a level file holds one.
  std::erase_if(selection_, [](const ObjectPath& p) { return p.size() < 2; });
  if (selection_.empty()) return;
  Edit(selection_.size() == 1 ? "Delete " + document_.NameOf(selection_[0]) : "Delete selection", [&](LevelDocument& d) {
    // Goes backwards, since removing an entry shifts its later siblings: with [0, 1] taken out
    // first, [0, 3] would name what had been [0, 4].
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) d.Remove(*it);
  });
  // The rebuild drops only paths that lead nowhere. A deleted index may now name the next sibling,
  // so the whole list is cleared.
  selection_.clear();
}

void LevelEditor::SetPosition(const ObjectPath& path, const Vec3& position) {
  if (!document_.Find(path)) return;
  // Turned into an offset so that it goes through MoveBy, as a move of the selection does. No
  // merge key is passed, so each call that changes something is a step of its own.
  const Vec3 delta = position - document_.LocalPosition(path);
  Edit("Move " + document_.NameOf(path), [&](LevelDocument& d) { d.MoveBy(path, delta); });
}

void LevelEditor::SetWaypoint(const ObjectPath& path, size_t waypoint, const Vec3& position) {
  Edit(fmt::format("Move waypoint {} of {}", waypoint, document_.NameOf(path)), [&](LevelDocument& d) {
    Json* character = d.FindComponent(path, "Character");
    // Returning without a change makes Edit record nothing, so a missing Character or an index
    // past the end leaves no undo step.
    if (!character || !character->contains("waypoints") || waypoint >= (*character)["waypoints"].size()) return;
    (*character)["waypoints"][waypoint]["position"] =
        Json::array({engine::JsonFromFloat(position.x), engine::JsonFromFloat(position.y), engine::JsonFromFloat(position.z)});
    // The first waypoint is where the character stands.
    if (waypoint == 0) d.SetLocalPosition(path, position - scene_.WorldPosition(ObjectPath(path.begin(), path.end() - 1), d));
  }, drag_.mergeKey);
}

// Passes the running drag's merge key, as SetWaypoint does, so the many calls of one drag merge
// into one undo step.
void LevelEditor::SetMoverOffset(const ObjectPath& path, const Vec3& offset) {
  Edit("Change the move of " + document_.NameOf(path), [&](LevelDocument& d) {
    Json& mover = d.EnsureComponent(path, "ObjectMovementController3D");
    mover["moveToPosition"] =
        Json::array({engine::JsonFromFloat(offset.x), engine::JsonFromFloat(offset.y), engine::JsonFromFloat(offset.z)});
  }, drag_.mergeKey);
}

// --- play-test ---

void LevelEditor::StartPlayTest() {
  GameManager* manager = GameManager::Existing();
  if (playTesting_ || !manager) return;
  // Set before the rebuild, which reads it to leave out the preview. If no level comes out, it is
  // cleared again and a second rebuild brings the preview back.
  playTesting_ = true;
  // A negative value means the try has not ended; UpdatePlayTest puts the time of return here once
  // it has.
  playEndAt_ = -1;
  placing_.reset();
  drag_ = {};
  Rebuild();  // the template from the document as it stands; no preview while the game runs
  Level* level = scene_.templateLevel();
  if (!level) {
    playTesting_ = false;
    Rebuild();
    SetStatus("The level cannot be built, so it cannot be played");
    return;
  }
  if (engine::Camera* cam = camera()) cam->rect = {0, 0, 1, 1};
  if (onPlayTestWindow) onPlayTestWindow(true);
  // The load call takes no argument, so the level is handed over through the manager first.
  // StopPlayTest resets this reference.
  manager->editorLevel = level;
  manager->LoadAndStartCurrentLevelEditor();
  SetStatus("Play-test: F5 comes back to the editor");
}

void LevelEditor::StopPlayTest(const std::string& result) {
  if (!playTesting_) return;
  GameManager* manager = GameManager::Existing();
  // A try that had ended keeps its result when the key comes before the editor would have.
  PlayTestResult outcome = playEndAt_ >= 0 ? playEnd_ : PlayTestResult{};
  // The caller's result counts unless it is the plain "Stopped" and the try had already ended: F5
  // on a win screen still reports "Won" with its stars.
  if (playEndAt_ < 0 || result != "Stopped") outcome.result = result;
  // Shots fired are the bullets used up: a maximum of 5 with 2 left gives 3. The count is read
  // before CleanupGameScene, and only when UpdatePlayTest has not already kept one.
  if (playEndAt_ < 0)
    if (GameController* c = manager ? manager->gameController.get() : nullptr)
      outcome.shotsFired = c->bulletMaxCount() - c->bulletCurrentCount();
  lastPlayTest_ = outcome;
  if (manager) {
    manager->CleanupGameScene();
    manager->editorLevel.Reset();
    manager->StopConfetti();
    if (manager->slowMotionCamera) manager->slowMotionCamera->SetEnabled(false);
    if (manager->mainCamera) manager->mainCamera->SetEnabled(true);
  }
  ReplayManager::ResetReplayData();
  CanvasController::CloseAllPopups();
  CanvasController::CloseAllPanels();
  if (CanvasController* canvas = CanvasController::Existing())
    if (manager) canvas->SetCamera(manager->mainCamera.get());
  PlayerData::SetLevelState(PlayerData::LevelStateEnum::Playing);
  engine::Time::SetTimeScale(0);
  // Cleared before Rebuild, so that the preview is built again.
  playTesting_ = false;
  if (onPlayTestWindow) onPlayTestWindow(false);
  Rebuild();
  SetStatus(outcome.result == "Stopped" ? "Play-test stopped"
                                : fmt::format("Play-test {}: {} shot{} fired{}", outcome.result == "Won" ? "won" : "lost",
                                              outcome.shotsFired, outcome.shotsFired == 1 ? "" : "s",
                                              outcome.result == "Won" ? fmt::format(", {} star{}", outcome.stars, outcome.stars == 1 ? "" : "s") : ""));
}

void LevelEditor::UpdatePlayTest() {
  const bool key = engine::Input::GetKeyDown(engine::Key::F5);
  if (key) {
    StopPlayTest();
    return;
  }
  const PlayerData::LevelStateEnum state = PlayerData::LevelState();
  const bool ended = state == PlayerData::LevelStateEnum::Won || state == PlayerData::LevelStateEnum::Lost;
  // The try has ended once its end screen is up; a moment later the editor comes back.
  if (ended && playEndAt_ < 0 && CanvasController::IsActiveAnyPopup()) {
    // Uses real time, because game time can be slowed or stopped. Setting it also makes the
    // condition above false, so the result and counts are taken once, 1.5 seconds before the
    // return.
    playEndAt_ = engine::Time::realtimeSinceStartup() + 1.5;
    // Kept now: a button of the end screen pressed in the moment that follows starts another try.
    playEnd_ = {state == PlayerData::LevelStateEnum::Won ? "Won" : "Lost", 0, 0};
    if (GameController* c = GameManager::CurrentGameController()) {
      playEnd_.stars = playEnd_.result == "Won" ? c->GetAmountOfStars() : 0;
      playEnd_.shotsFired = c->bulletMaxCount() - c->bulletCurrentCount();
    }
  }
  if (playEndAt_ >= 0 && engine::Time::realtimeSinceStartup() >= playEndAt_) StopPlayTest(playEnd_.result);
}

// --- solver ---

void LevelEditor::StartSolve() {
  if (!solver_) {
    SetStatus("No solver is set up");
    return;
  }
  std::string error;
  // The solver gets the document's text rather than the file, so unsaved edits count.
  // solvePending_ is set only when the start succeeds.
  if (!solver_->Start(document_.Text(), place_, error)) {
    SetStatus("The solver cannot start: " + error);
    return;
  }
  solvePending_ = true;
  SetStatus("Solving...");
}

// --- the frame ---

void LevelEditor::Update() {
  // Open tries the same lookup; repeating it here covers an engine or layer that was not there at
  // that time.
  if (imgui_ == nullptr)
    if (engine::Engine* e = engine::Engine::CurrentOrNull()) imgui_ = e->GetSystem<ImGuiLayer>();
  if (playTesting_) {
    if (imgui_) imgui_->visible = true;
    DrawPlayTestBar();
    UpdatePlayTest();
    return;
  }
  // Nothing in the level moves while it is edited.
  engine::Time::SetTimeScale(0);
  UpdateCamera();
  DrawPanels();
  HandleShortcuts();
  HandleViewport();
  DrawOverlay();
}

}  // namespace trickshot::editor
