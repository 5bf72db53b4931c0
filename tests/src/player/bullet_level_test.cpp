/*
 * Sends one bullet through two enemies standing in a row and on to the wall behind them, in a
 * level made of generated props. SetUp loads the level and puts it in play, and MakeBullet builds
 * a bare bullet by hand. ShotPath then plans the points and wall normals, and StartMoving hands
 * both to the bullet, which flies them as frames are run. The target count has to be refreshed
 * once the enemies stand and before the shot.
 */
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/kv_store.h"
#include "src/characters/character.h"
#include "src/game/color_styles.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/player/bullet.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_manager.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace trickshot;
using engine::Vec3;

namespace {

// A fixture level built from the generated props: characters in a line and a wall behind them.
class BulletLevelTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  void SetUp() override {
    FixtureLevelTest::SetUp();
    PhysicsLayers::Instance()->ApplyToPhysics();
    level->amountOfBullets = 3;  // shots left, so the level is not lost while the bullet flies
    level->Load();
    PlayerData::SetLevelState(PlayerData::LevelStateEnum::Playing);
  }
  Bullet* MakeBullet() {
    auto* o = engine::CreateObject("Bullet");
    o->SetLayer(LayerManager::Instance()->bulletLayer);
    auto* body = o->AddComponent<engine::Rigidbody>();
    // Kinematic, so gravity and contacts do not push the body off the planned path.
    body->SetKinematic(true);
    auto* b = o->AddComponent<Bullet>();
    b->rb = body;
    return b;
  }
};

TEST_F(BulletLevelTest, OneBulletPassesThroughTwoTargetsInALineToTheWallBehind) {
  BaseObject* first = Prop(ObjectType::Character, "Enemy", {3, 0, 0});
  BaseObject* second = Prop(ObjectType::Character, "Enemy", {6, 0, 0});
  Prop(ObjectType::StaticObject, "Wall4", {10, 0, 0}, 90);
  // The enemies were added after the level's load, so they are counted here.
  controller->UpdateTargetAmount();
  ASSERT_EQ(controller->amountOfTargets, 2);
  Bullet* bullet = MakeBullet();
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.02f);
  std::vector<Vec3> normals;
  auto path = ShotPath::GetPath({0, 1, 0}, {1, 0, 0}, ~LayerManager::Instance()->GunRayCastIgnoreLayers(), normals, 30, 2);
  ASSERT_GE(normals.size(), 2u) << "the path turns at the wall";
  EXPECT_GT(path[1].x, 8.5f);  // past both characters: the path's casts skip bodies
  bullet->StartMoving(path, normals, 0, false, BulletType::Bullet);
  // Half a second at 40 units a second is about 20 units: enough to pass both enemies and turn at
  // the wall, yet short of the path's 30.
  for (int i = 0; i < 25; ++i) engine.RunFrame(0.02f);
  Character* a = first->characterObj.get();
  Character* b = second->characterObj.get();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->HasBeenHit());
  EXPECT_TRUE(b->HasBeenHit());
  EXPECT_EQ(controller->amountOfTargets, 0);
  EXPECT_LT(bullet->MoveDirection().x, 0) << "it bounced off the wall behind them";
}

}  // namespace
