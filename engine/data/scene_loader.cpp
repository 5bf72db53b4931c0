/*
 * Finds a scene's JSON file through an asset store, checks that it has an "objects" key and builds
 * its tree at the top level of the given scene. The installed hook passes no store, so the current
 * one is looked up at every load.
 */
#include "engine/data/scene_loader.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/data/object_tree.h"

namespace engine {

bool LoadSceneFile(std::string_view name, Scene& scene, AssetStore* store) {
  if (!store) store = AssetStore::CurrentOrNull();
  if (!store) {
    Log::Warning("Scene \"{}\": no asset store is open", name);
    return false;
  }
  std::string path = "Scenes/" + std::string(name);
  std::optional<std::filesystem::path> file = store->FindFile(path, {"json"});
  if (!file) {
    store->report().Add(path, "", AssetStore::IsSafePath(path) ? "no scene file with this name" : "refused: not a plain resource path");
    return false;
  }
  std::optional<Json> document = ReadJsonFile(*file, path, store->report());
  if (!document) return false;
  if (!document->is_object() || !document->contains("objects")) {
    store->report().Add(path, "objects", "missing: a scene file lists its objects here");
    return false;
  }
  // The list of built objects is not examined, so a file with an empty "objects" array still
  // counts as loaded.
  LoadObjectTree(*document, scene, nullptr, path, store->report(), store);
  return true;
}

void InstallSceneLoader(Engine& engine) {
  engine.SetSceneLoader([](std::string_view name, Scene& scene) { return LoadSceneFile(name, scene, nullptr); });
}

}  // namespace engine
