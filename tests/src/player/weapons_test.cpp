// The grenade, the rocket and the katana fired through the player's input on small fixture
// levels: the thrown arc against the ballistic arc and the drawn one, the fuse and the landing
// brake; the rocket's level flight, what sets it off and what its sweep hits; the katana's reach
// and the protection of its swing.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/platform/haptics.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "src/foundation/object_pool.h"
#include "src/foundation/particle_fx_basic.h"
#include "src/objects/bomb.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/player/grenade.h"
#include "src/player/katana.h"
#include "src/player/katana_colliders.h"
#include "src/player/rocket_launcher.h"
#include "src/replay/replay_controller.h"
#include "tests/src/player/player_level_fixture.h"

using namespace trickshot;
using engine::Vec3;

namespace {

using trickshot::fixtures::PlayerLevelTest;
using LevelState = PlayerData::LevelStateEnum;

using trickshot::fixtures::kBystander;
using trickshot::fixtures::kFloor;
using trickshot::fixtures::kPlayer;
using trickshot::fixtures::SettingOf;

// --- grenade ---

TEST_F(PlayerLevelTest, TheGrenadeFliesTheDrawnArcAndTheBallisticArcUntilItLands) {
  // The second grenade and the distant bystander keep the level running after the throw.
  AddLevel({{"Grenade", 2}}, {kFloor, kPlayer, kBystander});
  Boot();
  AimAndHold({20}, 2.5f);
  Frames(3);
  // Copied while the pointer is still held, so the flight after the release is compared with the
  // arc as it was drawn before it.
  const std::vector<Vec3> arc = player()->throwLine->positions();
  ASSERT_GE(arc.size(), 10u) << "the throw arc shows while a grenade is the shot";
  EXPECT_TRUE(player()->throwLine->enabled());
  EXPECT_FALSE(player()->shootLine->enabled()) << "no straight line for a throw";
  EXPECT_TRUE(player()->grenadeAimPoint->activeSelf());
  EXPECT_NEAR(glm::distance(player()->grenadeAimPoint->transform().position(), arc.back()), 0, 1e-4f);
  // The expected launch is built from the front entries of the player's aim buffers and read
  // before Release, so the prediction is fixed before the grenade exists.
  const Vec3 p0 = player()->positionBuffer.front();
  const Vec3 v0 = player()->GetThrowDirection(player()->aimBuffer.front(), player()->distanceBuffer.front());
  Release();
  ASSERT_EQ(player()->grenades.size(), 1u);
  Grenade* g = player()->grenades[0].get();
  ASSERT_NE(g, nullptr);
  const Vec3 gravity = engine::Physics::gravity();
  const float dt = engine::Time::fixedDeltaTime();
  int checked = 0;
  // After n frames the body is compared with arc[n - 1], so arc[0] stands for the position after
  // the first step and not for the launch point. Contact ends the comparison, since the arc stops
  // at its first hit.
  for (int step = 1; step < int(arc.size()) && !g->hasCollided; ++step) {
    Frame();  // one physics step
    if (g->hasCollided) break;
    const Vec3 at = g->rb->position();
    EXPECT_NEAR(glm::distance(at, arc[size_t(step - 1)]), 0, 2e-3f) << "the drawn arc, step " << step;
    // The closed form; the integrator's half-step lag grows as g dt t / 2.
    const float t = float(step) * dt;
    const Vec3 ballistic = p0 + v0 * t + 0.5f * gravity * t * t;
    // Updating the speed before the position sums g dt² n(n + 1) / 2 where the closed form has g
    // dt² n² / 2. At n = 10 that is 55 against 50 times g dt², and the difference of 5 equals g dt
    // t / 2.
    EXPECT_LE(glm::distance(at, ballistic), 0.5f * glm::length(gravity) * dt * t + 2e-3f) << "step " << step;
    ++checked;
  }
  // Without this count, a grenade that collided at once would pass with nothing compared.
  EXPECT_GE(checked, 10) << "the flight was followed until it landed";
}

TEST_F(PlayerLevelTest, AGrenadeThatTouchesNothingStillExplodesAfterItsFuse) {
  // No floor: it falls for ever.
  AddLevel({{"Grenade", 2}}, {kPlayer, kBystander});
  Boot();
  // Read from the settings instead of written as a number, so retuning the fuse does not break the
  // test.
  const float fuse = SettingOf(BulletType::Grenade).exploadDelay;
  AimSequence({0}, 3);
  ASSERT_EQ(player()->grenades.size(), 1u);
  Grenade* g = player()->grenades[0].get();
  int frames = 0;
  while (!g->HasBlown() && frames < 500) Frame(), ++frames;
  EXPECT_FALSE(g->hasCollided);
  // The tolerance allows two frames of 0.02 s, for the release frame and rounding to whole frames.
  EXPECT_NEAR(frames * 0.02f, fuse, 0.041f) << "the blast comes at the fuse";
  EXPECT_FALSE(g->hasExploded) << "reported only a second after the blast";
  EXPECT_TRUE(player()->IsBulletMoving());
  // 45 frames are 0.9 s and the next 10 reach 1.1 s, so the two checks bracket the one-second
  // delay. Until it ends, the player counts the grenade as a bullet still moving.
  Frames(45);
  EXPECT_FALSE(g->hasExploded);
  Frames(10);
  EXPECT_TRUE(g->hasExploded);
  EXPECT_FALSE(player()->IsBulletMoving());
}

TEST_F(PlayerLevelTest, TheLandingBrakeRunsFromTheFirstContactAndASecondDoesNotRestartIt) {
  AddLevel({{"Grenade", 2}}, {kFloor, kPlayer, kBystander});
  Boot();
  PlayerSettings& s = GameSettings::Player();
  // Half a second is 25 frames of 0.02 s, exactly the length of the loop below.
  s.grenadeStopDuration = 0.5f;
  AimSequence({0}, 3, 1.5f);
  Grenade* g = player()->grenades[0].get();
  int frames = 0;
  while (!g->hasCollided && frames < 200) Frame(), ++frames;
  ASSERT_TRUE(g->hasCollided);
  const float start = g->friction;
  float last = start;
  for (int f = 1; f <= 25; ++f) {
    // Called by hand with an empty collision, so the second contact comes at a known frame
    // whatever the grenade does on the floor.
    if (f == 10) g->OnCollisionEnter(engine::Collision{});  // a second contact half-way
    Frame();
    const float friction = g->col->material().dynamicFriction;
    EXPECT_GE(friction, last - 1e-4f) << "frame " << f << ": the brake never starts over";
    last = friction;
    if (f == 15) {
      // Frame 15 is 0.3 s into a brake of 0.5 s, hence 0.6. Had the contact at frame 10 restarted
      // it, only about 0.24 of the way would be covered here.
      EXPECT_NEAR(friction, engine::math::Lerp(start, s.grenadeMaxFriction, 0.6f), 0.05f * s.grenadeMaxFriction);
    }
  }
  EXPECT_FLOAT_EQ(g->col->material().dynamicFriction, s.grenadeMaxFriction) << "at its maximum half a second on";
  EXPECT_FLOAT_EQ(g->rb->angularDrag(), s.grenadeMaxAngularDrag);
}

TEST_F(PlayerLevelTest, AGrenadeThrownAtAnEnemyKillsItAndThrowsTheCrateBeside) {
  AddLevel({{"Grenade", 2}}, {kFloor, kPlayer, Prop("Target", {0, 0, 2}, "Character", "Enemy", 180),
                              Prop("Crate", {1.2f, 0, 2.5f}, "DynamicObject", "CrateSmall", 0,
                                   R"(,{"type":"DynamicObjectController","physicsSettingName":"Crate"})"),
                              kBystander});
  Boot();
  Character* target = CharacterNear({0, 0, 2});
  // Found by its kind, as the objects do not keep the names given in the level file.
  BaseObject* crate = nullptr;
  for (BaseObject* prop : controller().GetLevel()->sceneObject().GetComponentsInChildren<BaseObject>())
    if (prop->objectType == ObjectType::DynamicObject) crate = prop;
  ASSERT_NE(crate, nullptr);
  engine::Rigidbody* crateBody = crate->dynamicObjectController->rb.get();
  // A drag of 2.5 throws it to the enemy's feet.
  AimSequence({0}, 3, 2.5f);
  Grenade* g = player()->grenades[0].get();
  while (!g->HasBlown() && shotsFired() == 1) Frame();
  const Vec3 blast = g->transform().position();
  float away = 0;  // the crate's fastest speed away from the blast
  for (int i = 0; i < 10; ++i) {
    Frame();
    const Vec3 v = crateBody->velocity();
    // Projects the flat velocity on the unit vector from the blast to the crate, so only motion
    // away from it counts. A blast at (0, 2) and the crate at (1.2, 2.5) give the direction (0.92,
    // 0.38) in x and z.
    away = std::max(away, glm::dot(Vec3(v.x, 0, v.z), glm::normalize(Vec3(crateBody->position().x - blast.x, 0,
                                                                             crateBody->position().z - blast.z))));
  }
  EXPECT_TRUE(target->HasBeenHit());
  EXPECT_GT(away, 1.0f) << "the blast threw the crate away from it";
}

// The shot is counted as used even though no grenade is made, and nothing is left moving, so the
// level does not wait for a projectile that never existed.
TEST_F(PlayerLevelTest, AGrenadeShotWithoutItsTemplateSpendsTheShotAndNamesTheLevelAndField) {
  AddLevel({{"Grenade", 1}, {"Bullet", 1}}, {kFloor, kPlayer, kBystander});
  Boot();
  // As when the catalogue's data names no grenade template.
  player()->grenade.reset();
  // Starts after Boot, so the count of 1 covers the throw alone. "P0" in the message is the name
  // AddLevel gives the first level.
  engine::LogCapture log;
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 1);
  EXPECT_TRUE(player()->grenades.empty());
  EXPECT_FALSE(player()->IsBulletMoving());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "P0: the level catalogue has no grenade template (LevelAssets.grenade)"), 1);
  // One bullet of the two shots is left, so the level is not over.
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
}

