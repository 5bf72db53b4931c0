#include "app/editor/edit_mode.h"

#include "app/editor/imgui_layer.h"
#include "app/editor/level_editor.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/game/game_manager.h"
#include "src/game/level.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/ui/canvas_controller.h"

#include <filesystem>

namespace trickshot::editor {

namespace {

engine::Handle<LevelEditor> gEditor;

// The characters beyond Latin the panels may show: the level names and the validator's words.
std::string ExtraGlyphs() {
  std::string text = "关卡";
  for (Level* level : LevelAssets::GetAllLevels())
    if (level) text += level->sceneObject().name();
  return text;
}

}  // namespace

bool StartEditMode(engine::Engine& engine, const AppOptions& o, std::string& error) {
  const std::optional<LevelPlace> place = FindLevelPlace(o.funnel, o.level.value_or(0), error);
  if (!place) return false;
  if (!engine.GetSystem<ImGuiLayer>()) engine.AddSystem<ImGuiLayer>(engine, ExtraGlyphs());
  // The menu and the level behind it make way for the editor.
  if (GameManager* manager = GameManager::Existing()) {
    manager->CleanupGameScene();
    manager->StopZoomOutRoutine();
  }
  CanvasController::CloseAllPanels();
  CanvasController::CloseAllPopups();
  engine::SceneObject* object = engine::CreateObject("LevelEditor");
  LevelEditor* editor = object->AddComponent<LevelEditor>();
  gEditor = editor;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) editor->SetSolver(MakeProcessSolver(self));
  if (!editor->Open(*place, error)) {
    engine::Destroy(object);
    return false;
  }
  engine::Time::SetTimeScale(0);
  return true;
}

nlohmann::json EditModeReport() {
  LevelEditor* editor = gEditor.get();
  if (!editor) return nullptr;
  nlohmann::json panels = nlohmann::json::object();
  for (const LevelEditor::PanelRect& r : editor->panelRects()) panels[r.name] = {r.x, r.y, r.w, r.h};
  nlohmann::json selection = nlohmann::json::array();
  for (const ObjectPath& p : editor->selection()) selection.push_back(editor->document().NameOf(p));
  nlohmann::json problems = editor->problems();
  return {{"level", editor->place().resource}, {"panels", panels},     {"selection", selection},
          {"status", editor->status()},        {"problems", problems}, {"edited", editor->Dirty()},
          {"playTesting", editor->playTesting()}};
}

}  // namespace trickshot::editor
