// Destructible props on a small fixture level: what breaks them (a bullet entering, a hard
// impact, an explosion) and what does not (a soft touch), where the pieces go, and that flying
// pieces keep the level's loss check waiting until they settle.
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/game/player_data.h"
#include "src/objects/destructible.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/player/bullet.h"
#include "src/replay/replay_controller.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

#include <set>

using namespace trickshot;
using engine::Vec3;

namespace {

class DestructibleTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  // A crate on a floor, settled.
  BaseObject* Crate(const Vec3& at = Vec3(0)) {
    BaseObject* crate = Prop(ObjectType::Destructible, "CrateWood", at);
    EXPECT_TRUE(crate->destructibleObj);
    return crate;
  }
  // A pistol bullet fired from `from` along +z, as the player fires one: a kinematic trigger
  // capsule on the bullet layer carried along its path.
  Bullet* FireBullet(const Vec3& from) {
    engine::SceneObject* node = engine::CreateObject("Bullet");
    node->SetLayer(LayerManager::Instance()->bulletLayer);
    node->transform().SetPosition(from);
    auto* capsule = node->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.1f);
    capsule->SetHeight(0.35f);
    capsule->SetDirection(2);
    capsule->SetTrigger(true);
    node->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    Bullet* bullet = node->AddComponent<Bullet>();
    bullet->StartMoving({from, from + Vec3(0, 0, 20)}, {Vec3(0, 0, -1), Vec3(0, 0, -1)}, 0, false, BulletType::Bullet);
    return bullet;
  }
  // Runs until the crate breaks (at most `frames`); the bullet's position then.
  Vec3 RunUntilBroken(Destructible& d, Bullet& bullet, int frames = 50) {
    for (int i = 0; i < frames && Intact(d); ++i) Run(1);
    return bullet.transform().position();
  }
  bool Watched(engine::Rigidbody* body) {
    for (auto& h : controller->activeRigidbodies)
      if (h.get() == body) return true;
    return false;
  }
  static bool Intact(Destructible& d) { return d.objectPivot->activeSelf() && !d.debrisPivot->activeSelf(); }
};

TEST_F(DestructibleTest, TheRebuildGivesEveryPieceItsPresetOnTheDynamicLayer) {
  BaseObject* crate = Crate();
  Destructible& d = *crate->destructibleObj;
  ASSERT_TRUE(d.objectPivot && d.debrisPivot);
  ASSERT_EQ(d.parts.size(), crate->debrisMeshObjects.size());
  ASSERT_FALSE(d.parts.empty());
  EXPECT_TRUE(Intact(d));
  EXPECT_TRUE(d.rb->isKinematic());
  EXPECT_FALSE(d.rb->useGravity());
  const DynamicPhysicsSettings* preset = GameSettings::GetDynamicPhysicsSettings(d.physicsSettingName);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(d.physicsSettingName, GameSettings::GetDynamicPhysicsSettingsNames().front());
  EXPECT_EQ(crate->sceneObject().layer(), LayerManager::Instance()->destructibleLayer);
  for (auto& part : d.parts) {
    EXPECT_EQ(part->sceneObject().layer(), LayerManager::Instance()->dynamicLayer);
    EXPECT_FLOAT_EQ(part->moveForce, preset->moveForce);
    ASSERT_TRUE(part->rb);
    EXPECT_FLOAT_EQ(part->rb->mass(), preset->mass);
    EXPECT_FALSE(part->col->enabled());  // the pieces wait, switched off
  }

  // A name that no preset has leaves the pieces with the preset they had.
  d.physicsSettingName = "NoSuchPreset";
  d.OnValueChanged();
  EXPECT_FLOAT_EQ(d.parts.front()->moveForce, preset->moveForce);
}

TEST_F(DestructibleTest, ABulletEnteringItBreaksItThrowsThePiecesAwayAndDies) {
  BaseObject* crate = Crate({0, 0, 5});
  Destructible& d = *crate->destructibleObj;
  Run(3);
  // The bullet comes along +z, low on the crate's left, and meets its near face.
  Bullet* bullet = FireBullet({-0.2f, 0.4f, 1});
  const Vec3 shot = RunUntilBroken(d, *bullet);
  EXPECT_FALSE(bullet->IsMoving());
  ASSERT_FALSE(Intact(d));
  EXPECT_NEAR(shot.z, 5 - 0.5f, 0.3f);
  EXPECT_FALSE(d.isDestroyed);  // a bullet's break is no break by force
  // The replay shows the swap at its step.
  ReplayController* recorder = crate->GetComponent<ReplayController>();
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(recorder->goData().size(), 2u);
  EXPECT_EQ(recorder->goData()[0].go.get(), d.objectPivot.get());
  EXPECT_FALSE(recorder->goData()[0].goActive);
  EXPECT_TRUE(recorder->goData()[1].goActive);

  Run(2);
  for (auto& part : d.parts) {
    engine::Rigidbody* body = part->rb.get();
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(part->col->enabled());
    EXPECT_FALSE(part->col->isTrigger());
    EXPECT_TRUE(Watched(body));
    // Each piece flies away from the shot.
    const Vec3 away = body->position() - shot;
    EXPECT_GT(glm::dot(body->velocity(), away), 0.0f) << part->sceneObject().name();
  }
  // The pieces as a whole go on in the bullet's direction.
  Vec3 mean(0);
  for (auto& part : d.parts) mean += part->rb->velocity();
  EXPECT_GT(mean.z / float(d.parts.size()), 1.0f);
}

