// The flat shape props on a fixture level: how a piece is set up and stands in the 3D world, the
// up/down state machine they share with the 3D movers, moves and turns, the drop started by the
// player's shot entering a proximity box, and the replay of a piece that moved.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/rigidbody2d.h"
#include "engine/render/renderer.h"
#include "src/characters/character.h"
#include "src/objects/flat_proxy.h"
#include "src/objects/flat_world.h"
#include "src/objects/movement_state_machine.h"
#include "src/objects/object_controller_base.h"
#include "src/objects/object_movement_controller.h"
#include "src/objects/proximity_trigger.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_controller.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace trickshot;
using engine::Vec2;
using engine::Vec3;

namespace {

using Trigger = ObjectMovementController::MovementTrigger;

// --- the shared state machine ---

// The states a mover passes through and how many steps each lasted.
std::vector<std::pair<MovementState, int>> Phases(const MovementTimes& times, int steps) {
  // Starts at the beginning of the way up. The first entry has a count of 0 and grows with each
  // step.
  MovementState state = MovementState::MoveUp;
  float stateTime = 0;
  std::vector<std::pair<MovementState, int>> phases{{state, 0}};
  for (int i = 0; i < steps; ++i) {
    // The call changes state and stateTime in place, while the returned step names the phase that
    // the time was spent in. On a finishing step the two differ: s.state is still the old phase
    // and state is already the next one.
    const MovementStep s = AdvanceMovementState(state, stateTime, 0.02f, times);
    EXPECT_EQ(s.state, phases.back().first);
    ++phases.back().second;
    if (s.finished) {
      EXPECT_GT(s.progress, 1.0f);
      // The time past the end of a phase is dropped, not carried over, so each phase counts from
      // zero and a cycle may run a few steps longer than the sum of its lengths.
      EXPECT_EQ(stateTime, 0.0f);
      // The new phase is opened with no steps yet. The last entry is usually cut short by the end
      // of the run, so callers should not measure it.
      phases.push_back({state, 0});
    }
  }
  return phases;
}

TEST(MovementStateMachine, EachPhaseEndsInTheFirstStepPastItsLengthAndHandsOverInTurn) {
  // Ways of 1 s and waits of 0.5 s: a cycle of about 3 s.
  const auto phases = Phases({1, 0.5f, 1, 0.5f}, 310);
  // A wait is named after the move that follows it: MoveDownWait comes after the way up,
  // MoveUpWait after the way down.
  const MovementState order[] = {MovementState::MoveUp, MovementState::MoveDownWait, MovementState::MoveDown,
                                 MovementState::MoveUpWait, MovementState::MoveUp};
  // Length over step: 1 / 0.02 = 50 and 0.5 / 0.02 = 25.
  const int lengths[] = {50, 25, 50, 25};
  // The fifth entry, the second way up, is read below, so a run that stalls must end here.
  ASSERT_GE(phases.size(), 5u);
  int cycle = 0;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(phases[i].first, order[i]) << i;
    // More than length / step steps (the time must exceed the length), at most one more.
    EXPECT_GE(phases[i].second, lengths[i]) << i;
    EXPECT_LE(phases[i].second, lengths[i] + 1) << i;
    cycle += phases[i].second;
  }
  EXPECT_EQ(phases[4].first, order[4]);
  // The four phases take 150 to 154 steps, that is 3.00 to 3.08 s, which stays within the
  // tolerance.
  EXPECT_NEAR(cycle * 0.02f, 3.0f, 0.1f);
}

TEST(MovementStateMachine, NoWaitIsOverInItsFirstStep) {
  MovementState state = MovementState::MoveUpWait;
  float stateTime = 0;
  // One wait is 0 and the other 0.00005 s. A single step of 0.02 s exceeds both, so neither costs
  // more than one step.
  const MovementStep s = AdvanceMovementState(state, stateTime, 0.02f, {0.5f, 0, 0.5f, 0.00005f});
  EXPECT_TRUE(s.finished);
  EXPECT_EQ(s.state, MovementState::MoveUpWait);
  EXPECT_EQ(state, MovementState::MoveUp);
  // stateTime needs no reset here, since the finished wait above left it at 0.
  state = MovementState::MoveDownWait;
  EXPECT_TRUE(AdvanceMovementState(state, stateTime, 0.02f, {0.5f, 0, 0.5f, 0.00005f}).finished);
  // None is a resting state: it neither finishes nor moves on, even with default times.
  state = MovementState::None;
  stateTime = 0;
  const MovementStep idle = AdvanceMovementState(state, stateTime, 0.02f, {});
  EXPECT_FALSE(idle.finished);
  EXPECT_EQ(state, MovementState::None);
}

