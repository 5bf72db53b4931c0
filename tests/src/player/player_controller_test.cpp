/*
 * Plays whole levels through simulated touches and checks what the player does with them: when a
 * press is taken, which way the shot leaves, what the bullet hits and how the level ends. A test
 * adds its props with AddLevel, starts the game with Boot, aims by Press, Move and Release or by
 * AimSequence, then runs frames of 0.02 s until the effect must have shown. Most waits are
 * therefore chosen against a weapon delay or a flight time, and changing a delay or speed setting
 * can make them too short. Settings are changed after Boot and before the shot they concern.
 */
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "src/game/color_styles.h"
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

TEST_F(PlayerLevelTest, TheLevelsPlayerIsBuiltFromItsTemplateAndFindsItsParts) {
  AddLevel({{"Bullet", 2}}, {kFloor, kPlayer, kBystander});
  Boot();
  PlayerController* p = player();
  ASSERT_TRUE(p->startPoint && p->shootLine && p->ragDoll && p->ragdollAnim && p->bullet);
  ASSERT_EQ(p->weaponVisuals.size(), 5u);
  // The list is ordered by bullet type, so the index and the enum value agree. Later tests rely on
  // this when they take 0 for the pistol, 1 for the shotgun and 4 for the katana.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p->weaponVisuals[size_t(i)].bulletType, BulletType(i));
    EXPECT_EQ(p->weaponVisuals[size_t(i)].name, BulletTypeName(BulletType(i)));
    ASSERT_TRUE(p->weaponVisuals[size_t(i)].weapon) << BulletTypeName(BulletType(i));
    // Only the weapon of the first shot is in the hand.
    EXPECT_EQ(p->weaponVisuals[size_t(i)].weapon->activeSelf(), i == 0);
  }
  EXPECT_FALSE(p->weaponVisuals[4].projectileSpawn) << "the katana has no spawn point";
  ASSERT_TRUE(p->rb);
  // The body is kinematic while the player lives; the ricochet test further down shows it released
  // when he dies.
  EXPECT_TRUE(p->rb->isKinematic());
  // The prop keeps the player's controller for the bullets that hit it.
  BaseObject* prop = p->sceneObject().GetComponentInParent<BaseObject>();
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->GetPlayerController(), p);
}

TEST_F(PlayerLevelTest, ShootingOpensSixTenthsOfASecondAfterTheLevelStarts) {
  AddLevel({{"Bullet", 2}}, {kFloor, kPlayer, kBystander});
  Boot();
  // A fresh start of the level (its shooting gate closed as at load) opens it 0.6 s later.
  player()->canShoot = false;
  controller().StartLevel();
  // 28 frames are 0.56 s, just short of the delay. With the four frames after the refused press at
  // least 32 have passed, 0.64 s, so the gate must be open by then.
  Frames(28);
  EXPECT_FALSE(player()->canShoot);
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 0) << "a press before the delay is not taken";
  Frames(4);
  EXPECT_TRUE(player()->canShoot);
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 1);
}

