// A small fixture level run headless: an engine with the physics systems (3D, and the flat world
// on the floor) over the shipped settings, layers and themes and the generated models, a level
// root for the props under test and a bare level controller. Suites derive from it and add what
// their cases need.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/color_styles.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/objects/flat_world.h"
#include "src/replay/replay_manager.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace trickshot::fixtures {

class FixtureLevelTest : public ::testing::Test {
 protected:
  std::filesystem::path data = std::filesystem::temp_directory_path() /
                               ("trickshot-fixture-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  Level* level = nullptr;
  GameController* controller = nullptr;

  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    RegisterGameTypes();
    engine.AddSystem<engine::PhysicsSystem>(engine);
    engine.AddSystem<engine::Physics2DSystem>(engine, FlatWorld::Settings());
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(data);
    ASSERT_NE(ReplayManager::Instance(), nullptr);  // made first, as at start-up
    ASSERT_NE(LayerManager::Instance(), nullptr);
    ASSERT_NE(MeshAssets::Instance(), nullptr);
    engine::SceneObject* root = engine::CreateObject("FixtureLevel");
    level = root->AddComponent<Level>();
    controller = engine::CreateObject("GameController")->AddComponent<GameController>();
    controller->SetLevel(level);
  }
  void TearDown() override {
    ClearScene(engine);
    ReleaseGameData();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    std::filesystem::remove_all(data);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  // A prop of a kind under the level, placed, then rebuilt as the level's load step does.
  BaseObject* Prop(ObjectType type, const std::string& mesh, const engine::Vec3& at = engine::Vec3(0), float yaw = 0) {
    engine::SceneObject* node = engine::CreateObject("Prop", &level->transform());
    node->transform().SetPosition(at);
    node->transform().SetEulerAngles({0, yaw, 0});
    auto* prop = node->AddComponent<BaseObject>();
    prop->objectType = type;
    prop->meshName = mesh;
    prop->OnValueChanged();
    return prop;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(0.02f);
  }
};

}  // namespace trickshot::fixtures