TEST_F(DestructibleTest, OnlyAHardEnoughImpactBreaksIt) {
  struct Case {
    float dropHeight;  // of a 1 kg ball above the crate's top
    bool breaks;
  };
  const Case cases[] = {{0.02f, false}, {0.3f, false}, {4, true}};
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropHeight);
    BaseObject* crate = Crate({x, 0, 0});
    BaseObject* ball = Prop(ObjectType::DynamicObject, "Ball", {x, 1.0f + c.dropHeight, 0});
    engine::Rigidbody* body = ball->dynamicObjectController->rb.get();
    body->SetMass(1);
    Destructible& d = *crate->destructibleObj;
    for (int i = 0; i < 120 && Intact(d); ++i) Run(1);
    EXPECT_EQ(!Intact(d), c.breaks);
    EXPECT_EQ(d.isDestroyed, c.breaks);
    if (c.breaks) {
      for (auto& part : d.parts) EXPECT_TRUE(Watched(part->rb.get()));
    }
    x += 6;
  }
}

TEST_F(DestructibleTest, TheImpactForceFollowsTheContactNormalAndIsCappedAt500) {
  BaseObject* crate = Crate();
  Destructible& d = *crate->destructibleObj;
  engine::SceneObject* other = engine::CreateObject("Other");
  engine::Collision collision;
  collision.sceneObject = other;
  collision.contacts.push_back({});
  collision.contacts.back().normal = {0, 1, 0};
  struct Case {
    float squaredImpulse;
    std::optional<float> force;  // along the normal; none: too soft to break
  };
  const Case cases[] = {{100, 500}, {30, 300}, {20, 200}, {19, std::nullopt}, {0, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.squaredImpulse);
    collision.impulse = {std::sqrt(c.squaredImpulse), 0, 0};
    std::optional<Vec3> force = d.ImpactForce(collision);
    ASSERT_EQ(force.has_value(), c.force.has_value());
    if (force) {
      EXPECT_NEAR(glm::length(*force - Vec3(0, *c.force, 0)), 0, 1e-2f);
    }
  }
  // Another destructible, or a living enemy, never breaks it; a dead one does.
  collision.impulse = {10, 0, 0};
  other->SetLayer(LayerManager::Instance()->destructibleLayer);
  EXPECT_FALSE(d.ImpactForce(collision));
  BaseObject* enemy = Prop(ObjectType::Character, "Enemy", {8, 0, 0});
  collision.sceneObject = &enemy->characterObj->transform().GetChild(0)->sceneObject();
  EXPECT_FALSE(d.ImpactForce(collision));
  enemy->characterObj->Kill(true);
  EXPECT_TRUE(d.ImpactForce(collision));
}

TEST_F(DestructibleTest, AnExplosionBreaksItWithItsForceThroughTheProp) {
  BaseObject* crate = Crate();
  Destructible& d = *crate->destructibleObj;
  Run(2);
  crate->BombHit({0, 0, 400});
  Run(2);
  EXPECT_TRUE(d.isDestroyed);
  EXPECT_FALSE(Intact(d));
  for (auto& part : d.parts) {
    EXPECT_GT(part->rb->velocity().z, 1.0f);
    EXPECT_TRUE(Watched(part->rb.get()));
  }
}

// With the shots spent and a target standing, the loss check empties the watch list as bodies
// settle. Pieces thrown by a bullet join it in the step of the break and stay while they move.
TEST_F(DestructibleTest, FlyingPiecesKeepTheLevelOpenUntilTheySettle) {
  Prop(ObjectType::Floor, "Floor16x32");
  BaseObject* crate = Crate({0, 0, 4});
  Destructible& d = *crate->destructibleObj;
  // A body drifting without gravity stays on the list throughout, so the check never runs out.
  engine::SceneObject* drifter = engine::CreateObject("Drifter");
  drifter->transform().SetPosition({0, 50, 0});
  drifter->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
  auto* drift = drifter->AddComponent<engine::Rigidbody>();
  drift->SetUseGravity(false);
  Run(2);
  drift->SetVelocity({5, 0, 0});
  controller->AddActiveRigidbody(drift);
  level->currentAmountOfBullets = 0;
  controller->amountOfTargets = 1;
  PlayerData::SetLevelState(PlayerData::LevelStateEnum::Playing);
  Run(2);

  Bullet* bullet = FireBullet({0, 0.5f, 0});
  RunUntilBroken(d, *bullet);
  ASSERT_FALSE(Intact(d));
  for (auto& part : d.parts) EXPECT_TRUE(Watched(part->rb.get())) << "in the frame of the break";
  const float minSpeed = GameSettings::InGame().minimumLoseVelocity;
  std::set<engine::Rigidbody*> watched;
  for (auto& part : d.parts) watched.insert(part->rb.get());
  int frame = 0;
  for (; frame < 400 && !watched.empty(); ++frame) {
    Run(1);
    for (auto it = watched.begin(); it != watched.end();) {
      engine::Rigidbody* body = *it;
      if (Watched(body)) {
        ++it;
        continue;
      }
      // Off the list only once slow (the check reads the speed squared), asleep, or fallen out
      // of the level.
      if (!body->IsSleeping() && body->position().y > Destructible::kFallenHeight) {
        EXPECT_LT(glm::dot(body->velocity(), body->velocity()), minSpeed);
      }
      it = watched.erase(it);
    }
  }
  const bool allGone = watched.empty();
  EXPECT_TRUE(allGone) << "the pieces never settled";
  EXPECT_GT(frame, 5) << "the pieces left the list at once";
  EXPECT_TRUE(Watched(drift));
  EXPECT_EQ(PlayerData::LevelState(), PlayerData::LevelStateEnum::Playing);
}

}  // namespace
