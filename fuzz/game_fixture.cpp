#include "fuzz/game_fixture.h"

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/meshes/mesh_assets.h"

namespace trickshot::fuzz {

GameFixture& Fixture() {
  static GameFixture* fixture = [] {
    // Warnings about the inputs are the point of the exercise; only crashes should show.
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    auto* f = new GameFixture();  // lives for the process, like the game's own
    f->store.AddDefaultRoots();
    RegisterGameTypes();
    f->engine.AddSystem<engine::PhysicsSystem>(f->engine);
    engine::KeyValueStore::Default().Close();  // progress stays in memory
    if (PhysicsLayers* layers = PhysicsLayers::Instance()) layers->ApplyToPhysics();
    GameSettings::Instance();
    LayerManager::Instance();
    MeshAssets::Instance();
    LevelAssets::Instance();
    return f;
  }();
  return *fixture;
}

}  // namespace trickshot::fuzz
