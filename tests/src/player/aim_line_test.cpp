// The aim line and the aimed-at outline show the flight the bullet will take: every segment after
// wall bounces, stopping or turning where the bullet stops or turns, passing through the player's
// own body; and the line reads on every theme, fading only at its very end.
#include "engine/physics/physics_system.h"
#include "src/game/color_styles.h"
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

// The yaw from the player's pistol muzzle that banks off the wall whose face the ray from
// (0, 1, 0) along +x meets, onto `target`.
float BankShotYaw(PlayerController& p, const Vec3& target) {
  auto face = engine::Physics::Raycast({0, 1, 0}, {1, 0, 0}, 10, ~LayerManager::Instance()->GunRayCastIgnoreLayers());
  EXPECT_TRUE(face);
  const Vec3 image(2 * (face ? face->point.x : 0) - target.x, 1, target.z);
  const Vec3 spawnLocal = p.weaponVisuals[0].projectileSpawn->transform().localPosition();
  float yaw = 0;
  for (int i = 0; i < 4; ++i) {
    const Vec3 spawn = p.transform().position() + engine::math::Euler(0, yaw, 0) * spawnLocal;
    const Vec3 d = image - spawn;
    yaw = glm::degrees(std::atan2(d.x, d.z));
  }
  return yaw;
}

TEST_F(PlayerLevelTest, TheOutlineFollowsTheBankShotPastTheWallBounce) {
  AddLevel({{"Bullet", 2}},
           {kFloor, kPlayer, Prop("Cover", {0, 0, 2}, "StaticObject", "Wall4"),
            Prop("SideWall", {4, 0, 2}, "StaticObject", "Wall8", 90), Prop("Target", {0, 0, 6}, "Character", "Enemy", 180),
            Prop("Aside", {-2.5f, 0, 6}, "Character", "Enemy", 180)});
  Boot();
  Character* target = CharacterNear({0, 0, 6});
  Character* aside = CharacterNear({-2.5f, 0, 6});
  AimAndHold({BankShotYaw(*player(), {0, 0, 6})});
  Frames(3);
  ASSERT_GE(player()->shootLine->positions().size(), 3u) << "the line bends at the side wall";
  EXPECT_TRUE(target->hasOutline) << "the enemy the bank shot reaches is lit while aiming";
  EXPECT_FALSE(aside->hasOutline) << "one the shot never reaches is not";
  Release();
  Frames(40);
  EXPECT_TRUE(target->HasBeenHit()) << "and the bullet kills the one that was lit";
  EXPECT_FALSE(aside->HasBeenHit());
}

// Something the bullet's sweep meets ends or turns the line there: the line never runs on to an
// enemy the bullet will not reach, nor lights it.
TEST_F(PlayerLevelTest, TheLineStopsOrTurnsWhereTheBulletWill) {
  struct Case {
    const char* what;
    std::string blocker;
  };
  const Case cases[] = {
      // A boss with two hits of health absorbs the bullet and stops it.
      {"a boss", Prop("Boss", {0, 0, 3}, "Character", "EnemyBoss", 180,
                      R"(,{"type":"Character","isBoss":true,"bossScale":1.6})")},
      // The bullet ricochets off a crate (its sweep meets dynamic props) back the way it came.
      {"a crate", Prop("Crate", {0, 0, 3}, "DynamicObject", "Crate", 0,
                       R"(,{"type":"DynamicObjectController","physicsSettingName":"Heavy"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    levels.clear();
    AddLevel({{"Bullet", 2}}, {kFloor, kPlayer, c.blocker, Prop("Behind", {0, 0, 9}, "Character", "Enemy", 180),
                               Prop("BackWall", {0, 0, 12}, "StaticObject", "Wall8")});
    Boot();
    Character* behind = CharacterNear({0, 0, 9});
    AimAndHold({0});
    Frames(3);
    const std::vector<Vec3> line = player()->shootLine->positions();
    ASSERT_GE(line.size(), 2u);
    EXPECT_LT(line[1].z, 4.5f) << "the line's first leg ends at the blocker, not beyond";
    for (const Vec3& p : line) EXPECT_LT(p.z, 6.0f) << "no part of the line reaches the enemy behind";
    EXPECT_FALSE(behind->hasOutline);
    Release();
    Frames(60);
    EXPECT_FALSE(behind->HasBeenHit()) << "the bullet indeed never reaches it";
    TearDown();
    SetUp();
  }
}

TEST_F(PlayerLevelTest, AStraightAheadAimPassesThroughThePlayersOwnBody) {
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 6}, "StaticObject", "Wall8")});
  Boot();
  AimAndHold({0});
  Frames(3);
  const std::vector<Vec3> line = player()->shootLine->positions();
  ASSERT_GE(line.size(), 3u);
  EXPECT_GT(line[1].z, 5.0f) << "off the wall ahead";
  // Back the way it came, through the figure and on: no bounce off the player's capsule or limbs.
  const Vec3 at = player()->transform().position();
  for (size_t i = 2; i < line.size(); ++i) {
    EXPECT_LT(line[i].z, at.z - 5) << "point " << i << " lies beyond the player, not on him";
    EXPECT_NEAR(line[i].x, line[0].x, 0.05f) << "no segment turns aside";
  }
  Release();
  ASSERT_EQ(player()->bullets.size(), 1u);
  Frames(60);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing) << "the bullet passed through him harmlessly";
}

// The line is wide enough to read on a phone and keeps its full strength until the very end, on
// every theme; its material carries the dark-bordered cross-section that keeps it readable on
// light floors.
TEST_F(PlayerLevelTest, TheAimLineReadsOnEveryThemeAndFadesOnlyAtItsEnd) {
  AddLevel({{"Bullet", 3}}, {kFloor, kPlayer, kBystander, Prop("Wall", {0, 0, 9}, "StaticObject", "Wall8")});
  Boot();
  engine::LineRenderer* line = player()->shootLine.get();
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->sharedMaterial(), nullptr);
  EXPECT_NE(line->sharedMaterial()->mainTexture(), nullptr);
  // At the shipped camera distance the line is several pixels wide on a 540 x 1170 screen.
  manager->GetMainCameraFollow()->UpdateCameraDistance(38);
  const Vec3 a(0, 1, 9), b(line->startWidth * line->widthMultiplier, 1, 9);
  EXPECT_GE(glm::distance(Screen(a), Screen(b)), 8.0f) << "pixels across the line at the far wall";
  const ColorStyles* styles = ColorStyles::Instance();
  ASSERT_NE(styles, nullptr);
  ASSERT_FALSE(styles->colorStyles.empty());
  for (const ColorStyleData& style : styles->colorStyles) {
    SCOPED_TRACE(style.name);
    for (float t = 0; t <= 0.8f; t += 0.05f) EXPECT_GE(style.gunLineColorGradient.Evaluate(t).a, 0.95f) << t;
    EXPECT_LT(style.gunLineColorGradient.Evaluate(1).a, 0.5f) << "it fades at the end";
  }
}

}  // namespace
