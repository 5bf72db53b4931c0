// Bombs and the shared explosion on small fixture levels: the push of the force rule at several
// distances, kills inside the radius and not outside it, walls that do not shield, chains that go
// off one bomb after another with their delays, what sets a bomb off and what does not, and what
// the replay records.
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "src/characters/character.h"
#include "src/game/game_settings.h"
#include "src/objects/bomb.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/replay/replay_controller.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

using namespace trickshot;
using engine::Vec3;

namespace {

class BombTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  void SetUp() override {
    FixtureLevelTest::SetUp();
    level->sceneObject().SetName("BombLevel");
  }
  BaseObject* Floor() { return Prop(ObjectType::Floor, "Floor16x32"); }
  Bomb* MakeBomb(const Vec3& at, float radius, float delay = 0) {
    BaseObject* prop = Prop(ObjectType::Bomb, "Bomb", at);
    Bomb* bomb = prop->bombObj.get();
    EXPECT_NE(bomb, nullptr) << "the bomb prop keeps its behaviour";
    if (!bomb) return nullptr;
    bomb->explosionRadius = radius;
    bomb->explosionDelay = delay;
    return bomb;
  }
  // A dynamic crate of mass 1 hanging in the air (gravity acts on y only).
  engine::Rigidbody* Crate(const Vec3& at) {
    BaseObject* prop = Prop(ObjectType::DynamicObject, "CrateSmall", at);
    engine::Rigidbody* body = prop->dynamicObjectController->rb.get();
    body->SetMass(1);
    return body;
  }
  Character* Enemy(const Vec3& at) {
    BaseObject* prop = Prop(ObjectType::Character, "Enemy", at, 180);
    return prop->characterObj.get();
  }
};

// force = factor x direction x bombExplosionForce, applied over one physics step: a body of mass 1
// gains factor x force x step in speed away from the centre.
TEST_F(BombTest, TheBlastPushesEachBodyByTheFallOffOfItsDistance) {
  const float r = 4, force = GameSettings::Physics().bombExplosionForce, step = 0.02f;
  struct Case {
    bool isBomb;
    float distance;
    float factor;
  };
  const Case cases[] = {
      {true, 1, 1 - 1.0f / 16}, {true, 2, 0.75f}, {true, 3, 1 - 9.0f / 16},
      // Grenades and rockets push with d / r, which grows with the distance.
      {false, 1, 0.25f}, {false, 2, 0.5f}, {false, 3, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.isBomb ? "bomb" : "grenade") + " at " + std::to_string(c.distance));
    EXPECT_FLOAT_EQ(Bomb::FallOff(c.distance, r, c.isBomb), c.factor);
  }
  // Measured on bodies: the crates at 1, 2 and 3 from one bomb, and from one grenade-like blast.
  for (bool isBomb : {true, false}) {
    SCOPED_TRACE(isBomb ? "bomb" : "grenade");
    std::vector<engine::Rigidbody*> crates;
    const Vec3 centre(isBomb ? -20.0f : 20.0f, 5, 0);
    for (float d : {1.0f, 2.0f, 3.0f}) crates.push_back(Crate(centre + Vec3(d, -0.4f, 0)));
    engine::SceneObject* source = engine::CreateObject("Source", &level->transform());
    source->transform().SetPosition(centre + Vec3(0, -0.4f, 0));
    engine::Rigidbody* body = source->AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    Run(1);
    bool exploded = false;
    Bomb::Explode(exploded, body, r, isBomb, "BombExplosion", Vec3(0));
    EXPECT_TRUE(exploded);
    EXPECT_TRUE(body->isKinematic()) << "the exploding body stops";
    Run(1);
    for (size_t i = 0; i < crates.size(); ++i) {
      const float d = float(i + 1);
      const Vec3 v = crates[i]->velocity();
      EXPECT_NEAR(v.x, Bomb::FallOff(d, r, isBomb) * force * step, 0.05f) << "crate at " << d;
      EXPECT_NEAR(v.z, 0, 1e-3f);
      EXPECT_TRUE(std::any_of(controller->activeRigidbodies.begin(), controller->activeRigidbodies.end(),
                              [&](auto& h) { return h.get() == crates[i]; }))
          << "a pushed body joins the watch list";
    }
  }
}