// --- pieces on a level ---

// Carries its object `velocity` further every physics step, as a shot in flight.
class Flyer : public engine::Behaviour {
  TRICKSHOT_TYPE(Flyer)
 public:
  // Metres per physics step, not per second.
  Vec3 velocity{0};
  void FixedUpdate() override { transform().SetPosition(transform().position() + velocity); }
};

class FlatPropsTest : public fixtures::FixtureLevelTest {
 protected:
  struct Piece {
    // The pointers do not own anything; the level holds the objects. Once a component is removed
    // by a rebuild, its pointer here must no longer be used.
    engine::SceneObject* node;
    ObjectControllerBase* base;
    ObjectMovementController* mover;  // null without movement
  };

  // A box piece of `size` lying flat at `at` (its height is the piece's top), rebuilt as the
  // level's load does; `setUp` configures its mover before the rebuild.
  Piece MakePiece(ObjectControllerBase::ObjectType type, const Vec3& at, const Vec2& size,
                  const std::function<void(ObjectMovementController&)>& setUp = {}) {
    engine::SceneObject* node = engine::CreateObject("Piece", &level->transform());
    // Set before the components are added, so the position is already the rest pose when the
    // rebuild below reads the piece.
    node->transform().SetPositionAndRotation(at, FlatWorld::PieceRotation(0));
    auto* tool = node->AddComponent<ShapeTool>();
    tool->shapeType = ShapeTool::ShapeType::Box;
    tool->boxSize = size;
    auto* base = node->AddComponent<ObjectControllerBase>();
    base->objectType = type;
    ObjectMovementController* mover = nullptr;
    // Any callable counts as a wish for movement, even a lambda with an empty body; only a missing
    // one leaves the piece without a mover.
    if (setUp) {
      base->enableMovement = true;
      mover = node->AddComponent<ObjectMovementController>();
      setUp(*mover);
    }
    // Comes last, because the rebuild works from the type, shape and mover settings made above. It
    // may also undo them: a trigger area loses its mover again, and the pointer returned for it is
    // then of no use.
    base->OnValueChanged();
    return {node, base, mover};
  }
  // The flat world's y is the 3D world's z, so a Vec2 of (3, 10) in these tests means x = 3, z =
  // 10. The height is dropped.
  static Vec2 Flat(const engine::SceneObject& node) {
    const Vec3 p = node.transform().position();
    return {p.x, p.z};
  }
  // A 3D mover flying `perStep` each step, with a flat stand-in tagged `tag`.
  engine::SceneObject* Shot(const Vec3& from, const Vec3& perStep, const std::string& tag) {
    engine::SceneObject* shot = engine::CreateObject("Shot", &level->transform());
    shot->transform().SetPosition(from);
    shot->AddComponent<Flyer>()->velocity = perStep;
    FlatProxy::Follow(*shot, tag, LayerManager::Instance()->playerLayer, FlatProxy::kShotWidth, {});
    return shot;
  }
};