TEST_F(PlayerLevelTest, ShotgunPelletsSpreadEvenlyAcrossTwiceTheSpreadAngle) {
  // Six shots for four cases, so the level does not run out of bullets, which would close the
  // shooting gate.
  AddLevel({{"Shell", 6}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  struct Case {
    int pellets;
    float spread;
    std::vector<float> yaws;
  };
  // Pellet i leaves at -spread + i * 2 * spread / (pellets - 1). Five pellets at 10 degrees are 20
  // / 4 = 5 apart, and two at 6 take just the ends, -6 and 6. A lone pellet has no step and takes
  // the first angle, -10, not the middle.
  const Case cases[] = {{5, 10, {-10, -5, 0, 5, 10}}, {1, 10, {-10}}, {2, 6, {-6, 6}}, {3, 0, {0, 0, 0}}};
  for (const Case& c : cases) {
    SettingOf(BulletType::Shell).bulletsPrShot = c.pellets;
    SettingOf(BulletType::Shell).angleSpread = c.spread;
    // The edited setting is also assigned to the player, so the next shot uses this case's pellets
    // and spread whatever bulletSetting held before.
    player()->bulletSetting = SettingOf(BulletType::Shell);
    AimSequence({0}, 3);
    // The list holds the latest shot's pellets, not a running total: after the case of five, the
    // next one must find exactly one.
    ASSERT_EQ(player()->bullets.size(), c.yaws.size()) << c.pellets << " pellets";
    for (size_t i = 0; i < c.yaws.size(); ++i) {
      const Bullet* b = player()->bullets[i].get();
      ASSERT_NE(b, nullptr);
      EXPECT_NEAR(YawOf(LaunchDirection(*b)), c.yaws[i], 0.01f) << c.pellets << " pellets, pellet " << i;
      EXPECT_EQ(b->bulletType, BulletType::Shell);
      EXPECT_EQ(b->path[0], player()->bullets[0]->path[0]) << "every pellet leaves the shotgun's muzzle";
    }
    Frames(50);  // past the shotgun's delay
  }
}

TEST_F(PlayerLevelTest, TheShotTakesTheOldestKeptAimSample) {
  AddLevel({{"Bullet", 4}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  // Samples at 0 (the press, along the facing), 10, 20, 30 and 40 degrees on consecutive held frames.
  struct Case {
    float frameDelay;
    float expectedYaw;
  };
  // The buffer keeps the last frameDelay samples and the shot takes the oldest of them. Of 0, 10,
  // 20, 30 and 40 a delay of 3 keeps 20, 30 and 40 and fires at 20; a delay of 1 keeps just 40; a
  // delay of 5 reaches back to the press at 0.
  for (const Case& c : {Case{3, 20}, Case{1, 40}, Case{5, 0}}) {
    GameSettings::InGame().onReleaseAimFrameDelay = c.frameDelay;
    // Face +z again so every case starts alike.
    player()->transform().SetRotation(engine::math::Euler(0, 0, 0));
    AimSequence({10, 20, 30, 40});
    ASSERT_EQ(player()->bullets.size(), 1u) << "delay " << c.frameDelay;
    EXPECT_NEAR(YawOf(LaunchDirection(*player()->bullets[0])), c.expectedYaw, 0.05f) << "delay " << c.frameDelay;
    // 0.6 s, longer than the pistol's 0.4 s delay, so the next case's press is taken.
    Frames(30);
  }
}

TEST_F(PlayerLevelTest, APressWithinTheShotDelayIsIgnored) {
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  AimSequence({0}, 3);
  ASSERT_EQ(shotsFired(), 1);
  // 0.1 s later (the pistol waits 0.4 s): the press does not arm, so nothing aims or fires.
  Frames(2);
  const engine::Vec3 ahead = PlanePoint(player()->transform().position() + Vec3(0, 0, 3));
  // A refused press must leave no trace: as it does not arm, the move after it collects no aim
  // sample and the release has nothing to fire.
  Press(Screen(ahead));
  EXPECT_FALSE(player()->pressedInSafeArea);
  Move(Screen(ahead + Vec3(1, 0, 0)));
  EXPECT_TRUE(player()->aimBuffer.empty());
  Release();
  EXPECT_EQ(shotsFired(), 1);
  // With the two frames before the refused press this makes 0.44 s, just past the pistol's 0.4 s.
  Frames(20);
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 2) << "after the delay the next press fires";
}

TEST_F(PlayerLevelTest, ATapWithoutDragFiresOnlyWhenItLeavesAnAimSample) {
  AddLevel({{"Bullet", 5}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  struct Case {
    const char* name;
    bool newControls;
    float stickDistance;  // joystickCenterDistance; the dead zone is 0.2
    bool fires;
    float yaw;  // of the shot when it fires
  };
  const Vec3 touch(2, 0, 3);  // from the player: 33.69 degrees
  // With the new controls a press sets the stick's centre joystickCenterDistance behind the
  // finger, so the press alone already deflects the stick. A distance of 0.1 stays within the dead
  // zone of 0.2 and leaves no sample, while 1 leaves one along the facing. The old controls aim
  // from the player to the touch: atan(2 / 3) = 33.69 degrees.
  const Case cases[] = {
      {"new controls, stick inside the dead zone", true, 0.1f, false, 0},
      {"new controls, stick outside the dead zone: along the facing", true, 1, true, 0},
      {"old controls: towards the touch", false, 1, true, 33.69f},
  };
  for (const Case& c : cases) {
    manager->useNewAimControlls = c.newControls;
    GameSettings::Player().joystickCenterDistance = c.stickDistance;
    player()->transform().SetRotation(engine::math::Euler(0, 0, 0));
    const int before = shotsFired();
    Press(Screen(PlanePoint(player()->transform().position() + touch)));
    Release();
    EXPECT_EQ(shotsFired() - before, c.fires ? 1 : 0) << c.name;
    if (c.fires && !player()->bullets.empty()) {
      EXPECT_NEAR(YawOf(LaunchDirection(*player()->bullets[0])), c.yaw, 0.05f) << c.name;
    }
    if (!c.fires) {
      // The case that does not fire runs first, so no bullet of an earlier case can be in the
      // list. Reordering the cases would break this check.
      EXPECT_TRUE(player()->bullets.empty()) << c.name;
    }
    Frames(30);
  }
}

TEST_F(PlayerLevelTest, ReleasingOverThePlayerCancelsTheShotWhenAimCancelingIsOn) {
  // Set before the level is added and booted; the assert after Boot makes sure the game sees the
  // switch before anything is aimed.
  aimCanceling = true;
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  ASSERT_TRUE(LevelAssets::UseAimCanceling());
  const Vec3 chest = player()->transform().position() + Vec3(0, 1.1f, 0);
  struct Case {
    const char* name;
    bool overPlayer;
  };
  for (const Case& c : {Case{"released over the player", true}, Case{"released ahead", false}}) {
    const int before = shotsFired();
    const Vec3 pressWorld = PlanePoint(player()->transform().position() + Vec3(0, 0, 3));
    Press(Screen(pressWorld));
    // The finger first aims ahead for three frames, so samples and an aim line already exist when
    // it moves onto the player. The cancel thus has something to discard.
    Move(Screen(pressWorld + Vec3(0.5f, 0, 2)));
    Frames(3);
    if (c.overPlayer) {
      Move(Screen(chest));
      EXPECT_FALSE(player()->shootLine->enabled()) << "over the player the aim line hides";
    }
    Release();
    EXPECT_EQ(shotsFired() - before, c.overPlayer ? 0 : 1) << c.name;
    EXPECT_EQ(player()->bullets.empty(), c.overPlayer) << c.name;
    // Fired or cancelled, the release has to clear the samples, the line and the press, or the
    // next case would start from a half-finished aim.
    EXPECT_TRUE(player()->aimBuffer.empty()) << c.name;
    EXPECT_EQ(player()->shootLine->positionCount(), 0) << c.name;
    EXPECT_FALSE(player()->hasPressedDown) << c.name;
    Frames(30);
  }
}

TEST_F(PlayerLevelTest, ABossStopsTheFirstBulletAndDiesToTheSecond) {
  AddLevel({{"Bullet", 3}},
           {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 10}, "StaticObject", "Wall8"),
            Prop("Boss", {0, 0, 4}, "Character", "EnemyBoss", 180, R"(,{"type":"Character","isBoss":true})")});
  Boot();
  Character* boss = CharacterNear({0, 0, 4});
  ASSERT_NE(boss, nullptr);
  ASSERT_TRUE(boss->IsBoss());
  // While aiming at it the boss is outlined; the aim line is the bullet's flight, which the boss
  // stops: it ends there, short of the wall behind.
  const Vec3 pressWorld = PlanePoint(player()->transform().position() + Vec3(0, 0, 3));
  // The stick's centre lies joystickCenterDistance behind the press, and the aim runs from the
  // centre to the finger. Moving to 2 units ahead of the centre therefore aims straight along +z.
  const Vec3 stick = pressWorld - Vec3(0, 0, GameSettings::Player().joystickCenterDistance);
  Press(Screen(pressWorld));
  Move(Screen(stick + Vec3(0, 0, 2)));
  Frames(3);
  EXPECT_TRUE(boss->hasOutline);
  ASSERT_GE(player()->shootLine->positionCount(), 2);
  EXPECT_GT(player()->shootLine->positions()[1].z, 2.5f);
  EXPECT_LT(player()->shootLine->positions()[1].z, 4.0f);
  // Two points are the muzzle and the stop at the boss. A third would mean that the line turns
  // there or runs on to the wall.
  EXPECT_EQ(player()->shootLine->positionCount(), 2);
  Release();
  EXPECT_FALSE(boss->hasOutline);
  ASSERT_EQ(player()->bullets.size(), 1u);
  Bullet* first = player()->bullets[0].get();
  // In 0.4 s at 40 units a second a free bullet covers about 16 units, far more than the way to
  // the boss, so one that is still has been stopped by him.
  Frames(20);
  EXPECT_FALSE(boss->HasBeenHit());
  EXPECT_FALSE(first->IsMoving()) << "the boss absorbed the bullet";
  EXPECT_LT(first->transform().position().z, 6.0f) << "it stopped at the boss, short of the wall";
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
  // Brings the time since the first shot to 0.6 s, past the pistol's delay, so the second shot is
  // accepted.
  Frames(10);
  AimSequence({0}, 3);
  Frames(20);
  EXPECT_TRUE(boss->HasBeenHit());
  EXPECT_NE(PlayerData::LevelState(), LevelState::Lost);
  EXPECT_EQ(controller().amountOfTargets, 1) << "the bystander still stands";
}

TEST_F(PlayerLevelTest, ShootingAHostageLosesTheLevelAndStopsTheShooting) {
  // The bystander is a target that stays alive and two bullets are left over, so the level is
  // neither won nor out of shots: the loss comes from the hostage alone.
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8"),
                             Prop("Hostage", {0, 0, 4}, "Character", "Hostage")});
  Boot();
  Character* hostage = CharacterNear({0, 0, 4});
  AimSequence({0}, 3);
  Frames(20);
  ASSERT_TRUE(hostage->HasBeenHit());
  EXPECT_FALSE(player()->canShoot) << "shooting stops at the hit";
  // The level is judged once nothing of the shot flies any more.
  Frames(100);
  EXPECT_FALSE(player()->IsBulletMoving());
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
  Frames(30);
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 1) << "no shooting after the loss";
}

