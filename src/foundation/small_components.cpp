/*
 * Keeps a level root's object name and save name equal, passes destruction and delayed actions
 * straight on, and leaves the archive calls as stubs.
 */
#include "src/foundation/small_components.h"

#include "engine/core/engine.h"

namespace trickshot {

void CustomSaveLoadBehaviour::ValidateSaveName() {
  // Has to come before the rename, or an empty saveName would blank the object's name.
  if (saveName.empty()) saveName = sceneObject().name();
  sceneObject().SetName(saveName);
}

void EditorActions::DestroyImmidiate(engine::Object* obj) { engine::Destroy(obj); }
void EditorActions::DelayedEditorDestroy(engine::Object* obj) { engine::Destroy(obj); }
void EditorActions::DelayedEditorAction(const std::function<void()>& onDelayed) {
  if (onDelayed) onDelayed();
}

void ZipUtil::Unzip(const std::string&, const std::string&) {}
void ZipUtil::Zip(const std::string&, const std::vector<std::string>&) {}
std::string ZipUtil::ZipDirectoryContents(const std::string&, const std::string&) { return {}; }

}  // namespace trickshot