TEST_F(FlatPropsTest, APieceLiesOnTheFloorFacingUpAndStandsInTheWorldAsAWallOfItsShape) {
  LayerManager& layers = *LayerManager::Instance();
  // Covers x from -2 to 2 and z from 5.5 to 6.5, with its top at 1.4; the rays below are placed by
  // these edges.
  Piece wall = MakePiece(ObjectControllerBase::ObjectType::Regular, {0, 1.4f, 6}, {4, 1});
  ShapeTool* tool = wall.base->shapeTool.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(wall.node->layer(), layers.defaultLayer);
  EXPECT_FALSE(wall.base->col->isTrigger());
  EXPECT_EQ(tool->fillMesh()->colors().front(), engine::Color::White());
  EXPECT_EQ(tool->outlineMesh()->colors().front(), engine::Color::Black());
  EXPECT_FLOAT_EQ(tool->outlineThickness, ObjectControllerBase::kOutlineThickness);
  // The fill faces the camera above; the outline lies 0.1 above it.
  const engine::Mat4 world = wall.node->transform().localToWorldMatrix();
  const auto& v = tool->fillMesh()->vertices();
  const auto& t = tool->fillMesh()->triangles();
  // Takes the triangles in world space. With this order of corners the cross product points up
  // only if both the winding and the piece's rotation are right, so a flipped mesh fails here.
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vec3 a = world * engine::Vec4(v[t[i]], 1), b = world * engine::Vec4(v[t[i + 1]], 1),
               c = world * engine::Vec4(v[t[i + 2]], 1);
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << i / 3 << " faces up";
    EXPECT_NEAR(a.y, 1.4f, 1e-5f);
  }
  EXPECT_NEAR(wall.node->transform().Find("Outline")->position().y, 1.5f, 1e-5f);
  // Its stand-in reaches from the floor to its top: shots at bullet height meet it, and so does the
  // aim line, which bounces off it as off a wall.
  ASSERT_TRUE(wall.base->solid);
  EXPECT_EQ(wall.base->solid->layer(), layers.defaultLayer);
  Run(1);
  const auto hit = engine::Physics::Raycast({1.5f, 1, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->sceneObject(), wall.base->solid.get());
  EXPECT_NEAR(hit->point.z, 5.5f, 1e-3f);
  EXPECT_FALSE(engine::Physics::Raycast({2.5f, 1, 0}, {0, 0, 1}, 20)) << "beside the piece, nothing";
  EXPECT_FALSE(engine::Physics::Raycast({0, 1.6f, 0}, {0, 0, 1}, 20)) << "above its top, nothing";
  std::vector<Vec3> normals;
  const std::vector<Vec3> path = ShotPath::GetPath({1.5f, 1, 0}, {0, 0, 1}, ~layers.GunRayCastIgnoreLayers(), normals, 30, 3);
  ASSERT_GE(path.size(), 2u);
  EXPECT_NEAR(path[1].z, 5.5f, 1e-3f);
  // Points and normals share their index: entry 0 is the start and entry 1 the first bounce, where
  // the normal faces back along the shot.
  EXPECT_NEAR(normals[1].z, -1.0f, 1e-3f);
}

TEST_F(FlatPropsTest, EachKindOfPieceGetsItsColourCollidersAndLayers) {
  LayerManager& layers = *LayerManager::Instance();
  Piece obstacle = MakePiece(ObjectControllerBase::ObjectType::Obstacle, {-3, 1, 6}, {1, 1});
  EXPECT_EQ(obstacle.base->shapeTool->fillMesh()->colors().front(), engine::Color::Red());
  Piece area = MakePiece(ObjectControllerBase::ObjectType::Trigger, {3, 1, 6}, {1, 1},
                         [](ObjectMovementController&) {});
  // A mover was added by the empty lambda on purpose, so that the rebuild has something to refuse.
  EXPECT_FALSE(area.base->enableMovement) << "a trigger area never moves";
  // The removed components are looked for after a step has run, not straight after the rebuild.
  Run(1);
  EXPECT_EQ(area.node->GetComponent<ObjectMovementController>(), nullptr);
  EXPECT_EQ(area.node->GetComponent<engine::Rigidbody2D>(), nullptr);
  EXPECT_TRUE(area.base->col->isTrigger());
  EXPECT_EQ(area.node->layer(), layers.triggerLayer);
  EXPECT_FALSE(area.base->solid) << "nothing in the 3D world to hit";
  // Aimed through the middle of the area below its top, where a solid piece would have stopped it.
  EXPECT_FALSE(engine::Physics::Raycast({3, 0.5f, 0}, {0, 0, 1}, 20));
  // A piece that can move stands in on the moving props' layer and keeps a recorder.
  Piece slider = MakePiece(ObjectControllerBase::ObjectType::Regular, {0, 1, 10}, {1, 1},
                           [](ObjectMovementController& m) { m.movmentTrigger = Trigger::Moving; });
  EXPECT_EQ(slider.base->solid->layer(), layers.dynamicLayer);
  EXPECT_NE(slider.node->GetComponent<ReplayController>(), nullptr);
  engine::Rigidbody2D* body = slider.node->GetComponent<engine::Rigidbody2D>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_TRUE(body->interpolate());
  // Movement switched off again takes the mover and the body away.
  slider.base->enableMovement = false;
  slider.base->OnValueChanged();
  Run(1);
  EXPECT_EQ(slider.node->GetComponent<ObjectMovementController>(), nullptr);
  EXPECT_EQ(slider.node->GetComponent<engine::Rigidbody2D>(), nullptr);
  EXPECT_EQ(slider.base->solid->layer(), layers.defaultLayer);
}

