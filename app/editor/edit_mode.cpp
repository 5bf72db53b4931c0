#include "app/editor/edit_mode.h"

#include "app/editor/imgui_layer.h"
#include "app/editor/level_editor.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "src/game/game_manager.h"
#include "src/game/level.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/ui/canvas_controller.h"

#include <algorithm>
#include <cmath>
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

bool StartEditMode(engine::Engine& engine, engine::Window* window, const AppOptions& o, std::string& error) {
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
  if (window) {
    // The game's screens are laid out for a phone held upright: a play-test gets the window in
    // that shape (the game's 540 x 1170, at the editor's height), the editor its own again after.
    const engine::Vec2 editing = window->windowSize();
    editor->onPlayTestWindow = [window, editing](bool playing) {
      if (playing) window->SetSize(std::max(160, int(editing.y * 540.0f / 1170.0f)), int(editing.y));
      else window->SetSize(int(editing.x), int(editing.y));
    };
  }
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
  // Where each object of the level shows in the window (viewport points, 0..1 from the bottom
  // left, as scripted input takes them), so a script can point at them.
  nlohmann::json objects = nlohmann::json::object();
  if (engine::Camera* camera = editor->camera())
    for (const ObjectPath& p : editor->document().Walk()) {
      if (p.size() < 2 || !editor->scene().PreviewObject(p)) continue;
      const engine::Vec3 v = camera->WorldToScreenPoint(editor->scene().WorldPosition(p, editor->document()));
      const engine::Vec2 size = camera->targetSize();
      objects[editor->document().NameOf(p)] = {std::round(v.x / size.x * 10000) / 10000, std::round(v.y / size.y * 10000) / 10000};
    }
  return {{"level", editor->place().resource}, {"panels", panels},     {"selection", selection},
          {"status", editor->status()},        {"problems", problems}, {"edited", editor->Dirty()},
          {"playTesting", editor->playTesting()}, {"objects", objects},
          {"lastPlayTest", editor->lastPlayTest() ? nlohmann::json{{"result", editor->lastPlayTest()->result},
                                                                    {"stars", editor->lastPlayTest()->stars},
                                                                    {"shotsFired", editor->lastPlayTest()->shotsFired}}
                                                  : nlohmann::json(nullptr)}};
}

}  // namespace trickshot::editor