TEST_F(BombTest, APropAtTheCentreGetsNoPush) {
  Floor();
  engine::Rigidbody* crate = Crate({0, 3, 0});
  Bomb* bomb = MakeBomb({0, 3, 0}, 3);
  // The bomb is set apart from the crate's collider so the sphere still finds it.
  bomb->rb->SetUseGravity(false);
  bomb->transform().SetPosition(crate->transform().position());
  Run(1);
  const Vec3 before = crate->velocity();
  bomb->Explode();
  Run(1);
  EXPECT_NEAR(crate->velocity().x, before.x, 1e-3f);
  EXPECT_NEAR(crate->velocity().z, before.z, 1e-3f);
}

// The sphere finds every collider in range, so a wall between the bomb and an enemy does not
// shield it; an enemy beyond the radius lives.
TEST_F(BombTest, EnemiesInsideTheRadiusDieWallOrNotAndThoseOutsideLive) {
  Floor();
  Bomb* bomb = MakeBomb({0, 0, 0}, 3.5f);
  Character* near = Enemy({2, 0, 0});
  Prop(ObjectType::StaticObject, "Wall2", {0, 0, 1.2f});
  Character* behindWall = Enemy({0, 0, 2.5f});
  Character* outside = Enemy({0, 0, -5});
  Run(5);
  bomb->Explode();
  EXPECT_TRUE(bomb->HasExploded());
  EXPECT_TRUE(near->HasBeenHit());
  EXPECT_TRUE(behindWall->HasBeenHit()) << "walls do not shield";
  EXPECT_FALSE(outside->HasBeenHit());
  // The dead are thrown: their parts fly away from the bomb.
  Run(5);
  float moved = 0;
  for (auto& h : near->rigidbodies) moved = std::max(moved, h->velocity().x);
  EXPECT_GT(moved, 1.0f);
}

TEST_F(BombTest, ThreeBombsInARowGoOffOneAfterAnotherWithTheirDelays) {
  Floor();
  // Each reaches only the next one.
  Bomb* first = MakeBomb({-4, 0, 0}, 3);
  Bomb* second = MakeBomb({-1.5f, 0, 0}, 3, 0.3f);
  Bomb* third = MakeBomb({1, 0, 0}, 3, 0.5f);
  Character* enemy = Enemy({3, 0, 0});
  Run(5);
  first->OnActionFromButton();
  EXPECT_TRUE(first->HasExploded());
  EXPECT_FALSE(second->HasExploded());
  EXPECT_TRUE(second->IsFuseBurning());
  EXPECT_FALSE(third->IsFuseBurning()) << "out of the first blast";
  EXPECT_TRUE(controller->AnyBombBurning()) << "the level waits for the chain";
  int frames = 0;
  while (!second->HasExploded() && frames < 100) Run(1), ++frames;
  EXPECT_NEAR(frames * 0.02f, 0.3f, 0.021f);
  EXPECT_TRUE(third->IsFuseBurning());
  EXPECT_FALSE(enemy->HasBeenHit());
  frames = 0;
  while (!third->HasExploded() && frames < 100) Run(1), ++frames;
  EXPECT_NEAR(frames * 0.02f, 0.5f, 0.021f);
  EXPECT_TRUE(enemy->HasBeenHit()) << "the last bomb of the chain kills";
  EXPECT_FALSE(controller->AnyBombBurning());
}

TEST_F(BombTest, BombsWithoutADelayGoOffInsideTheFirstBlast) {
  Floor();
  Bomb* first = MakeBomb({0, 0, 0}, 3);
  Bomb* second = MakeBomb({2, 0, 0}, 3);
  Run(5);
  first->Explode();
  EXPECT_TRUE(first->HasExploded());
  EXPECT_TRUE(second->HasExploded()) << "the second went off during the first one's push loop";
  // A bomb that has gone off ignores everything after.
  second->BombHit(Vec3(1));
  EXPECT_FALSE(second->IsFuseBurning());
}