TEST_F(FlatPropsTest, AMovingPieceGoesUpOnceLandsOnItsTargetAndItsStandInGoesWithIt) {
  Piece piece = MakePiece(ObjectControllerBase::ObjectType::Regular, {0, 1, 8}, {1, 1}, [](ObjectMovementController& m) {
    m.movmentTrigger = Trigger::Proximity;
    m.useMovement = true;
    // An offset from the start, in flat terms: from (0, 8) by (3, 2) to (3, 10), so its y moves
    // the piece along the world's z.
    m.moveToPosition = {3, 2, 0};
    m.moveToRotation = 90;
    m.moveUpDuration = 0.5f;
  });
  Run(5);
  EXPECT_NEAR(glm::length(Flat(*piece.node) - Vec2(0, 8)), 0.0f, 1e-5f) << "waits for its proximity box";
  // Started by hand in place of a shot, which leaves the proximity box out of this test and still
  // switched on.
  piece.mover->StartMovement();
  int steps = 0;
  // The step limit keeps a mover that does not finish from hanging the test.
  while (piece.mover->movementActivated && steps < 100) {
    Run(1);
    ++steps;
  }
  // 0.5 s are 25 steps of 0.02 s; the time has to exceed the length, which may cost one step, and
  // one more is allowed for the start.
  EXPECT_GE(steps, 25);
  EXPECT_LE(steps, 27) << "the way up ends in the step after 0.5 s";
  Run(20);
  EXPECT_NEAR(glm::length(Flat(*piece.node) - Vec2(3, 10)), 0.0f, 1e-4f) << "exactly on the target, and stays";
  EXPECT_NEAR(piece.mover->rb2d->rotation(), 90.0f, 1e-3f) << "a piece that does not spin turns with its way";
  EXPECT_NEAR(piece.node->transform().position().y, 1.0f, 1e-5f) << "its height is kept";
  const auto hit = engine::Physics::Raycast({3, 0.5f, 0}, {0, 0, 1}, 30);
  ASSERT_TRUE(hit) << "the stand-in moved with the piece";
  EXPECT_EQ(&hit->collider->sceneObject(), piece.base->solid.get());
  EXPECT_NEAR(hit->point.z, 9.5f, 1e-3f);
  // hasMoved is set by now, so a second start must have no effect.
  piece.mover->StartMovement();
  Run(10);
  EXPECT_NEAR(glm::length(Flat(*piece.node) - Vec2(3, 10)), 0.0f, 1e-4f) << "it moves once";
  // A revive puts it back, ready for its proximity box again.
  piece.mover->proximityTrigger->sceneObject().SetActive(false);
  piece.mover->ReviveReset();
  Run(2);
  EXPECT_NEAR(glm::length(Flat(*piece.node) - Vec2(0, 8)), 0.0f, 1e-4f);
  EXPECT_NEAR(piece.mover->rb2d->rotation(), 0.0f, 1e-3f);
  EXPECT_FALSE(piece.mover->hasMoved);
  EXPECT_TRUE(piece.mover->proximityTrigger->sceneObject().activeSelf());
}

TEST_F(FlatPropsTest, ACustomInputPieceFollowsThePressAlongItsWayUpAndBack) {
  Piece piece = MakePiece(ObjectControllerBase::ObjectType::Regular, {0, 1, 8}, {1, 1}, [](ObjectMovementController& m) {
    m.movmentTrigger = Trigger::CustomInput;
    m.useMovement = true;
    m.useGravity = true;  // no falling with custom input
    m.moveToPosition = {2, 0, 0};
    m.moveToRotation = 30;
    m.moveUpDuration = 1;
    m.moveDownDuration = 0.5f;
  });
  Run(1);
  // The flag acts like a held button: the mover goes up while it is true and back while it is
  // false, so no StartMovement is needed.
  piece.mover->customInputPressed = true;
  // 25 steps are 0.5 s of the 1 s way, so half of the 2 m and half of the 30 degrees are done.
  Run(25);
  EXPECT_NEAR(Flat(*piece.node).x, 1.0f, 0.05f) << "half way after half the way's time";
  EXPECT_NEAR(piece.mover->rb2d->rotation(), 15.0f, 1.0f);
  // 65 steps in all, 1.3 s, go past the end of the way; the piece has to stop at it and not
  // overshoot.
  Run(40);
  EXPECT_NEAR(Flat(*piece.node).x, 2.0f, 1e-4f) << "held at the end";
  piece.mover->customInputPressed = false;
  // 13 steps are 0.26 s of the 0.5 s way back, a little over half, so x is near 0.96.
  Run(13);
  EXPECT_NEAR(Flat(*piece.node).x, 1.0f, 0.1f) << "back twice as fast";
  Run(20);
  EXPECT_NEAR(Flat(*piece.node).x, 0.0f, 1e-4f);
  // A kinematic body shows that useGravity was ignored; falling would have made it dynamic.
  EXPECT_EQ(piece.mover->rb2d->bodyType(), engine::RigidbodyType2D::Kinematic);
}

