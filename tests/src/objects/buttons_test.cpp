// Buttons on a small fixture level: a press reaches every wired prop once, in the way of its
// kind; a button without targets is harmless; a button and its targets share one palette colour;
// a prop answers to one button at a time.
#include "engine/render/renderer.h"
#include "src/characters/character.h"
#include "src/objects/button_controller.h"
#include "src/objects/button_object.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/replay/replay_controller.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

using namespace trickshot;
using engine::Vec3;

namespace {

class ButtonsTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  // A button wired to `targets`, rebuilt as the level's load step does (buttons last).
  BaseObject* Button(const std::vector<BaseObject*>& targets, const Vec3& at = {0, 0, -4}) {
    BaseObject* button = Prop(ObjectType::Button, "", at);
    for (BaseObject* t : targets) button->buttonController->targets.push_back(t);
    button->OnValueChanged();
    return button;
  }
  BaseObject* Mover(const Vec3& at) {
    BaseObject* mover = Prop(ObjectType::MoveableObject, "Platform3", at);
    ObjectMovementController3D& m = *mover->objectMovementController;
    m.useMovement = true;
    m.moveToPosition = {4, 0, 0};
    m.moveUpDuration = 2;
    return mover;
  }
  const ColorStyleData& Theme() { return *level->CurrentTheme(); }
};

TEST_F(ButtonsTest, APressReachesEveryWiredKindOnce) {
  BaseObject* mover = Mover({0, 0, 0});
  BaseObject* weight = Prop(ObjectType::DynamicObject, "Weight", {6, 6, 0});
  weight->dynamicObjectController->hasRope = true;
  weight->OnValueChanged();
  BaseObject* enemy = Prop(ObjectType::Character, "Enemy", {-6, 0, 0});
  Character& character = *enemy->characterObj;
  character.waitForButtonInput = true;
  character.waypoints = {{.position = {-6, 0, 0}}, {.position = {-6, 0, 3}}};
  character.isOnWaypoints = false;  // as creation leaves a character that waits for a button
  BaseObject* button = Button({mover, nullptr, weight, enemy});
  Run(2);
  ObjectMovementController3D& m = *mover->objectMovementController;
  ASSERT_TRUE(weight->dynamicObjectController->rb->isKinematic());
  EXPECT_FALSE(m.HasMoved());
  EXPECT_FALSE(character.isOnWaypoints);

  ButtonObject* pad = button->buttonController->buttonObject.get();
  ASSERT_NE(pad, nullptr);
  pad->PressedButton();
  Run(2);
  EXPECT_TRUE(button->buttonController->wasPressed);
  EXPECT_TRUE(m.HasMoved());
  EXPECT_TRUE(m.MovementActivated());  // one action: started (a second one would pause it)
  EXPECT_FALSE(weight->dynamicObjectController->rb->isKinematic());
  EXPECT_LT(weight->dynamicObjectController->rb->velocity().y, 0.0f);
  EXPECT_TRUE(character.isOnWaypoints);
  EXPECT_FALSE(character.WaitForButtonInput());
  // The press is recorded for the replay.
  ASSERT_EQ(button->GetComponent<ReplayController>()->eventData().size(), 1u);

  // A toggling button pauses the moving prop in place and resumes it from the same pose.
  Run(10);
  pad->PressedButton();
  EXPECT_FALSE(m.MovementActivated());
  const Vec3 held = m.rb->position();  // the body's pose (the node's is smoothed between steps)
  const MovementState state = m.CurrentState();
  const float stateTime = m.StateTime();
  Run(20);
  EXPECT_LT(glm::length(m.rb->position() - held), 1e-4f);
  EXPECT_EQ(m.StateTime(), stateTime);
  pad->PressedButton();
  EXPECT_TRUE(m.MovementActivated());
  EXPECT_EQ(m.CurrentState(), state);
  Run(5);
  EXPECT_GT(m.rb->position().x, held.x + 0.01f);
}

