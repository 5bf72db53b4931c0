// Prefab: a stored template, an object tree kept in the asset store's dormant template scene so
// its components never run hooks. Copies are made with Instantiate (instantiate.h).
#pragma once

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/data/data_report.h"
#include "engine/data/json_io.h"

#include <memory>
#include <string_view>

namespace engine {

class Scene;
class SceneObject;

class Prefab final : public Asset {
  TRICKSHOT_TYPE(Prefab)
 public:
  // Takes over `root` (an object of a dormant scene); it is destroyed with the template.
  explicit Prefab(SceneObject* root);
  ~Prefab() override;
  Prefab(const Prefab&) = delete;
  Prefab& operator=(const Prefab&) = delete;

  // The template's top object; null once its scene is gone.
  SceneObject* root() const { return root_.get(); }

  // Builds a template from an object-tree document (see object_tree.h) into the dormant scene
  // `templates`. The document holds one top-level object; more are reported and left out.
  static std::shared_ptr<Prefab> FromJson(const Json& document, Scene& templates, std::string_view file,
                                          DataReport& report, AssetStore* assets = nullptr);

 private:
  Handle<SceneObject> root_;
};

// Registers the ".json" loader for Prefab (the asset store does it once for itself).
void RegisterPrefabLoader();

}  // namespace engine