TEST_F(PlayerLevelTest, AnUnknownWeaponInTheShotListIsReportedAndTheLevelStillPlays) {
  AddLevel({{"Laser", 2}}, {kFloor, kPlayer, kBystander});
  // Has to exist before Boot, because the bad value is reported while the level loads.
  engine::LogCapture log;
  Boot();
  bool named = false;
  // All three words must stand in the same line; spread over several messages they would not tell
  // a level designer what to mend.
  for (const auto& line : log.Lines())
    named = named || (line.text.find("Levels/P0") != std::string::npos && line.text.find("bulletType") != std::string::npos &&
                      line.text.find("Laser") != std::string::npos);
  EXPECT_TRUE(named) << "a line names the level file, the field and the value";
  EXPECT_EQ(controller().CurrentBulletType(), BulletType::Bullet) << "the shot keeps its default weapon";
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 1);
  EXPECT_EQ(player()->bullets.size(), 1u);
}

// --- rocket ---

TEST_F(PlayerLevelTest, ARocketLaunchedUpwardsStillFliesLevelAndAWallSetsItOff) {
  AddLevel({{"RocketLauncher", 2}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 8}, "StaticObject", "Wall8")});
  Boot();
  AimSequence({0}, 3);
  ASSERT_EQ(player()->rocketLaunchers.size(), 1u);
  RocketLauncher* rocket = player()->rocketLaunchers[0].get();
  EXPECT_FLOAT_EQ(rocket->direction.y, 0) << "the player's launch direction has y = 1; the rocket flattens it";
  EXPECT_NEAR(rocket->direction.z, 1, 1e-4f);
  EXPECT_FALSE(player()->rpgRocketRenderer->enabled()) << "the loaded rocket left the launcher";
  const float height = rocket->transform().position().y;
  // The limit at z 20 ends the loop if the rocket misses the wall, and the assertion after it then
  // fails instead of the test hanging.
  while (!rocket->hasExploded && rocket->transform().position().z < 20) {
    Frame();
    if (!rocket->hasExploded) {
      EXPECT_NEAR(rocket->transform().position().y, height, 1e-4f);
    }
  }
  ASSERT_TRUE(rocket->hasExploded) << "the static wall set it off";
  // The blast centre is the nose, 1.3 ahead of the body along the flight, set back from the wall's
  // face by at most the sweep's reach.
  EXPECT_NEAR(glm::distance(rocket->BlastCentre(), rocket->transform().position() + Vec3(0, 0, 1.3f)), 0, 1e-3f);
  // The wall's near face lies 0.2 in front of its centre, so the blast centre must fall between z
  // 6.4 and 7.8.
  const float face = 8 - 0.2f;
  EXPECT_LE(rocket->BlastCentre().z, face);
  EXPECT_GT(rocket->BlastCentre().z, face - 1.4f);
  EXPECT_FALSE(player()->IsBulletMoving());
  // The launch sound and the trail are let go.
  EXPECT_FALSE(rocket->isMoving);
  const Vec3 stopped = rocket->transform().position();
  Frames(10);
  EXPECT_NEAR(glm::distance(rocket->transform().position(), stopped), 0, 1e-4f);
}