TEST_F(FlatPropsTest, ALoopingPieceComesBackAndASpinningOneIgnoresItsTargetTurn) {
  // Builds the same settings for both pieces with only useRotation changed. The inner lambda takes
  // spin by value, since the parameter is gone by the time MakePiece calls it.
  auto setUp = [](bool spin) {
    return [spin](ObjectMovementController& m) {
      m.movmentTrigger = Trigger::Moving;
      m.useMovement = true;
      m.useRotation = spin;
      m.rotationSpeed = 90;
      m.moveToPosition = {4, 0, 0};
      m.moveToRotation = 45;
      m.movementPlayMode = MovementPlayMode::Loop;
      m.moveUpDuration = 1;
      m.moveUpWait = 0.5f;
    };
  };
  // Both share their way along x but lie 6 m apart in z, so they do not meet.
  Piece turner = MakePiece(ObjectControllerBase::ObjectType::Regular, {-4, 1, 4}, {1, 1}, setUp(false));
  Piece spinner = MakePiece(ObjectControllerBase::ObjectType::Regular, {-4, 1, 10}, {1, 1}, setUp(true));
  Run(1);  // the movers start with the level
  Run(60);  // through the way up (1 s) into the wait before coming back
  // 61 steps are 1.22 s, past the way up of 1 s, so the piece waits at -4 + 4 = 0.
  EXPECT_NEAR(Flat(*turner.node).x, 0.0f, 1e-4f);
  EXPECT_NEAR(turner.mover->rb2d->rotation(), 45.0f, 1e-3f);
  EXPECT_NEAR(Flat(*spinner.node).x, 0.0f, 1e-4f);
  // The turn counts every step since the start, 61 x 0.02 s x 90 = 109.8 degrees, and carries on
  // through the wait. The target turn of 45 plays no part.
  EXPECT_NEAR(spinner.mover->rb2d->rotation(), 90.0f * 61 * 0.02f, 0.5f) << "spins at its own speed";
  Run(90);  // the way back (1 s) and into the wait before going up again
  EXPECT_NEAR(Flat(*turner.node).x, -4.0f, 1e-4f) << "back at the start about 3 s into the loop";
  EXPECT_NEAR(turner.mover->rb2d->rotation(), 0.0f, 1e-3f);
  // After 151 steps, about 3.02 s, the way back is over and the wait before the next way up has
  // begun, so position and turn are still for the checks.
  EXPECT_EQ(turner.mover->currentState, MovementState::MoveUpWait);
  EXPECT_TRUE(turner.mover->movementActivated) << "a loop goes on";
}