TEST_F(PlayerLevelTest, ARicochetOffTheSideWallKillsATargetBehindCover) {
  AddLevel({{"Bullet", 2}},
           {kFloor, kPlayer, Prop("Cover", {0, 0, 2}, "StaticObject", "Wall4"),
            Prop("SideWall", {4, 0, 2}, "StaticObject", "Wall8", 90), Prop("Target", {0, 0, 6}, "Character", "Enemy", 180)});
  Boot();
  Character* target = CharacterNear({0, 0, 6});
  // The wall's face and the muzzle decide the bank shot: aim at the target's mirror image.
  auto face = engine::Physics::Raycast({0, 1, 0}, {1, 0, 0}, 10, ~LayerManager::Instance()->GunRayCastIgnoreLayers());
  ASSERT_TRUE(face);
  // The target stands at x = 0, so its mirror image in the wall's face lies at twice the face's x:
  // a face at 3.5, say, would put it at 7. A shot aimed at the image strikes the wall just where
  // its reflection leads to the target.
  const float mirrorX = 2 * face->point.x;
  const Vec3 image(mirrorX - 0, 1, 6);
  const Vec3 spawnLocal = player()->weaponVisuals[0].projectileSpawn->transform().localPosition();
  const Vec3 origin = player()->transform().position();
  float yaw = 0;
  // The muzzle sits off the player's axis and turns with him, so the yaw depends on the muzzle's
  // place and that place on the yaw. Starting from 0, each round recomputes one from the other,
  // and four rounds settle the angle closely enough.
  for (int i = 0; i < 4; ++i) {
    const Vec3 spawn = origin + engine::math::Euler(0, yaw, 0) * spawnLocal;
    yaw = YawOf(image - spawn);
  }
  // The straight line from the muzzle to the target is blocked by the cover.
  const Vec3 spawn = origin + engine::math::Euler(0, yaw, 0) * spawnLocal;
  // Without this check the target could be open to a direct shot, and its death would say nothing
  // about the ricochet.
  auto direct = engine::Physics::Raycast(spawn, glm::normalize(Vec3(0, 1, 6) - spawn), 20,
                                         ~LayerManager::Instance()->GunRayCastIgnoreLayers());
  ASSERT_TRUE(direct);
  EXPECT_LT(direct->point.z, 3.0f) << "the cover stands in the way";
  AimAndHold({yaw});
  Frames(3);
  // The aim line shows the bank shot: it bends at the side wall.
  const std::vector<Vec3> aimLine = player()->shootLine->positions();
  ASSERT_GE(aimLine.size(), 3u);
  EXPECT_NEAR(aimLine[1].x, face->point.x, 0.01f);
  Release();
  ASSERT_EQ(player()->bullets.size(), 1u);
  const std::vector<Vec3>& path = player()->bullets[0]->path;
  EXPECT_NEAR(path[1].x, face->point.x, 0.01f) << "the path turns at the side wall";
  // The bullet flies the line the player saw (the path repeats its end point for unused bounces).
  std::vector<Vec3> distinct;
  for (const Vec3& p : path)
    if (distinct.empty() || glm::distance(distinct.back(), p) > 1e-4f) distinct.push_back(p);
  // Equal counts come first: they show that the bullet has no turn the line left out, and they
  // keep the index below within both lists.
  ASSERT_EQ(distinct.size(), aimLine.size());
  for (size_t i = 0; i < distinct.size(); ++i) EXPECT_NEAR(glm::distance(distinct[i], aimLine[i]), 0, 1e-3) << i;
  Frames(40);
  EXPECT_TRUE(target->HasBeenHit());
  EXPECT_EQ(controller().amountOfTargets, 0);
  // This level has no bystander, so the target's death leaves none standing and the state moves on
  // from Playing to the slow motion.
  EXPECT_EQ(PlayerData::LevelState(), LevelState::IsInSlowMotion);
}

