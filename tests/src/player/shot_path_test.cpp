/*
 * Checks the points and normals of computed shot paths against scenes simple enough to work out by
 * hand. Each test places box colliders in an otherwise empty world, calls the static functions of
 * ShotPath directly and compares the returned points with the box faces. No frames are run, so the
 * geometry alone decides the results. The ricochet tests also read the list of normals, which runs
 * parallel to the path and starts with a zero entry for the start point.
 */
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "src/objects/base_object.h"
#include "src/player/shot_path.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trickshot;
using engine::Vec3;

namespace {

// A walled room 20 x 20 around the origin, walls 1 unit thick and 2 high, and a floor below y 0.
class ShotPathTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  // Must stay below `engine`: members are initialised in declaration order, and this initialiser
  // already uses the engine. It also registers physics before a test creates its first collider.
  engine::PhysicsSystem* physics = &engine.AddSystem<engine::PhysicsSystem>(engine);

  // The box is centred on `centre`, so its faces lie half of `size` away: centre z 10.5 with depth
  // 1 puts the inner face at z 10, where the tests expect the hit.
  engine::SceneObject* Wall(const std::string& name, const Vec3& centre, const Vec3& size, const Vec3& euler = Vec3(0)) {
    auto* o = engine::CreateObject(name);
    o->transform().SetPosition(centre);
    o->transform().SetEulerAngles(euler);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    return o;
  }
  // The walls are 22 long around a 20-wide room, so they overlap in the corners and leave no gap
  // for a path to slip through.
  void Room() {
    Wall("north", {0, 1, 10.5f}, {22, 2, 1});
    Wall("south", {0, 1, -10.5f}, {22, 2, 1});
    Wall("east", {10.5f, 1, 0}, {1, 2, 22});
    Wall("west", {-10.5f, 1, 0}, {1, 2, 22});
  }
  static void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
  }
};

// With nothing to hit, three bounces still give four points, the last three being equal. Zero
// bounces give the start point alone.
TEST_F(ShotPathTest, OpenSpaceRepeatsTheEndPointOnEveryBounce) {
  std::vector<Vec3> normals;
  auto path = ShotPath::GetPath({0, 1, 0}, {0, 0, 1}, engine::kAllLayers, normals, 30, 3);
  ASSERT_EQ(path.size(), 4u);
  for (size_t i = 1; i < 4; ++i) ExpectNear(path[i], {0, 1, 30});
  EXPECT_EQ(normals, std::vector<Vec3>{Vec3(0)});
  auto none = ShotPath::GetPath({0, 1, 0}, {0, 0, 1}, engine::kAllLayers, normals, 30, 0);
  EXPECT_EQ(none, std::vector<Vec3>{Vec3(0, 1, 0)});
}

TEST_F(ShotPathTest, AWallThenOpenSpace) {
  Wall("north", {0, 1, 10.5f}, {22, 2, 1});
  std::vector<Vec3> normals;
  auto path = ShotPath::GetPath({0, 1, 0}, {0, 0, 1}, engine::kAllLayers, normals, 30, 3);
  ASSERT_GE(path.size(), 3u);
  ExpectNear(path[1], {0, 1, 10});
  ExpectNear(path[2], {0, 1, -10});  // back the way it came with the 20 units left
  ASSERT_EQ(normals.size(), 2u);
  ExpectNear(normals[1], {0, 0, -1});
}

TEST_F(ShotPathTest, RicochetsInARoomObeyTheLawOfReflectionAndSpendTheDistance) {
  Room();
  std::vector<Vec3> normals;
  const Vec3 start{-3, 1, -2};
  const Vec3 aim = glm::normalize(Vec3(1, 0, 0.6f));
  auto path = ShotPath::GetPath(start, aim, engine::kAllLayers, normals, 80, 8);
  // The start, one point per ricochet, then the end at the distance limit, repeated for every bounce
  // left: one point per bounce in all.
  ASSERT_EQ(path.size(), 9u);
  // The first normal belongs to the start point and is zero, so normals[i] pairs with path[i] from
  // index 1 on.
  const size_t ricochets = normals.size() - 1;
  ASSERT_GE(ricochets, 3u);
  float length = 0;
  // Runs one leg past the last ricochet, because the free flight to the distance limit counts
  // towards the 80 units too.
  for (size_t i = 1; i <= ricochets + 1; ++i) length += glm::length(path[i] - path[i - 1]);
  EXPECT_NEAR(length, 80, 1e-2f);
  for (size_t i = ricochets + 2; i < path.size(); ++i) ExpectNear(path[i], path[ricochets + 1]);
  for (const Vec3& p : path) EXPECT_NEAR(p.y, 1, 1e-4f);  // horizontal all the way
  for (size_t i = 1; i <= ricochets; ++i) {
    EXPECT_TRUE(std::fabs(path[i].x) > 9.99f || std::fabs(path[i].z) > 9.99f) << "bounce " << i << " on a wall face";
    Vec3 in = glm::normalize(path[i] - path[i - 1]);
    Vec3 out = glm::normalize(path[i + 1] - path[i]);
    Vec3 n = glm::normalize(normals[i]);
    EXPECT_NEAR(glm::dot(-in, n), glm::dot(out, n), 1e-4f) << "bounce " << i;  // equal angles to the normal
    // For the first leg, in is about (0.86, 0, 0.51) and meets the east wall with n = (-1, 0, 0):
    // the dot product is -0.86, so out becomes (-0.86, 0, 0.51).
    EXPECT_NEAR(glm::length(out - (in - 2 * glm::dot(in, n) * n)), 0, 1e-4f) << "bounce " << i;  // mirrored
  }
}

