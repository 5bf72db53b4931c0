// Puts the game's process-wide state back between test cases: the scene emptied, every data
// singleton forgotten (the next use loads it again), the running level's in-memory state cleared,
// the publisher SDK simulator made anew from its settings asset, and the services' in-memory state
// (mission number, forced A/B group, no-internet flag) back to its start.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/meshes/mesh_assets.h"
#include "src/services/ab_test_service.h"
#include "src/services/mission_events.h"
#include "src/services/network_check.h"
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
  LevelAssets::selectedFunnelName = nullptr;
  LayerManager::Release();
  PhysicsLayers::Release();
  ColorStyles::Release();
  CurveManager::Release();
  MeshAssets::Release();
  Localization::Release();
  PlayerData::levelState = PlayerData::LevelStateEnum::Playing;
  PlayerData::hostageWasHit = false;
  PublisherSdk::Release();
  SendMissionEvent::Reset();
  AbTestService::forcedGroup.reset();
  NetworkCheck::isNetworkPopupActive = false;
}

}  // namespace trickshot::fixtures