TEST_F(PlayerLevelTest, TheOwnRicochetKillsThePlayerOnlyWhenTheSettingSaysSo) {
  struct Case {
    bool bulletKillsPlayer;
    LevelState state;
  };
  for (const Case& c : {Case{true, LevelState::Lost}, Case{false, LevelState::Playing}}) {
    SCOPED_TRACE(c.bulletKillsPlayer ? "shouldBulletKillPlayer on" : "shouldBulletKillPlayer off");
    // Each round adds a level of its own, so the one from the round before is dropped first.
    levels.clear();
    // A wall straight ahead sends the bullet back into the player.
    AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 3}, "StaticObject", "Wall8")});
    Boot();
    GameSettings::InGame().shouldBulletKillPlayer = c.bulletKillsPlayer;
    AimSequence({0}, 3);
    Frames(40);
    EXPECT_EQ(PlayerData::LevelState(), c.state);
    // Death frees the body from kinematic control and closes the shooting gate. With the setting
    // off the same ricochet changes neither, and the 0.8 s just run are past the shot delay, so
    // the gate is open again.
    EXPECT_EQ(player()->rb->isKinematic(), !c.bulletKillsPlayer);
    EXPECT_EQ(player()->canShoot, !c.bulletKillsPlayer);
    if (c.bulletKillsPlayer) {
      // It falls as a ragdoll: the animator lets go and the parts are bodies under gravity.
      EXPECT_FALSE(player()->ragdollAnim->enabled());
      for (auto& h : player()->rigidbodies) EXPECT_FALSE(h->isKinematic());
    }
    // The first round leaves a dead player and a lost level, so the fixture is rebuilt before the
    // next one. Ending on SetUp also keeps the framework's own closing TearDown paired.
    TearDown();
    SetUp();
  }
}

