// Scenes from files: Engine::LoadScene("MainScene") builds the scene from the object-tree file at
// the resource path "Scenes/MainScene" (see object_tree.h).
#pragma once

#include "engine/core/engine.h"

#include <string_view>

namespace engine {

class AssetStore;

// Builds the scene `name` from "Scenes/<name>" in `store` (null: the current store) into `scene`.
// False, with a warning, when the file is missing or is not an object-tree file.
bool LoadSceneFile(std::string_view name, Scene& scene, AssetStore* store = nullptr);
// Makes the engine load scenes it has no builder for through LoadSceneFile on the current store.
void InstallSceneLoader(Engine& engine);

}  // namespace engine