TEST_F(PlayerLevelTest, EachRocketKeepsItsSmokeTrailUntilItsOwnBlast) {
  AddLevel({{"RocketLauncher", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 6}, "StaticObject", "Wall8")});
  Boot();
  // All pooled smoke effects but one stay taken, so both rockets get that one.
  ObjectPool::FxPool* pool = ObjectPool::Instance()->rocketFXs.get();
  ASSERT_NE(pool, nullptr);
  // Relies on GetRocketFX taking an effect out of unusedObjects. With one left, the second rocket
  // must reuse the first one's effect, and a reference kept by the first would then act on the
  // second's smoke.
  std::vector<ParticleFXBasic*> held;
  while (pool->unusedObjects.size() > 1) held.push_back(ObjectPool::GetRocketFX());
  AimSequence({0}, 3);
  RocketLauncher* first = player()->rocketLaunchers[0].get();
  for (int i = 0; i < 60 && !first->hasExploded; ++i) Frame();
  ASSERT_TRUE(first->hasExploded);
  Frames(70);  // the first trail has faded and gone back to its pool
  AimSequence({0}, 3);
  // A size of 1 shows that the first rocket has left the list, so index 0 is the new one.
  ASSERT_EQ(player()->rocketLaunchers.size(), 1u);
  RocketLauncher* second = player()->rocketLaunchers[0].get();
  ASSERT_NE(second, first);
  Frames(5);
  ASSERT_TRUE(second->rocketTrail);
  EXPECT_TRUE(second->rocketTrail->ps()->isEmitting()) << "the first rocket does not stop the second one's smoke";
  EXPECT_FALSE(first->rocketTrail) << "the first let its effect go";
}

