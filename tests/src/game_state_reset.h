// Puts the game's process-wide state back between test cases: the scene emptied, every data
// singleton forgotten (the next use loads it again), the running level's in-memory state cleared
// and the publisher SDK stand-in made anew from its settings asset.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/meshes/mesh_assets.h"
#include "src/services/publisher_sdk.h"
#include "src/ui/localization.h"

#include <vector>

namespace trickshot::fixtures {

// Destroys every object of the engine's scene, persistent ones included.
inline void ClearScene(engine::Engine& engine) {
  engine.scene().DestroyNonPersistent();
  for (auto* t : std::vector<engine::Transform*>(engine.scene().roots())) engine.scene().DestroyImmediate(&t->sceneObject());
}

inline void ReleaseGameData() {
  GameSettings::Release();
  LevelAssets::Release();
  LayerManager::Release();
  PhysicsLayers::Release();
  ColorStyles::Release();
  CurveManager::Release();
  MeshAssets::Release();
  Localization::Release();
  PlayerData::levelState = PlayerData::LevelStateEnum::Playing;
  PlayerData::hostageWasHit = false;
  PublisherSdk::Release();
}

}  // namespace trickshot::fixtures