TEST_F(ShotPathTest, APropThatKillsBulletsEndsThePath) {
  auto* block = Wall("block", {0, 1, 5}, {2, 2, 1});
  block->AddComponent<BaseObject>()->killBulletOnHit = true;
  std::vector<Vec3> normals;
  auto path = ShotPath::GetPath({0, 1, 0}, {0, 0, 1}, engine::kAllLayers, normals, 30, 3);
  // Only the start and the hit on the near face at 5 - 0.5 = 4.5 remain: unlike open space, the
  // unused bounces add no repeated points.
  ASSERT_EQ(path.size(), 2u);
  ExpectNear(path[1], {0, 1, 4.5f});
}

TEST_F(ShotPathTest, ASlantedWallKeepsThePathHorizontal) {
  Wall("slant", {0, 1, 8}, {10, 4, 1}, {-30, 0, 0});  // leans back: its normal points up a little
  std::vector<Vec3> normals;
  auto path = ShotPath::GetPath({0, 1, 0}, {0, 0, 1}, engine::kAllLayers, normals, 30, 2);
  ASSERT_GE(normals.size(), 2u);
  EXPECT_EQ(normals[1].y, 0);
  // A tilt of 30 degrees leaves a horizontal part of about cos 30 = 0.87.
  EXPECT_LT(glm::length(normals[1]), 1.0f);  // flattened, not renormalised
  for (const Vec3& p : path) EXPECT_NEAR(p.y, 1, 1e-4f);
}

TEST_F(ShotPathTest, ThrowsReachTheApexAndArcsEndAtTheirFirstHit) {
  BulletSetting grenade;
  grenade.trajectoryApex = 2;
  grenade.throwStrengthMultiplier = 2;
  engine::Physics::SetGravity({0, -49, 0});
  Vec3 up = ShotPath::GetThrowDirection(grenade, {1, 0, 0}, 0);
  EXPECT_NEAR(up.x, 0, 1e-6f);
  EXPECT_NEAR(up.z, 0, 1e-6f);
  // The launch speed that just reaches the apex is sqrt(2 * apex * g) = sqrt(2 * 2 * 49) = 14, so
  // gravity has to be set before the call.
  EXPECT_NEAR(up.y, std::sqrt(2 * 2 * 49.0f), 1e-4f);
  Vec3 v = ShotPath::GetThrowDirection(grenade, {3, 5, 4}, 4);  // the drag's height is ignored
  // Drag distance 4 times strength 2 gives 8; the flattened direction (3, 0, 4) has length 5,
  // which must not scale the speed.
  EXPECT_NEAR(glm::length(Vec3(v.x, 0, v.z)), 8, 1e-4f);

  auto open = ShotPath::GetThrowPath(grenade, {0, 1, 0}, {1, 0, 0}, 4);
  // An arc that meets nothing stops at 100 points, so a shorter one below proves a hit.
  EXPECT_EQ(open.size(), 100u);
  Wall("floor", {0, -0.5f, 0}, {100, 1, 100});
  auto landed = ShotPath::GetThrowPath(grenade, {0, 1, 0}, {1, 0, 0}, 4);
  ASSERT_LT(landed.size(), 100u);
  EXPECT_NEAR(landed.back().y, 0, 1e-3f);  // on the floor's top face
  // Rising at 14 from height 1, it lands after about 0.64 s, which at 8 units a second is near x
  // 5.
  EXPECT_GT(landed.back().x, 2);
}

}  // namespace