TEST_F(PlayerLevelTest, AWalkingEnemyThatReachesThePlayerEndsTheLevel) {
  // The first leg runs from z = 2 to z = -3 in 1.5 s, straight through the player's place. The 100
  // frames below are 2 s, so the walker has surely met him by then, without a shot being fired.
  const std::string walkerProp = Prop(
      "Walker", {0, 0, 2}, "Character", "Enemy", 180,
      R"(,{"type":"Character","waypointMode":"PingPong","waypoints":[{"position":[0,0,2],"walkToNextDuration":1.5},)"
      R"({"position":[0,0,-3],"walkToNextDuration":1.5}]})");
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, walkerProp});
  Boot();
  Character* walker = CharacterNear({0, 0, 2});
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
  Frames(100);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
  EXPECT_FALSE(player()->canShoot);
  EXPECT_FALSE(walker->HasBeenHit()) << "the enemy lives; the player lost";
}

TEST_F(PlayerLevelTest, ABulletGrazingAnEnemyIsNoTouchOfThePlayer) {
  // The bullet is a child of the player's prop. This one passes 0.45 from the enemy's axis: its sweep
  // misses the body (radius 0.4) while its own capsule (radius 0.1) enters the enemy's trigger.
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8"),
                             Prop("Grazed", {0.65f, 0, 3}, "Character", "Enemy", 180)});
  Boot();
  Character* grazed = CharacterNear({0.65f, 0, 3});
  SettingOf(BulletType::Bullet).speed = 5;  // 0.1 a step: the capsules surely overlap on the way
  AimSequence({0}, 3);
  ASSERT_EQ(player()->bullets.size(), 1u);
  // The muzzle's x fixes the gap to the enemy: 0.65 - 0.2 = 0.45, more than the body's 0.4 but
  // less than 0.4 + 0.1 = 0.5. If the muzzle moves, the enemy's x has to move with it.
  ASSERT_NEAR(player()->bullets[0]->path[0].x, 0.2f, 0.01f);
  // Two seconds at 5 units a second are 10 units, well past the enemy at z = 3.
  Frames(100);
  EXPECT_FALSE(grazed->HasBeenHit());
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);
  // The gate may still be closed by a pending reload, which is harmless. Closed with no reload
  // waiting, it would mean that the touch had ended the shooting.
  EXPECT_TRUE(player()->canShoot || player()->IsInvoking("Reload"));
}