TEST_F(PlayerLevelTest, ABodyThatIsNoPropDoesNotSetTheRocketOff) {
  AddLevel({{"RocketLauncher", 2}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 10}, "StaticObject", "Wall8")});
  Boot();
  // A loose body with no BaseObject in the line of flight (as debris is).
  engine::SceneObject* loose = engine::CreateObject("Loose");
  // The box is 0.5 wide around x 0.25, so it reaches from x 0 to 0.5 and overlaps the rocket's
  // path along x 0.
  loose->transform().SetPosition({0.25f, 1, 3});
  loose->AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.5f));
  engine::Rigidbody* body = loose->AddComponent<engine::Rigidbody>();
  // Kinematic, so gravity does not pull it out of the line of flight before the rocket arrives.
  body->SetKinematic(true);
  AimSequence({0}, 3);
  RocketLauncher* rocket = player()->rocketLaunchers[0].get();
  float explodedAt = 0;
  for (int i = 0; i < 120 && !rocket->hasExploded; ++i) {
    Frame();
    explodedAt = rocket->BlastCentre().z;
  }
  ASSERT_TRUE(rocket->hasExploded);
  // 8.5 lies well past the loose body at z 3 and just short of the wall at z 10.
  EXPECT_GT(explodedAt, 8.5f) << "it flew past the loose body to the wall";
}

TEST_F(PlayerLevelTest, SeveralHitsInOneSweepExplodeTheRocketOnceAndEachGetsItsHit) {
  // Side by side across the line of flight: both capsules graze the rocket's box in the same step.
  AddLevel({{"RocketLauncher", 2}}, {kFloor, kPlayer, kBystander, Prop("A", {-0.2f, 0, 4}, "Character", "Enemy", 180),
                                     Prop("B", {0.7f, 0, 4}, "Character", "Enemy", 180)});
  Boot();
  // A blast of no size: the enemies can only die by the sweep's own hits.
  SettingOf(BulletType::RocketLauncher).explodeRadius = 0;
  Character* a = CharacterNear({-0.2f, 0, 4});
  Character* b = CharacterNear({0.7f, 0, 4});
  AimSequence({0}, 3);
  RocketLauncher* rocket = player()->rocketLaunchers[0].get();
  for (int i = 0; i < 80 && !rocket->hasExploded; ++i) Frame();
  ASSERT_TRUE(rocket->hasExploded);
  EXPECT_TRUE(a->HasBeenHit());
  EXPECT_TRUE(b->HasBeenHit()) << "the second capsule in the sweep was hit as well";
  ReplayController* recorder = rocket->GetComponent<ReplayController>();
  ASSERT_NE(recorder, nullptr);
  // The replay recorder stores each effect played, so two hits that each set off a blast would
  // leave two entries.
  EXPECT_EQ(recorder->particlesData().size(), 1u) << "one blast";
}

