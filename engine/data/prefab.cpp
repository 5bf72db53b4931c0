/*
 * Turns an object-tree document into a single template object owned by a Prefab asset. The
 * registered loader reads and parses the source, then FromJson builds the tree in the dormant
 * template scene and keeps the first top-level object. A failure at any of these steps ends in a
 * null asset.
 */
#include "engine/data/prefab.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/asset_store.h"
#include "engine/data/object_tree.h"

namespace engine {

Prefab::Prefab(SceneObject* root) : root_(root) {}

Prefab::~Prefab() {
  // The handle yields null if the scene has already destroyed the object, so there is then nothing
  // left to destroy here.
  if (SceneObject* r = root_.get()) r->scene().DestroyImmediate(r);
}

std::shared_ptr<Prefab> Prefab::FromJson(const Json& document, Scene& templates, std::string_view file,
                                         DataReport& report, AssetStore* assets) {
  if (!templates.dormant()) {
    report.Add(std::string(file), "", "templates are built only in a dormant scene");
    return nullptr;
  }
  std::vector<SceneObject*> roots = LoadObjectTree(document, templates, nullptr, file, report, assets);
  if (roots.empty()) {
    if (document.is_object() && document.contains("objects") && document["objects"].is_array())
      report.Add(std::string(file), "objects", "a template needs one object");
    return nullptr;
  }
  // Starts at 1 because roots[0] becomes the template: of A, B and C, A stays. The name is read
  // for the report before the object goes.
  for (size_t i = 1; i < roots.size(); ++i) {
    report.Add(std::string(file), "objects",
               fmt::format("a template holds one top-level object; \"{}\" left out", roots[i]->name()));
    templates.DestroyImmediate(roots[i]);
  }
  return std::make_shared<Prefab>(roots[0]);
}

void RegisterPrefabLoader() {
  RegisterAssetLoader<Prefab>("prefab", "json", [](const AssetSource& source) -> std::shared_ptr<Asset> {
    std::optional<std::string> text = source.ReadText();
    if (!text) return nullptr;
    std::optional<Json> document = ParseJson(*text, source.path, source.report);
    if (!document) return nullptr;
    return Prefab::FromJson(*document, source.store.templateScene(), source.path, source.report, &source.store);
  });
}

}  // namespace engine
