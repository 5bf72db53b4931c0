// LevelEditor: the in-game level editor. It opens a level file of the catalogue as a document,
// shows it in the game's own scene from the game's camera, and edits it: props placed from the
// palette on the floor plane, moved, turned and scaled with the mouse (snapped to a grid and to
// angle steps when snapping is on) or by numbers, duplicated, deleted, several at once; every
// field of a prop and of the level root in the inspector; character routes, button wiring and
// the moves of moving props drawn in the scene, waypoints dragged there. Every edit is one step
// of undo and redo. Save writes the level file only when the validator passes it. A play-test runs
// the edited level through the game's own loop (the test-level route) and comes back to the
// editor when the try ends; the solver runs on the edited level in a process of its own.
//
// The same operations serve the panels, the mouse and tests (Place, MoveSelection, Undo, Save...),
// so a test drives the editor as a person would, minus the pixels.
#pragma once

#include "app/editor/edit_history.h"
#include "app/editor/editor_scene.h"
#include "app/editor/level_document.h"
#include "app/editor/palette.h"
#include "app/editor/solver_client.h"
#include "engine/core/component.h"
#include "engine/render/camera.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trickshot::editor {

class ImGuiLayer;

enum class EditTool { Move, Rotate, Scale };

// Finds level `index` of funnel `funnel` (empty: the funnel in play) in the loaded catalogue.
std::optional<LevelPlace> FindLevelPlace(const std::string& funnel, int index, std::string& error);

class LevelEditor : public engine::Behaviour {
  TRICKSHOT_TYPE(LevelEditor)
 public:
  struct Snap {
    bool on = true;
    float grid = 0.5f;     // world units
    float angle = 15;      // degrees
    float scale = 0.1f;    // scale steps
  };
  struct PlayTestResult {
    std::string result;  // "Won", "Lost" or "Stopped"
    int stars = 0;
    int shotsFired = 0;
  };

  // --- opening and saving ---
  bool Open(const LevelPlace& place, std::string& error);
  const LevelPlace& place() const { return place_; }
  const LevelDocument& document() const { return document_; }
  // Whether the document differs from the file as last opened or saved.
  bool Dirty() const { return !savedCanonical_ || document_.json() != savedJson_; }
  // Validates the level; when it passes, writes it to the level's file (or as `name` beside it)
  // and returns true. Otherwise the file is left alone and `problems` holds the validator's lines.
  bool Save(std::vector<std::string>& problems, const std::string& name = {});
  // The validator's problems with the document as it stands (empty when it passes).
  std::vector<std::string> Validate();

  // --- selection ---
  const std::vector<ObjectPath>& selection() const { return selection_; }
  void Select(const ObjectPath& path, bool add = false);
  void ClearSelection() { selection_.clear(); }
  // The first object of the document named `name` (depth first), if any.
  std::optional<ObjectPath> FindByName(const std::string& name) const;

  // --- edits (each one undo step) ---
  // A new object of the palette entry at a world point of the floor (snapped when snapping is
  // on); it becomes the selection. Returns its path.
  ObjectPath Place(const PaletteEntry& entry, const engine::Vec3& worldPoint);
  void MoveSelection(const engine::Vec3& delta);
  void RotateSelection(float degrees);
  void ScaleSelection(float factor);
  void DuplicateSelection();
  void DeleteSelection();
  // Sets the object's local position / the waypoint's position / a mover's offset.
  void SetPosition(const ObjectPath& path, const engine::Vec3& position);
  void SetWaypoint(const ObjectPath& path, size_t waypoint, const engine::Vec3& position);
  void SetMoverOffset(const ObjectPath& path, const engine::Vec3& offset);
  // Applies `edit` to a copy of the document and records it as one step named `label`; steps
  // with the same non-empty `mergeKey` in a row (a drag) merge into one.
  void Edit(const std::string& label, const std::function<void(LevelDocument&)>& edit, const std::string& mergeKey = {});
  // Changes the `nth` component of `type` on the object (in the level's template, read from the
  // file with its defaults) with `change`, which says whether it changed anything; the fields
  // that changed are written into the file, references as ids (a target without one gets one).
  // The inspector's widgets edit through it. False when nothing changed.
  bool EditComponent(const ObjectPath& path, const std::string& type, size_t nth,
                     const std::function<bool(engine::Component&)>& change, const std::string& mergeKey = {});
  bool Undo();
  bool Redo();
  const EditHistory& history() const { return history_; }

  // --- play-test ---
  bool playTesting() const { return playTesting_; }
  void StartPlayTest();
  void StopPlayTest(const std::string& result = "Stopped");
  const std::optional<PlayTestResult>& lastPlayTest() const { return lastPlayTest_; }