// --- katana ---

TEST_F(PlayerLevelTest, TheKatanaCutsAnEnemyInReachAndNotOneOutOfReach) {
  struct Case {
    float distance;
    bool dies;
  };
  for (const Case c : {Case{1.6f, true}, Case{3.2f, false}}) {
    SCOPED_TRACE("enemy at " + std::to_string(c.distance));
    // Emptied so that the new level is again number 0, the one Boot starts by default.
    levels.clear();
    // The player stands at z -3, so the distances 1.6 and 3.2 put the enemy at z -1.4 and 0.2,
    // straight ahead.
    AddLevel({{"Katana", 2}}, {kFloor, kPlayer, kBystander, Prop("Target", {0, 0, -3 + c.distance}, "Character", "Enemy", 180)});
    Boot();
    Character* target = CharacterNear({0, 0, -3 + c.distance});
    EXPECT_TRUE(player()->swingArea->activeSelf() == false);
    AimAndHold({0});
    EXPECT_TRUE(player()->swingArea->activeSelf()) << "the reach marker shows while aiming the katana";
    Release();
    EXPECT_TRUE(player()->IsKatanaSwinging());
    EXPECT_TRUE(player()->IsBulletMoving()) << "the level waits for the swing";
    Frames(30);
    EXPECT_FALSE(player()->IsKatanaSwinging());
    EXPECT_EQ(target->HasBeenHit(), c.dies);
    if (c.dies) {
      // Cut along the blade: the body is thrown, flat.
      float speed = 0;
      for (auto& h : target->rigidbodies) speed = std::max(speed, glm::length(Vec3(h->velocity().x, 0, h->velocity().z)));
      EXPECT_GT(speed, 0.5f);
    }
    // Each case needs a fresh game, so the fixture is taken down and set up by hand. The closing
    // SetUp leaves it ready for the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(PlayerLevelTest, AWalkingEnemyTouchingThePlayerDuringASwingDoesNotEndTheLevel) {
  // It comes from behind (out of the blade's reach) and stops against the player's back.
  const std::string walker = Prop(
      "Walker", {0, 0, -5.5f}, "Character", "Enemy", 0,
      R"(,{"type":"Character","waypoints":[{"position":[0,0,-5.5],"walkToNextDuration":1.2},)"
      R"({"position":[0,0,-3.55],"walkToNextDuration":1}]})");
  // The walker's last waypoint is 0.55 behind the player, inside the 0.68 that counts as touching
  // below.
  AddLevel({{"Katana", 2}}, {kFloor, kPlayer, kBystander, walker});
  Boot();
  Character* w = CharacterNear({0, 0, -5.5f});
  AimAndHold({0});
  Release();
  ASSERT_TRUE(player()->IsKatanaSwinging());
  bool touchedWhileSwinging = false;
  for (int i = 0; i < 40; ++i) {
    Frame();
    const float gap = glm::distance(w->transform().position(), player()->transform().position());
    // Both conditions must hold in the same frame; an enemy that arrives after the swing would not
    // test the protection.
    if (player()->IsKatanaSwinging() && gap < 0.68f) touchedWhileSwinging = true;
  }
  EXPECT_TRUE(touchedWhileSwinging) << "the enemy reached the player during the swing";
  EXPECT_FALSE(w->HasBeenHit());
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
  // The player must be able to shoot or be waiting for the reload, and so is not left stuck by the
  // contact.
  EXPECT_TRUE(player()->canShoot || player()->IsInvoking("Reload"));
}

TEST_F(PlayerLevelTest, TheSwingIsRecordedForTheReplayThroughTheFigureBones) {
  engine.AddSystem<engine::AnimationSystem>();  // the swing is an animation of the figure
  AddLevel({{"Katana", 2}}, {kFloor, kPlayer, kBystander});
  Boot();
  ReplayController* recorder = player()->rc.get();
  ASSERT_NE(recorder, nullptr);
  AimAndHold({0});
  Release();
  Frames(30);
  // The sword arm's recorded turns over the swing: the replay shows the cut.
  float turned = 0;
  for (const RigidbodyData& data : recorder->bodyData()) {
    // Bodies with fewer than 30 recorded frames are skipped, as the window below would start
    // before their first frame. If no arm matches, the turn stays 0 and the test fails.
    if (!data.rb || data.rb->sceneObject().name() != "UpperArm.R" || data.frames.size() < 30) continue;
    // The window of 30 frames matches the Frames(30) run after the release, so the reference pose
    // is from about the start of the swing.
    const engine::Quat before = data.frames[data.frames.size() - 30].rotation;
    for (size_t i = data.frames.size() - 30; i < data.frames.size(); ++i)
      turned = std::max(turned, glm::degrees(glm::angle(before * glm::inverse(data.frames[i].rotation))));
  }
  EXPECT_GT(turned, 30.0f) << "degrees the recorded sword arm turned during the swing";
}

// A ricochet pulses the weapon's ricochet haptic, only in a funnel with extra haptics.
TEST_F(PlayerLevelTest, ARicochetPulsesOnlyInAFunnelWithExtraHaptics) {
  for (bool extra : {true, false}) {
    SCOPED_TRACE(extra ? "hasExtraHaptics" : "no extra haptics");
    auto device = std::make_unique<engine::LoggingVibrator>(true);
    // Ownership moves to Haptics in the next line. This plain pointer stays usable until the
    // device is replaced at the end of the loop body.
    engine::LoggingVibrator* vibrator = device.get();
    engine::Haptics::SetDevice(std::move(device));
    levels.clear();
    extraHaptics = extra;
    // Turned by 20 degrees, the wall sends the bullet off 40 degrees away from its way back, and
    // so not straight at the player.
    AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 4}, "StaticObject", "Wall8", 20)});
    Boot();
    // Pulses from loading and starting the level are left out by counting from here.
    const size_t before = vibrator->history().size();
    AimSequence({0}, 3);
    Frames(30);
    const std::vector<int64_t> ricochet =
        engine::Haptics::PatternOf(engine::HapticKind(int(SettingOf(BulletType::Bullet).riccochetHaptic))).timingsMs;
    int ricochets = 0;
    // A pulse is recognised by its timings alone; each match adds 1.
    for (size_t i = before; i < vibrator->history().size(); ++i) ricochets += vibrator->history()[i].timingsMs == ricochet;
    if (extra) EXPECT_GE(ricochets, 1);
    else EXPECT_EQ(ricochets, 0);
    engine::Haptics::SetDevice(nullptr);
    TearDown();
    SetUp();
  }
}

