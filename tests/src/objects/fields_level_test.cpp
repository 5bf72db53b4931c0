// Shields and spinners in small fixture levels played through the player's input: the aim line and
// the bullet stop at a shield that is on and go through once its pad has switched it off; a
// spinner a bullet set turning keeps the level open until it has slowed down.
#include "engine/physics/rigidbody.h"
#include "src/objects/button_controller.h"
#include "src/objects/button_object.h"
#include "src/objects/shield.h"
#include "src/objects/spinning_object.h"
#include "tests/src/player/player_level_fixture.h"

using namespace trickshot;
using engine::Vec3;

namespace {

using trickshot::fixtures::kFloor;
using trickshot::fixtures::kPlayer;
using trickshot::fixtures::PlayerLevelTest;
using LevelState = PlayerData::LevelStateEnum;

// The bullet holes below `node`.
int HolesUnder(const engine::SceneObject& node) {
  int holes = node.name().find("BulletHole") != std::string::npos ? 1 : 0;
  for (engine::Transform* child : node.transform().children()) holes += HolesUnder(child->sceneObject());
  return holes;
}

class FieldsLevelTest : public PlayerLevelTest {
 protected:
  template <class T>
  T* Find() {
    return controller().GetLevel()->sceneObject().GetComponentInChildren<T>();
  }
};

TEST_F(FieldsLevelTest, AShieldStopsTheAimLineAndTheBulletUntilItsPadSwitchesItOff) {
  AddLevel({{"Bullet", 3}},
           {kFloor, kPlayer,
            R"({"name":"Field","position":[0,0,2],"components":[{"type":"BaseObject","id":"field","objectType":"Shield",)"
            R"("meshName":"ShieldWall4"},{"type":"Shield"}]})",
            R"({"name":"Pad","position":[-3,0,5],"components":[{"type":"BaseObject","objectType":"Button"},)"
            R"({"type":"ButtonController","targets":["field"]}]})",
            Prop("Target", {0, 0, 7}, "Character", "Enemy", 180), Prop("BackWall", {0, 0, 11}, "StaticObject", "Wall8")});
  Boot();
  Shield* shield = Find<Shield>();
  ASSERT_NE(shield, nullptr);
  ASSERT_TRUE(shield->ShieldIsOn());
  Character* target = CharacterNear({0, 0, 7});

  AimAndHold({0});
  Frames(3);
  std::vector<Vec3> line = player()->shootLine->positions();
  ASSERT_GE(line.size(), 2u);
  EXPECT_LT(line[1].z, 2.2f) << "the line turns at the shield";
  for (const Vec3& p : line) EXPECT_LT(p.z, 2.2f);
  EXPECT_FALSE(target->hasOutline);
  Release();
  Frames(60);
  EXPECT_FALSE(target->HasBeenHit()) << "the bullet came back off the field";
  EXPECT_EQ(HolesUnder(shield->sceneObject()), 0) << "a force field shows no holes";

  const int holesBefore = HolesUnder(controller().sceneObject());
  ButtonController* pad = Find<ButtonController>();
  ASSERT_NE(pad, nullptr);
  pad->PressedButton();  // the fixture catalogue has no button model: the press itself
  EXPECT_FALSE(shield->ShieldIsOn());
  Frames(30);  // the fire delay
  AimAndHold({0});
  Frames(3);
  line = player()->shootLine->positions();
  ASSERT_GE(line.size(), 2u);
  EXPECT_GT(line[1].z, 10.0f) << "the line now runs on to the back wall";
  EXPECT_TRUE(target->hasOutline);
  Release();
  Frames(40);
  EXPECT_TRUE(target->HasBeenHit());
  // The wall behind takes its hole (walls are not swept: the hole comes where the path turns).
  EXPECT_EQ(HolesUnder(controller().sceneObject()), holesBefore + 1);
  EXPECT_EQ(HolesUnder(shield->sceneObject()), 0);
}

TEST_F(FieldsLevelTest, ASpinnerTurnedByTheLastShotKeepsTheLevelOpenUntilItHasSlowedDown) {
  // The last shot sets the wheel turning; the enemy behind the cover wall stays out of reach.
  AddLevel({{"Bullet", 1}},
           {kFloor, kPlayer, Prop("Wheel", {0, 2, 4}, "SpinningObject", "PaddleWheel", 0, R"(,{"type":"SpinningObject"})"),
            Prop("Cover", {-3, 0, 8}, "StaticObject", "Wall4"), Prop("Enemy", {-3, 0, 9.5f}, "Character", "Enemy", 180)});
  Boot();
  SpinningObject* spinner = Find<SpinningObject>();
  ASSERT_NE(spinner, nullptr);
  AimSequence({0});
  int frames = 0;
  float fastest = 0;
  while (PlayerData::LevelState() == LevelState::Playing && frames < 800) {
    Frame();
    ++frames;
    fastest = std::max(fastest, glm::length(spinner->rb->angularVelocity()));
  }
  ASSERT_EQ(PlayerData::LevelState(), LevelState::Lost);
  EXPECT_GT(fastest, 2.0f) << "the shot set it turning fast";
  EXPECT_GT(frames, 100) << "the level stayed open over two seconds of turning";
  const float settled = engine::math::SqrMagnitude(spinner->rb->angularVelocity());
  EXPECT_LT(settled, GameSettings::InGame().minimumLoseAngularVelocity) << "lost only once it had slowed";
}

}  // namespace