  // Called with true when a play-test starts and false when it ends: the app turns its window to
  // the phone's portrait shape for the game's screens, and back. Unset: the window stays as it is.
  std::function<void(bool playing)> onPlayTestWindow;

  // --- solver ---
  void SetSolver(std::unique_ptr<SolverClient> solver) { solver_ = std::move(solver); }
  void StartSolve();
  const SolverClient* solver() const { return solver_.get(); }

  // --- view and tools ---
  Snap snap;
  EditTool tool = EditTool::Move;
  bool topView = false;
  float panelLeft = 330, panelRight = 400;  // pixels the side panels take
  EditorScene& scene() { return scene_; }
  engine::Camera* camera() const;
  // The rectangles of the panels drawn last frame (name, x, y from the top left, w, h in pixels).
  struct PanelRect {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;
  };
  const std::vector<PanelRect>& panelRects() const { return panelRects_; }
  // The status line and the problems of the last save or validation.
  const std::string& status() const { return status_; }
  const std::vector<std::string>& problems() const { return problems_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Drag {
    enum class Kind { None, Move, MoveAxisX, MoveAxisZ, Rotate, Scale, Waypoint, MoverEnd, Pan } kind = Kind::None;
    engine::Vec2 startPointer{0};
    engine::Vec3 startHit{0};
    float planeHeight = 0;
    ObjectPath target;
    size_t waypoint = 0;
    engine::Vec3 applied{0};  // the move applied so far (snapped)
    float appliedAngle = 0;
    float appliedScale = 1;
    std::string mergeKey;
  };

  void Rebuild();
  // Puts an earlier or later state of the history back (`done` in the status line), or says
  // `nothing` when there is none.
  bool Restore(const Json* state, const std::string& done, const std::string& nothing);
  // The id in `d` of a referenced object or component of the template (given one when `giveOne`).
  std::optional<Json> IdOf(LevelDocument& d, engine::Object* target, bool giveOne);
  // The component's fields as JSON, references as ids.
  Json WriteFields(engine::Component& component, LevelDocument& d, bool giveIds);
  // During a drag: the placement of the dragged objects copied from the document into the
  // template and the preview, in place of a rebuild (done once when the drag ends).
  void SyncPlacement();
  void SetStatus(std::string text);
  void SortSelection();
  // --- the frame ---
  void UpdateCamera();
  void HandleShortcuts();
  void HandleViewport();
  void UpdatePlayTest();
  // --- panels (editor_panels.cpp) ---
  void DrawPanels();
  void DrawToolbar();
  void DrawLevelPanel();
  void DrawHierarchy();
  void DrawPalette();
  void DrawInspector();
  void DrawStatus();
  void DrawPlayTestBar();
  // Draws the components of the object (those in the file and the kind's behaviour) with the
  // field inspector and writes what changed into the document.
  void InspectComponents(const ObjectPath& path);
  void RememberPanel(const std::string& name);
  // --- the scene overlay (editor_viewport.cpp) ---
  void DrawOverlay();
  bool ScreenOf(const engine::Vec3& world, engine::Vec2& screen) const;  // ImGui pixels
  std::optional<engine::Vec3> FloorPoint(const engine::Vec2& pointerPixels, float height) const;
  engine::Vec3 SnapPoint(const engine::Vec3& p) const;
  float SnapAngle(float degrees) const;
  std::vector<engine::Vec3> Waypoints(const ObjectPath& path) const;
  std::optional<engine::Vec3> MoverOffset(const ObjectPath& path) const;
  std::vector<ObjectPath> ButtonTargets(const ObjectPath& path) const;

  LevelPlace place_;
  LevelDocument document_;
  Json savedJson_;              // the document as last opened or saved
  bool savedCanonical_ = true;  // the file holds the canonical text of savedJson_
  EditHistory history_;
  EditorScene scene_;
  std::vector<ObjectPath> selection_;
  std::vector<PaletteEntry> palette_;
  std::optional<PaletteEntry> placing_;
  Drag drag_;
  int dragCounter_ = 0;
  bool rebuildAfterDrag_ = false;
  engine::Vec2 panFrom_{0};  // the pointer when the view was last panned
  engine::Vec3 focus_{0};
  float distance_ = 35;
  bool playTesting_ = false;
  double playEndAt_ = -1;  // real time at which an ended try returns to the editor
  PlayTestResult playEnd_;  // how the try ended, when it has
  std::optional<PlayTestResult> lastPlayTest_;
  std::unique_ptr<SolverClient> solver_;
  bool solvePending_ = false;  // a solve was started and its answer not yet reported
  std::string status_;
  std::vector<std::string> problems_;
  std::vector<PanelRect> panelRects_;
  ImGuiLayer* imgui_ = nullptr;
};

}  // namespace trickshot::editor