TEST_F(ButtonsTest, AOneShotButtonActsOnceAndAButtonWithoutTargetsIsHarmless) {
  BaseObject* mover = Mover({0, 0, 0});
  BaseObject* oneShot = Button({mover});
  oneShot->buttonController->canToggle = false;
  Run(2);
  oneShot->buttonController->PressedButton();
  oneShot->buttonController->PressedButton();
  EXPECT_TRUE(mover->objectMovementController->MovementActivated());  // not paused by the second

  BaseObject* empty = Button({}, {3, 0, -4});
  BaseObject* holes = Button({nullptr, nullptr}, {-3, 0, -4});
  Run(1);
  for (BaseObject* b : {empty, holes}) {
    ASSERT_TRUE(b->buttonController->buttonObject);
    b->buttonController->buttonObject->PressedButton();
    b->buttonController->buttonObject->PressedButton();
    EXPECT_TRUE(b->buttonController->wasPressed);
    EXPECT_TRUE(b->buttonController->targetsTemp.empty());
  }
  Run(2);
  EXPECT_TRUE(mover->objectMovementController->MovementActivated());
}

TEST_F(ButtonsTest, AButtonAndItsTargetsShareOnePaletteColour) {
  const std::vector<engine::Color>& palette = Theme().buttonColors;
  ASSERT_GE(palette.size(), 3u);
  struct Case {
    int index;
    int expected;
  };
  const Case cases[] = {{2, 2}, {int(palette.size()) + 3, int(palette.size()) - 1}, {-2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate", {float(c.index), 0, 6});
    BaseObject* button = Prop(ObjectType::Button, "", {float(c.index), 0, -4});
    button->buttonController->selectedColorIndex = c.index;
    button->buttonController->targets.push_back(crate);
    button->OnValueChanged();
    ButtonController& b = *button->buttonController;
    EXPECT_EQ(b.selectedColorIndex, c.expected);
    EXPECT_EQ(b.ButtonColor(), palette[size_t(c.expected)]);
    EXPECT_EQ(crate->connectedButton.get(), &b);
    EXPECT_TRUE(crate->IsConnectedToButton());
    EXPECT_EQ(crate->meshObjects.front()->GetMaterial()->GetColor("_Color"), palette[size_t(c.expected)]);
    // The model's base keeps the neutral material; its pad takes the button's colour.
    int bases = 0, tinted = 0;
    for (engine::MeshRenderer* r : button->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      const std::string mesh = r->sceneObject().GetComponent<engine::MeshFilter>()->sharedMesh()->name;
      if (mesh.find("Base") != std::string::npos) {
        ++bases;
        EXPECT_EQ(r->sharedMaterial(), Theme().objectsMaterial);
      } else {
        ++tinted;
        EXPECT_EQ(r->sharedMaterial()->GetColor("_Color"), palette[size_t(c.expected)]);
      }
    }
    EXPECT_EQ(bases, 1);
    EXPECT_GE(tinted, 1);
  }
}

TEST_F(ButtonsTest, APropAnswersToOneButtonAtATime) {
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate", {0, 0, 6});
  const int defaultIndex = crate->GetDefaultColorIndex();
  BaseObject* first = Button({crate}, {-2, 0, -4});
  first->buttonController->selectedColorIndex = 7;
  first->OnValueChanged();
  EXPECT_EQ(crate->connectedButton.get(), first->buttonController.get());

  BaseObject* second = Button({crate}, {2, 0, -4});
  EXPECT_EQ(crate->connectedButton.get(), second->buttonController.get());
  EXPECT_FALSE(first->buttonController->targets.front());  // emptied in the first button
  EXPECT_TRUE(first->buttonController->targetsTemp.empty());
  EXPECT_TRUE(first->IsButtonTarget(nullptr) == false && !first->IsButtonTarget(crate));
  EXPECT_TRUE(second->IsButtonTarget(crate));

  // Unwired from the second and rebuilt: told once, back to its default index, the old tint
  // kept until the theme is applied again.
  const engine::Color tint = crate->buttonColor;
  second->buttonController->targets.clear();
  second->OnValueChanged();
  EXPECT_FALSE(crate->IsConnectedToButton());
  EXPECT_FALSE(crate->connectedButton);
  EXPECT_EQ(crate->selectedColorIndex, defaultIndex);
  EXPECT_EQ(crate->buttonColor, tint);
  second->OnValueChanged();  // nothing left to tell
  EXPECT_TRUE(second->buttonController->targetsTemp.empty());
}

TEST_F(ButtonsTest, AButtonWiredToItselfSkipsItself) {
  BaseObject* button = Prop(ObjectType::Button, "", {0, 0, -4});
  button->buttonController->targets.push_back(button);
  button->OnValueChanged();
  EXPECT_FALSE(button->IsConnectedToButton());
  button->buttonController->PressedButton();  // the button ignores its own action
  EXPECT_TRUE(button->buttonController->wasPressed);
}

}  // namespace