TEST_F(FlatPropsTest, TheProximityBoxFiresOnceForThePlayersShotAndNeverForOthers) {
  Piece piece = MakePiece(ObjectControllerBase::ObjectType::Obstacle, {0, 1, 12}, {1, 1}, [](ObjectMovementController& m) {
    m.movmentTrigger = Trigger::Proximity;
    m.useMovement = true;
    m.moveToPosition = {0, 1, 0};
    // Relative to the piece: (0, 12) plus (3, -4) puts the box at (3, 8).
    m.moveTriggerPosition = {3, -4};
    m.moveTriggerSize = {0.3f, 2};
  });
  Run(1);
  // The box stays alive when it switches off, so this pointer can still be asked for its state
  // after it has fired.
  ProximityTrigger* box = piece.mover->proximityTrigger.get();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->sceneObject().name(), "ProximityTrigger");
  EXPECT_EQ(box->sceneObject().layer(), LayerManager::Instance()->triggerLayer);
  EXPECT_NEAR(glm::length(Flat(box->sceneObject()) - Vec2(3, 8)), 0.0f, 1e-5f);
  ASSERT_NE(box->sceneObject().transform().Find("Outline"), nullptr) << "the box is drawn";
  EXPECT_NEAR(box->sceneObject().transform().Find("Outline")->position().y, 0.03f, 1e-4f) << "on the floor";
  int fired = 0;
  box->OnTrigger.Subscribe([&] { ++fired; });
  // A shot not tagged as the player's crosses the box: nothing.
  Shot({0, 1, 8}, {0.8f, 0, 0}, "Untagged");
  // 15 steps of 0.8 m carry the shot 12 m, right across the box and well beyond it.
  Run(15);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(piece.mover->hasMoved);
  // The player's shot crosses the 0.3 m box at 0.8 m a step: its swept stand-in still enters.
  Shot({0, 1, 8.2f}, {0.8f, 0, 0}, ProximityTrigger::kPlayerTag);
  // The shot's sampled positions are x = 2.4 and then 3.2, on either side of a box from 2.85 to
  // 3.15. A test of positions alone would miss it; the sweep between the two finds it.
  Run(15);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(piece.mover->hasMoved);
  EXPECT_FALSE(box->sceneObject().activeSelf()) << "the box switches off";
  Shot({6, 1, 8.4f}, {-0.8f, 0, 0}, ProximityTrigger::kPlayerTag);
  // This shot comes from the other side and crosses the same spot, so only the box being off can
  // keep the count at 1.
  Run(15);
  EXPECT_EQ(fired, 1) << "it fires once";
}

TEST_F(FlatPropsTest, ADroppingObstacleFallsDownTheScreenCrushesWhoStandsBelowAndLandsOnAShelf) {
  // The enemy needs ground to stand on. The slab does not, as its fall runs along z and keeps its
  // height.
  Prop(ObjectType::Floor, "Floor16x32");
  BaseObject* enemy = Prop(ObjectType::Character, "Enemy", {0, 0, 8});
  ASSERT_TRUE(enemy->characterObj);
  // The shelf spans z from 5.2 to 5.8, beyond the enemy at z = 8 as seen from the slab at z = 11,
  // so the slab must pass the enemy to reach it.
  MakePiece(ObjectControllerBase::ObjectType::Regular, {0, 1.4f, 5.5f}, {4, 0.6f});  // the shelf
  Piece slab = MakePiece(ObjectControllerBase::ObjectType::Obstacle, {0, 1.4f, 11}, {2, 1}, [](ObjectMovementController& m) {
    m.movmentTrigger = Trigger::Proximity;
    m.useGravity = true;
    // The box lies beside the slab, at x from 2.5 to 3.5.
    m.moveTriggerPosition = {3, 0};
    m.moveTriggerSize = {1, 2};
  });
  Run(10);
  EXPECT_NEAR(Flat(*slab.node).y, 11.0f, 1e-5f) << "held until the player comes near";
  Shot({1.5f, 1, 11}, {0.8f, 0, 0}, ProximityTrigger::kPlayerTag);
  // From x = 1.5 at 0.8 m a step the shot is at 3.1 after two steps, so four are enough to set off
  // the drop.
  Run(4);
  ASSERT_TRUE(slab.mover->hasMoved);
  engine::Rigidbody2D* body = slab.mover->rb2d.get();
  // While held the body is kinematic; the drop hands it over to the 2D physics, which then does
  // the falling and the landing.
  EXPECT_EQ(body->bodyType(), engine::RigidbodyType2D::Dynamic);
  EXPECT_EQ(slab.node->layer(), LayerManager::Instance()->dynamicLayer);
  bool watched = false;
  // The level keeps watch over moving bodies, with flat ones in a list of their own; the slab's
  // body must be among them by address.
  for (auto& h : controller->activeRigidbodies2D) watched |= h.get() == body;
  EXPECT_TRUE(watched) << "a falling piece keeps the level open";
  // 3 s leave time to fall, hit the enemy and come to rest on the shelf.
  Run(150);
  EXPECT_TRUE(enemy->characterObj->HasBeenHit()) << "the slab ran into the enemy";
  // It rests on the shelf's far edge (z 5.8), its own half depth above it.
  EXPECT_NEAR(Flat(*slab.node).y, 5.8f + 0.5f, 0.05f);
  EXPECT_NEAR(Flat(*slab.node).x, 0.0f, 0.05f);
  EXPECT_NEAR(slab.node->transform().position().y, 1.4f, 1e-4f);
}