TEST_F(BombTest, BulletsAndEnemiesSetABombOffButRollingPropsDoNot) {
  Floor();
  Bomb* shot = MakeBomb({-3, 0, 0}, 1);
  Bomb* rolledInto = MakeBomb({3, 0, 0}, 1);
  Bomb* walkedInto = MakeBomb({0, 0, -5}, 1);
  Run(10);
  // A small trigger on the bullet layer, as a flying bullet is.
  engine::SceneObject* bullet = engine::CreateObject("Bullet");
  bullet->SetLayer(LayerManager::Instance()->bulletLayer);
  bullet->transform().SetPosition({-3, 0.4f, 0});
  auto* sphere = bullet->AddComponent<engine::SphereCollider>();
  sphere->SetRadius(0.15f);
  sphere->SetTrigger(true);
  bullet->AddComponent<engine::Rigidbody>()->SetKinematic(true);
  engine::Rigidbody* crate = Crate({1.5f, 0.3f, 0});
  crate->SetVelocity({6, 0, 0});
  Run(40);
  EXPECT_TRUE(shot->HasExploded());
  EXPECT_FALSE(rolledInto->HasExploded()) << "a dynamic prop that rolls into it does not set it off";
  // An enemy walking into one does.
  BaseObject* walker = Prop(ObjectType::Character, "Enemy", {-2.5f, 0, -5}, 90);
  Character* c = walker->characterObj.get();
  c->waypoints = {{.position = {-2.5f, 0, -5}, .walkToNextDuration = 1}, {.position = {2.5f, 0, -5}, .walkToNextDuration = 1}};
  c->StartWalking();
  Run(60);
  EXPECT_TRUE(walkedInto->HasExploded());
  EXPECT_TRUE(c->HasBeenHit()) << "and dies in the blast";
}

TEST_F(BombTest, TheExplosionHidesTheBombAndTheReplayRecordsItAndTheEffect) {
  Floor();
  Bomb* bomb = MakeBomb({0, 0, 0}, 2);
  Run(5);
  ReplayController* recorder = bomb->GetComponent<ReplayController>();
  ASSERT_NE(recorder, nullptr);
  bomb->Explode();
  for (engine::MeshRenderer* r : bomb->GetComponentsInChildren<engine::MeshRenderer>(true)) EXPECT_FALSE(r->enabled());
  for (engine::Collider* c : bomb->GetComponentsInChildren<engine::Collider>(true)) EXPECT_FALSE(c->enabled());
  ASSERT_FALSE(recorder->mrData().empty());
  for (const auto& record : recorder->mrData()) EXPECT_FALSE(record.meshEnabled);
  ASSERT_EQ(recorder->particlesData().size(), 1u) << "the blast effect shows again in the replay";
  EXPECT_NEAR(recorder->particlesData()[0].scale.x, 2, 1e-4f) << "scaled to the radius";
}

TEST_F(BombTest, NegativeRadiusOrDelayIsReportedWithTheLevelAndFieldAndReadAsZero) {
  engine::LogCapture log;
  BaseObject* prop = Prop(ObjectType::Bomb, "Bomb", {0, 0, 0});
  Bomb* bomb = prop->bombObj.get();
  bomb->explosionRadius = -2;
  bomb->explosionDelay = -1;
  prop->OnValueChanged();
  bomb = prop->bombObj.get();
  EXPECT_EQ(bomb->explosionRadius, 0);
  EXPECT_EQ(bomb->explosionDelay, 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "BombLevel: Bomb_Bomb: Bomb.explosionRadius -2 is negative"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "BombLevel: Bomb_Bomb: Bomb.explosionDelay -1 is negative"), 1);
  Run(2);
  bomb->Explode();  // a blast of no size pushes nothing and breaks nothing
  EXPECT_TRUE(bomb->HasExploded());
}

}  // namespace