TEST_F(PlayerLevelTest, AWeaponChangeDrawsTheNextWeaponAfterBothDelays) {
  AddLevel({{"Bullet", 1}, {"Shell", 2}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  PlayerController* p = player();
  engine::SceneObject* pistol = p->weaponVisuals[0].weapon.get();
  engine::SceneObject* shotgun = p->weaponVisuals[1].weapon.get();
  ASSERT_TRUE(pistol && shotgun);
  AimSequence({0}, 3);
  ASSERT_EQ(shotsFired(), 1);
  EXPECT_EQ(p->GetCurrentBulletType(), BulletType::Shell);
  // The old weapon's delay and the new one's add up, and the draw is due only after the sum.
  const float both = SettingOf(BulletType::Bullet).delayBetweenShots + SettingOf(BulletType::Shell).delayBetweenShots;
  EXPECT_FLOAT_EQ(p->delayBetweenShots, both);
  EXPECT_TRUE(p->IsInvoking("WeaponDrawAnimation"));
  // Stops five frames, 0.1 s, before the draw is due. The 15 frames further down then reach at
  // least 0.2 s past it, which covers the 0.1 s the swap itself takes.
  Frames(int(both * 50) - 5);
  EXPECT_TRUE(pistol->activeSelf()) << "the pistol stays until the draw";
  AimSequence({0}, 2);
  EXPECT_EQ(shotsFired(), 1) << "the combined delay holds the next shot";
  Frames(15);
  EXPECT_FALSE(pistol->activeSelf());
  EXPECT_TRUE(shotgun->activeSelf()) << "the shotgun is in the hand 0.1 s after the draw";
  // The replay shows the swap: both changes are recorded on the player's recorder.
  ASSERT_TRUE(p->rc);
  int pistolOff = 0, shotgunOn = 0;
  for (const auto& record : p->rc->goData()) {
    // Every matching record adds 1, so a total of exactly 1 rules out a swap recorded twice as
    // well as one not recorded.
    pistolOff += record.go.get() == pistol && !record.goActive;
    shotgunOn += record.go.get() == shotgun && record.goActive;
  }
  EXPECT_EQ(pistolOff, 1);
  EXPECT_EQ(shotgunOn, 1);
  AimSequence({0}, 3);
  EXPECT_EQ(shotsFired(), 2);
  EXPECT_EQ(p->bullets.size(), size_t(SettingOf(BulletType::Shell).bulletsPrShot));
  EXPECT_TRUE(p->IsInvoking("Reload")) << "the same weapon next: a reload";
}

}  // namespace

namespace {

TEST_F(PlayerLevelTest, LeavingTheKatanaWaitsAtLeastItsUnequipTimeBeforeTheNextDraw) {
  AddLevel({{"Katana", 1}, {"Bullet", 1}}, {kFloor, kPlayer, kBystander});
  Boot();
  // The draw waits for the longer of the two summed delays and this minimum. Two seconds exceed
  // the sum, so here the minimum decides; a smaller value would let the delays hide it.
  GameSettings::Player().katanaMinimumUnequipDuration = 2;
  PlayerController* p = player();
  engine::SceneObject* katana = p->weaponVisuals[4].weapon.get();
  engine::SceneObject* pistol = p->weaponVisuals[0].weapon.get();
  ASSERT_TRUE(katana && pistol);
  EXPECT_TRUE(katana->activeSelf());
  EXPECT_FALSE(pistol->activeSelf());
  AimSequence({0}, 3);
  ASSERT_EQ(shotsFired(), 1);
  EXPECT_EQ(p->attackIdx, 1) << "the next swing comes from the other side";
  const float both = SettingOf(BulletType::Katana).delayBetweenShots + SettingOf(BulletType::Bullet).delayBetweenShots;
  EXPECT_FLOAT_EQ(p->delayBetweenShots, both) << "the shot delay has no katana minimum";
  Frames(90);  // 1.8 s: past both delays, short of the unequip time
  EXPECT_TRUE(katana->activeSelf());
  EXPECT_FALSE(pistol->activeSelf());
  Frames(20);  // 2.2 s: drawn at 2 s, in the hand 0.1 s later
  EXPECT_FALSE(katana->activeSelf());
  EXPECT_TRUE(pistol->activeSelf());
}

}  // namespace

namespace {

TEST_F(PlayerLevelTest, PauseTheLastShotAndTheThemeReachThePlayer) {
  AddLevel({{"Bullet", 1}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  PlayerController* p = player();
  // The aim line and the bullets' trails take the level's theme.
  const ColorStyleData* theme = controller().GetCurrentColorStyleData();
  ASSERT_NE(theme, nullptr);
  // Gradients are compared by their colours at the start, middle and end, so they need not be the
  // same object.
  for (float t : {0.0f, 0.5f, 1.0f}) {
    const engine::Color a = p->shootLine->colorGradient.Evaluate(t), b = theme->gunLineColorGradient.Evaluate(t);
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.a, b.a, 1e-5f);
  }
  manager->PauseGame();
  EXPECT_FALSE(p->canShoot);
  manager->ResumeGame();
  EXPECT_TRUE(p->canShoot);
  // The level grants a single bullet, so this shot is also its last and the gate stays closed
  // although targets still stand.
  AimSequence({0}, 3);
  ASSERT_EQ(p->bullets.size(), 1u);
  const engine::Color trail = p->bullets[0]->trail->colorGradient.Evaluate(0);
  EXPECT_NEAR(trail.g, theme->bulletTrailColorGradient.Evaluate(0).g, 1e-5f);
  EXPECT_NEAR(trail.b, theme->bulletTrailColorGradient.Evaluate(0).b, 1e-5f);
  EXPECT_FALSE(p->canShoot) << "the level's last shot closes the gate";
}

}  // namespace