TEST_F(FlatPropsTest, APieceThatFallsOutOfTheLevelSwitchesOff) {
  Piece slab = MakePiece(ObjectControllerBase::ObjectType::Obstacle, {0, 1, 0}, {1, 1}, [](ObjectMovementController& m) {
    m.movmentTrigger = Trigger::Moving;
    m.useGravity = true;
    // A fast start makes the test short: at 40 m/s the piece covers about 4 m in the first 5 steps
    // and more than 80 m in the next 100.
    m.startVelocity = {0, -40};
  });
  Run(5);
  // Still active after a short fall, so the later switch-off comes from the distance and not from
  // the drop itself.
  EXPECT_TRUE(slab.node->activeSelf());
  Run(100);
  EXPECT_FALSE(slab.node->activeSelf()) << "below " << GameSettings::InGame().deactivateAtYPos;
}

TEST_F(FlatPropsTest, TheReplayShowsARecordedDropAndGivesTheFallBack) {
  Piece slab = MakePiece(ObjectControllerBase::ObjectType::Obstacle, {0, 1, 20}, {1, 1}, [](ObjectMovementController& m) {
    m.movmentTrigger = Trigger::Moving;
    m.useGravity = true;
  });
  auto* recorder = slab.node->GetComponent<ReplayController>();
  ASSERT_NE(recorder, nullptr);
  engine::Rigidbody2D* body = slab.mover->rb2d.get();
  // Lets the piece fall for 0.6 s before the recording is started, so that the replay has earlier
  // frames to go back to.
  Run(30);
  ReplayManager::StartRecordingReplay();
  const int kill = ReplayManager::RecordingFrameIdx();
  Run(10);
  // Saved before the replay takes over the body, because that overwrites both position and
  // velocity; the velocity is compared again at the end.
  const Vec2 liveVelocity = body->velocity();
  const Vec2 livePosition = body->position();
  // Makes sure there is a real fall to give back; with a piece at rest the later checks would say
  // little.
  ASSERT_LT(liveVelocity.y, -1.0f);
  ReplayManager::PlayReplay();
  ASSERT_EQ(recorder->flatBodyData().size(), 1u);
  const FlatBodyData& data = recorder->flatBodyData().front();
  const int start = ReplayManager::ReplayFrameIdx();
  // The replay begins 15 frames before the recording was started, so the recorder must already
  // have been keeping frames by then.
  EXPECT_EQ(start, kill - 15);
  EXPECT_EQ(body->bodyType(), engine::RigidbodyType2D::Kinematic) << "the replay drives the piece";
  // Looked up by its frame index, because the first entry of the list need not be the replay's
  // first frame.
  const FlatFrameData* first = nullptr;
  for (const FlatFrameData& f : data.frames)
    if (f.frameIdx == start) first = &f;
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(glm::length(body->position() - first->position), 0.0f, 1e-4f) << "rewound to the replay's first step";
  // The replay's start lies 25 frames before the live position, 15 ahead of the kill and 10 after
  // it, so the piece must be clearly higher up.
  EXPECT_GT(body->position().y, livePosition.y + 1.0f);
  // Runs the engine until the replay reports its end; the limit of 2000 frames turns a replay that
  // does not end into a failure at the next assert.
  for (int guard = 0; !ReplayManager::replayFinished() && guard < 2000; ++guard) engine.RunFrame(0.02f);
  ASSERT_TRUE(ReplayManager::replayFinished());
  EXPECT_EQ(body->bodyType(), engine::RigidbodyType2D::Dynamic) << "falling again after the replay";
  // The fall resumes with the speed it had when the replay began, not from rest.
  EXPECT_NEAR(glm::length(body->velocity() - liveVelocity), 0.0f, 0.2f);
  // Back to normal speed, so that the five steps below are full ones whatever time scale the
  // replay has left.
  engine::Time::SetTimeScale(1);
  const float y = body->position().y;
  Run(5);
  EXPECT_LT(body->position().y, y) << "and it goes on falling";
}

}  // namespace