TEST_F(PlayerLevelTest, ASecondSwingRestartsTheTimingAndTheHitList) {
  AddLevel({{"Katana", 3}}, {kFloor, kPlayer, kBystander});
  Boot();
  Katana* k = player()->katana.get();
  KatanaColliders* blade = player()->katanaColliders.get();
  ASSERT_TRUE(k && blade);
  // The swing is started on both parts directly, without the player: one keeps the timing, the
  // other the blade's hits.
  k->SwingKatana(0.5f, 0);
  blade->SwingKatana(0);
  Frames(15);
  EXPECT_TRUE(k->IsSwinging());
  // An enemy is put in the list by hand, so that finding it empty after the second swing shows it
  // was cleared.
  blade->targetsHit.push_back(CharacterNear({30, 0, -3})->GetComponent<BaseObject>());
  k->SwingKatana(0.5f, 1);
  blade->SwingKatana(1);
  EXPECT_TRUE(blade->targetsHit.empty());
  EXPECT_EQ(blade->attackIndex, 1);
  Frames(20);
  EXPECT_TRUE(k->IsSwinging()) << "0.7 s after the first swing, 0.4 s into the second";
  Frames(10);
  // Now 0.6 s into the second swing, past its length of 0.5 s.
  EXPECT_FALSE(k->IsSwinging());
  EXPECT_FALSE(blade->sceneObject().activeSelf()) << "the blade's colliders are off between swings";
}

}  // namespace
