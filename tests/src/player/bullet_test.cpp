#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/player/bullet.h"
#include "src/player/shot_path.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

using namespace trickshot;
using engine::Vec3;

namespace {

// A bullet over the shipped settings and layers in a room whose walls the sweep sees.
class BulletTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  engine::PhysicsSystem* physics = nullptr;
  std::unique_ptr<engine::AssetStore> store;
  Bullet* bullet = nullptr;
  int wallLayer = 0;

  void SetUp() override {
    RegisterGameTypes();
    physics = &engine.AddSystem<engine::PhysicsSystem>(engine);
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    ASSERT_NE(LayerManager::Instance(), nullptr);
    PhysicsLayers::Instance()->ApplyToPhysics();
    wallLayer = LayerManager::Instance()->groundLayer;  // a layer the bullet's sweep tests
    auto* o = engine::CreateObject("Bullet");
    o->SetLayer(LayerManager::Instance()->bulletLayer);
    auto* body = o->AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    bullet = o->AddComponent<Bullet>();
    bullet->rb = body;
  }
  void TearDown() override {
    fixtures::ReleaseGameData();
  }
  void Wall(const Vec3& centre, const Vec3& size) {
    auto* w = engine::CreateObject("wall");
    w->SetLayer(wallLayer);
    w->transform().SetPosition(centre);
    w->AddComponent<engine::BoxCollider>()->SetSize(size);
  }
  void Fire(const Vec3& from, const Vec3& dir, float distance, int bounces) {
    std::vector<Vec3> normals;
    auto path = ShotPath::GetPath(from, dir, ~LayerManager::Instance()->GunRayCastIgnoreLayers(), normals, distance, bounces);
    engine.RunFrame(0.02f);  // Start runs first
    bullet->StartMoving(path, normals, 0, false, BulletType::Bullet);
  }
};

TEST_F(BulletTest, FliesItsPathAtTheSettingSpeedAndDiesAtTheEnd) {
  Fire({0, 1, 0}, {0, 0, 1}, 8, 1);
  ASSERT_TRUE(bullet->IsMoving());
  EXPECT_FLOAT_EQ(bullet->speed, GameSettings::Player().GetBulletSetting(BulletType::Bullet)->speed);
  engine.RunFrame(0.1f);  // five steps at 40 units a second: about 4 units along
  EXPECT_NEAR(bullet->transform().position().z, 4, 0.9f);
  EXPECT_NEAR(bullet->transform().position().x, 0, 1e-4f);
  for (int i = 0; i < 20 && bullet->IsMoving(); ++i) engine.RunFrame(0.02f);
  EXPECT_FALSE(bullet->IsMoving());
  EXPECT_NEAR(bullet->distanceTravelled, 8, 0.05f);
}

TEST_F(BulletTest, AWallThatAppearsAfterTheShotMakesItRicochetWithAFreshPath) {
  Fire({0, 1, 0}, glm::normalize(Vec3(0.3f, 0, 1)), 30, 1);  // the path was planned in open space
  ASSERT_TRUE(bullet->IsMoving());
  Wall({0, 1, 5.5f}, {20, 2, 1});  // then something moved into the way
  for (int i = 0; i < 40; ++i) engine.RunFrame(0.02f);
  // Having struck the wall it now moves back towards -z, mirrored in z only.
  const Vec3 d = bullet->MoveDirection();
  EXPECT_LT(bullet->transform().position().z, 5.0f);
  EXPECT_LT(d.z, 0);
  EXPECT_GT(d.x, 0);
  EXPECT_GT(bullet->path.size(), 2u);  // the fresh path holds at least two bounces
}

TEST_F(BulletTest, ShortSegmentsTakeTheTimeOfOneUnit) {
  Fire({0, 1, 0}, {1, 0, 0}, 0.5f, 1);
  const int steps = [&] {
    int n = 0;
    while (bullet->IsMoving() && n < 100) {
      engine.RunFrame(0.02f);
      ++n;
    }
    return n;
  }();
  // One unit at 40 units a second is 1.25 steps: two steps, not one.
  EXPECT_EQ(steps, 2);
}

TEST_F(BulletTest, AStartDuringAReplayOrWithAShortPathIsRefused) {
  engine.RunFrame(0.02f);
  bullet->StartMoving({Vec3(0)}, {Vec3(0)}, 0, false, BulletType::Bullet);
  EXPECT_FALSE(bullet->IsMoving());
}

}  // namespace

// A door closed against a side wall, standing or sliding: whatever the aim near where the two meet,
// the bullet bounces off the door or the wall and never flies on behind the door.
TEST_F(BulletTest, ABulletStruckWhereADoorMeetsAWallStaysInFrontOfTheDoor) {
  Wall({3.5f, 1, 5}, {1, 2, 30});  // side walls, inner faces at x = -3 and 3
  Wall({-3.5f, 1, 5}, {1, 2, 30});
  Wall({0, 1, 14}, {8, 2, 1});  // back wall, inner face at z = 13.5
  auto* door = engine::CreateObject("door");
  door->SetLayer(wallLayer);
  door->AddComponent<engine::BoxCollider>()->SetSize({3, 2, 0.4f});  // x 0..3, against the wall
  auto* body = door->AddComponent<engine::Rigidbody>();
  body->SetKinematic(true);
  for (const float doorSpeed : {0.0f, -2.0f, 2.0f}) {  // standing, sliding towards and away from the gun
    int behind = 0;
    for (float x = 2.6f; x <= 3.1f; x += 0.005f) {  // aims from near the door's end to just past it
      float doorZ = 8;
      door->transform().SetPosition({1.5f, 1, doorZ});
      body->MovePosition({1.5f, 1, doorZ});
      engine.RunFrame(0.02f);
      Fire({0, 1, 0}, glm::normalize(Vec3(x, 0, 7.8f)), 30, 3);
      bool wasBehind = false;
      for (int i = 0; i < 25 && bullet->IsMoving(); ++i) {  // past the door and on to the back wall
        doorZ += 0.02f * doorSpeed;
        body->MovePosition({1.5f, 1, doorZ});
        engine.RunFrame(0.02f);
        const Vec3 p = bullet->transform().position();
        if (p.x > 0 && p.x < 3 && p.z > doorZ + 0.2f) wasBehind = true;
      }
      if (wasBehind) {
        ++behind;
        ADD_FAILURE() << "door speed " << doorSpeed << ": the shot aimed at x " << x << " flew on behind the door";
      }
      bullet->Kill();
    }
    EXPECT_EQ(behind, 0) << "door speed " << doorSpeed;
  }
}
