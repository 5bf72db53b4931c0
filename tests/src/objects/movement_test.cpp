// Moving props on a small fixture level: the state machine's positions and times for each
// trigger and play mode, the falling start, what a moving wall does to what it meets, the replay
// of a mover, the arrows on its faces, and the trigger relay.
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/characters/character.h"
#include "src/objects/arrow.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/objects/trigger_3d.h"
#include "src/replay/replay_controller.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trickshot;
using engine::Vec3;
using Trigger = ObjectMovementController3D::MovementTrigger;

namespace {

// Seconds per physics step. The tests multiply step counts by it to get times, so their
// expectations hold only while the engine's fixed step is 0.02 as well.
constexpr float kStep = 0.02f;

class MovementTest : public trickshot::fixtures::FixtureLevelTest {
 protected:
  // Places a prop and turns it into a mover. The offset is relative to where the prop stands, not
  // a world position: from (0, 0, 8) an offset of (3, 0, 0) ends at (3, 0, 8). OnValueChanged
  // comes last so that the rebuild sees the movement settings; a test that later changes something
  // the arrows depend on has to call it again.
  BaseObject* Mover(const std::string& mesh, const Vec3& at, const Vec3& offset, float up = 0.5f) {
    BaseObject* mover = Prop(ObjectType::MoveableObject, mesh, at);
    ObjectMovementController3D& m = *mover->objectMovementController;
    m.useMovement = true;
    m.moveToPosition = offset;
    m.moveUpDuration = up;
    mover->OnValueChanged();
    return mover;
  }
};

// One row of the play-mode table: the settings, and when the prop is seen to arrive at and
// leave its two ends (seconds after the start; each phase lasts its length plus the step in
// which its time passes that length).
struct PlayCase {
  const char* name;
  Trigger trigger;
  MovementPlayMode mode;
  // When false, the way back takes its length and its wait from the way up, and the down values of
  // the row play no part.
  bool separate;
  // Seconds. A wait belongs to the move that follows it: downWait is spent at the top before going
  // down, upWait at the start before going up again.
  float up, down, upWait, downWait;
  bool stops;  // ends still (PlayOnce at the top, PlayLoopOnce back at the start)
};

TEST_F(MovementTest, EachTriggerAndPlayModeReachesItsPositionsOnTime) {
  // The Moving row has mode PlayOnce and still does not stop, because a prop with that trigger
  // goes back and forth whatever its play mode says.
  const PlayCase cases[] = {
      {"OnAction PlayOnce", Trigger::OnAction, MovementPlayMode::PlayOnce, false, 0.5f, 0, 0, 0, true},
      {"OnAction PlayLoopOnce", Trigger::OnAction, MovementPlayMode::PlayLoopOnce, false, 1, 0, 0.5f, 0, true},
      {"OnAction Loop", Trigger::OnAction, MovementPlayMode::Loop, false, 1, 0, 0.5f, 0, false},
      {"OnAction Loop, separate ways", Trigger::OnAction, MovementPlayMode::Loop, true, 0.6f, 1.2f, 0.3f, 0.1f, false},
      {"Moving", Trigger::Moving, MovementPlayMode::PlayOnce, false, 0.5f, 0, 0, 0, false},
  };
  float z = 0;
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 start(0, 0, z);
    const Vec3 offset(3, 0, 0);
    // Movers of earlier rows stay in the level, and some are still looping, so each row gets its
    // own lane 8 units further along z.
    z += 8;
    BaseObject* mover = Mover("Platform3", start, offset, c.up);
    ObjectMovementController3D& m = *mover->objectMovementController;
    m.movmentTrigger = c.trigger;
    m.movementPlayMode = c.mode;
    m.separateMoveUpDown = c.separate;
    m.moveDownDuration = c.down;
    m.moveUpWait = c.upWait;
    m.moveDownWait = c.downWait;
    // These steps pass before the start and are not part of the measured time, which counts from
    // the step number read after StartMovement.
    Run(2);
    if (c.trigger == Trigger::Moving) m.StartMovement();  // what creation does for a moving prop
    else mover->StartMovement();
    ASSERT_TRUE(m.MovementActivated());

    // The way back and its wait: their own with separate ways, the way up's otherwise.
    const bool own = c.separate;
    // The wait at the top is the down wait, so without separate ways it falls back to upWait, just
    // as the length of the way down falls back to that of the way up.
    const float down = own ? c.down : c.up, downWait = own ? c.downWait : c.upWait;
    auto phase = [](float length) { return length + kStep; };
    // For the row with up 1 and upWait 0.5, the prop arrives at the top at 1.02, is seen to leave
    // at 1.56, is back at 2.56, leaves again at 3.10 and reaches the top once more at 4.10.
    const float arriveUp = phase(c.up);
    // Leaving is seen one step after the wait ends, since the position first differs after a step
    // of the next move. The arrival times therefore do not build on this value but add the phases
    // up afresh.
    const float leaveUp = arriveUp + phase(downWait) + kStep;
    const float arriveStart = arriveUp + phase(downWait) + phase(down);
    const float leaveStart = arriveStart + phase(c.upWait) + kStep;
    const float arriveUpAgain = arriveStart + phase(c.upWait) + phase(c.up);

    const int64_t first = engine::Time::physicsStepCount();
    auto at = [&](const Vec3& p) { return glm::length(mover->transform().position() - p) < 1e-4f; };
    std::vector<float> seen;  // arrive up, leave up, arrive start, leave start, arrive up again
    // The prop begins at its start position, so wasStart is true from the outset; otherwise
    // standing there would count as an arrival.
    bool wasUp = false, wasStart = true;
    // A quarter of a second past the last event, so a prop that should have stopped is watched
    // through a whole further cycle in which it could wrongly move.
    const float horizon = arriveUpAgain + 0.25f;
    // Time comes from the physics step counter and not from the number of Run calls, so the check
    // does not depend on how many steps a frame takes.
    while ((engine::Time::physicsStepCount() - first) * kStep < horizon) {
      Run(1);
      const float t = float(engine::Time::physicsStepCount() - first) * kStep;
      const bool isUp = at(start + offset), isStart = at(start);
      if (isUp && !wasUp) seen.push_back(t);
      if (!isUp && wasUp) seen.push_back(t);
      if (isStart && !wasStart) seen.push_back(t);
      // The first departure from the start is left out through the check on seen, so that the list
      // opens with the arrival at the top, as the expected lists do.
      if (!isStart && wasStart && !seen.empty()) seen.push_back(t);
      wasUp = isUp;
      wasStart = isStart;
    }
    std::vector<float> expected;
    // The trigger is tested along with the mode because the Moving row also carries PlayOnce but
    // has to match the looping list.
    if (c.mode == MovementPlayMode::PlayOnce && c.trigger == Trigger::OnAction) expected = {arriveUp};
    else if (c.mode == MovementPlayMode::PlayLoopOnce) expected = {arriveUp, leaveUp, arriveStart};
    else expected = {arriveUp, leaveUp, arriveStart, leaveStart, arriveUpAgain};
    // A prop that stops shows nothing more; a looping one goes on past the last event checked.
    if (c.stops) {
      EXPECT_EQ(seen.size(), expected.size());
    }
    // Has to be fatal, because the loop below indexes seen by the length of expected.
    ASSERT_GE(seen.size(), expected.size());
    // The tolerance grows by one step with each event, as every phase may end a step early or late
    // and the differences add up: 0.021 for the first event, 0.101 for the fifth.
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(seen[i], expected[i], kStep * float(i + 1) + 1e-3f) << "event " << i;
    EXPECT_EQ(m.MovementActivated(), !c.stops);
  }
}

TEST_F(MovementTest, AGravityPropFallsAsAFreeBodyOnTheWatchList) {
  Prop(ObjectType::Floor, "Floor16x32");
  BaseObject* mover = Mover("Elevator2", {0, 6, 0}, {0, 0, 0});
  ObjectMovementController3D& m = *mover->objectMovementController;
  // Mover has switched the movement on; with it off and gravity on, being set off means letting go
  // of the body instead of running the states.
  m.useMovement = false;
  m.useGravity = true;
  Run(5);
  EXPECT_NEAR(mover->transform().position().y, 6, 1e-4f);  // kinematic until started
  mover->OnActionFromButton();
  EXPECT_FALSE(m.MovementActivated());  // the state machine stays still
  EXPECT_EQ(m.CurrentState(), MovementState::None);
  EXPECT_FALSE(m.rb->isKinematic());
  // Once released, the prop lies on the layer of the dynamic props.
  EXPECT_EQ(mover->sceneObject().layer(), engine::Physics::NameToLayer("Dynamic"));
  bool watched = false;
  // The watch list holds handles, so the bodies are compared by address.
  for (auto& h : controller->activeRigidbodies) watched |= h.get() == m.rb.get();
  EXPECT_TRUE(watched);
  // About 0.6 seconds. With a gravity of 9.81 that is a fall of some 1.8 units from height 6, well
  // clear of the limit of 5 and still above the floor.
  Run(30);
  EXPECT_LT(mover->transform().position().y, 5.0f);
}

TEST_F(MovementTest, ASlidingWallCrushesTheEnemyInItsWayAndPushesACrate) {
  Prop(ObjectType::Floor, "Floor16x32");
  BaseObject* enemy = Prop(ObjectType::Character, "Enemy", {-3, 0, 3});
  BaseObject* crate = Prop(ObjectType::DynamicObject, "Crate", {3, 0, 2.5f});
  // Each wall slides 6 units along z and so sweeps past z 3, where the enemy stands, and z 2.5,
  // where the crate lies. The two lanes are 6 units apart in x, so neither pair disturbs the
  // other.
  BaseObject* wall = Mover("SlideWall4", {-3, 0, 0}, {0, 0, 6}, 1.5f);
  BaseObject* wall2 = Mover("SlideWall4", {3, 0, 0}, {0, 0, 6}, 1.5f);
  Run(40);  // the crate settles
  const Vec3 crateAt = crate->transform().position();
  // Shows that the enemy survived the settling, so a hit found later comes from the wall.
  ASSERT_FALSE(enemy->characterObj->HasBeenHit());
  wall->StartMovement();
  wall2->StartMovement();
  // About 1.2 of the 1.5 seconds of the way, so both walls are still under way when the results
  // are read.
  Run(60);
  EXPECT_TRUE(enemy->characterObj->HasBeenHit());
  EXPECT_GT(crate->transform().position().z, crateAt.z + 1.0f);  // pushed ahead of the wall
  // The crate has to be ahead of the wall's origin, which rules out that the wall passed through
  // it.
  EXPECT_GE(crate->transform().position().z, wall2->transform().position().z);
}

TEST_F(MovementTest, TheReplayShowsTheMoverWhereItWasAndTheControllerStandsStill) {
  BaseObject* mover = Mover("Platform3", {0, 0, 0}, {4, 0, 0}, 2);
  ObjectMovementController3D& m = *mover->objectMovementController;
  Run(3);
  mover->StartMovement();
  // The way takes 2 seconds. The recording begins about 0.6 seconds into it and the replay about
  // 0.8 seconds later, so the mover is still under way at both moments.
  Run(30);
  ReplayManager::StartRecordingReplay();
  const int kill = ReplayManager::RecordingFrameIdx();
  Run(40);
  const Vec3 live = mover->transform().position();
  ReplayController* recorder = mover->GetComponent<ReplayController>();
  ASSERT_NE(recorder, nullptr);
  // The replay does not open at the frame where recording was requested but a set number of
  // buffered frames before it, so that is the frame the mover must be shown at.
  const int first = kill - GameSettings::InGame().slowMotionPreRecordBufferFrames;
  // Looked up by body, because the recorder keeps its frames per rigidbody; the result is null
  // when there is no such frame, hence the assertion before it is read.
  const FrameData* then = recorder->FindFrame(*m.rb, first);
  ASSERT_NE(then, nullptr);
  ReplayManager::PlayReplay();
  ASSERT_TRUE(ReplayManager::isPlayingReplay());
  EXPECT_LT(glm::length(mover->transform().position() - then->position), 1e-4f);
  // Proves that the mover was really taken back: had the replay left it at its live position, the
  // difference would be zero.
  EXPECT_GT(live.x - mover->transform().position().x, 0.5f);
  // Taken once the replay is running, to show further down that the state machine's clock does not
  // advance while the recording drives the prop.
  const float stateTime = m.StateTime();
  // A few replayed steps (each about twenty frames at the slow time scale): the mover follows
  // its recorded way, forwards.
  float x = mover->transform().position().x;
  for (int i = 0; i < 3; ++i) {
    Run(45);
    EXPECT_GT(mover->transform().position().x, x);
    x = mover->transform().position().x;
  }
  // After these steps the replay has still not caught up with the live position, so the forward
  // motion above came from the recorded way.
  EXPECT_LT(x, live.x);
  EXPECT_EQ(m.StateTime(), stateTime);
  // The replay is run through static calls, so the test ends it itself instead of leaving it on
  // for whatever runs next.
  ReplayManager::ResetReplayData();
}

// The tip of an arrow model points along its local -x.
Vec3 Tip(const Arrow& arrow) { return arrow.transform().rotation() * Vec3(-1, 0, 0); }

TEST_F(MovementTest, ArrowsPointAlongTheOffsetInEachOfTheSixDirections) {
  const Vec3 offsets[] = {{3, 0, 0}, {-3, 0, 0}, {0, 3, 0}, {0, -3, 0}, {0, 0, 3}, {0, 0, -3}};
  float x = 0;
  for (const Vec3& offset : offsets) {
    SCOPED_TRACE(testing::Message() << offset.x << " " << offset.y << " " << offset.z);
    // The default play mode is kept, which is why the arrows are expected to be of the one-way
    // kind.
    BaseObject* mover = Mover("Crusher2", {x, 0, 0}, offset);
    x += 10;
    ObjectMovementController3D& m = *mover->objectMovementController;
    ASSERT_TRUE(m.arrowTransform);
    ASSERT_EQ(m.arrows.size(), 6u);
    ASSERT_EQ(m.arrowTransform->transform().childCount(), 6);
    Run(1);
    // The bounds are relative to the prop. Adding the position is enough to place them in the
    // world only because the movers here are neither turned nor scaled.
    const engine::Bounds bounds = m.CombinedMesh()->bounds();
    const Vec3 centre = mover->transform().position() + bounds.center;
    int shown = 0;
    for (auto& h : m.arrows) {
      Arrow& arrow = *h;
      const Vec3 axis = Arrow::WorldAxis(arrow.faceSide);
      // With offsets along an axis the product is 1, -1 or 0, so 0.5 splits the cases cleanly. For
      // (0, 3, 0) the Up and Down faces count as along; an arrow lying flat on them could not
      // point in the direction of travel.
      const bool along = std::abs(glm::dot(axis, glm::normalize(offset))) > 0.5f;
      EXPECT_EQ(arrow.HasMovement(), !along) << int(arrow.faceSide);
      EXPECT_EQ(bool(arrow.meshObject->GetMesh()), !along) << int(arrow.faceSide);
      if (along) continue;
      ++shown;
      EXPECT_EQ(arrow.meshObject->GetMesh(), MeshAssets::Instance()->arrowMesh);  // one way: PlayOnce
      // A product above 0.999 allows the tip to be off by roughly 2.5 degrees at most.
      EXPECT_GT(glm::dot(Tip(arrow), glm::normalize(offset)), 0.999f) << int(arrow.faceSide);
      // On its face of the bounds.
      const Vec3 onFace = centre + axis * glm::dot(bounds.extents, glm::abs(axis));
      // The dot product with the absolute axis picks out the one extent that belongs to the face:
      // extents (1, 2, 1) and axis (0, -1, 0) give a point 2 below the centre.
      EXPECT_LT(glm::length(arrow.transform().position() - onFace), 1e-3f) << int(arrow.faceSide);
    }
    // Two of the six faces look along the offset, so four arrows remain. The count also catches a
    // loop that skipped every face.
    EXPECT_EQ(shown, 4);
  }
}

TEST_F(MovementTest, LoopArrowsAreTwoWayAndTurnBackWhileTheMoverMovesDown) {
  BaseObject* mover = Mover("Crusher2", {0, 0, 0}, {4, 0, 0}, 0.3f);
  ObjectMovementController3D& m = *mover->objectMovementController;
  m.movementPlayMode = MovementPlayMode::Loop;
  // Mover has already built the arrows for the default mode, so the mesh changes only with this
  // second call.
  mover->OnValueChanged();
  // The arrows are stored in the order of FaceSide, which lets a face serve as the index.
  Arrow& top = *m.arrows[size_t(FaceSide::Up)];
  EXPECT_EQ(top.meshObject->GetMesh(), MeshAssets::Instance()->arrowMesh2Way);
  mover->StartMovement();
  bool sawDown = false;
  // Ends at the first frame of the way down; the limit of 60 frames keeps a mover that never turns
  // back from hanging the test.
  for (int i = 0; i < 60 && !sawDown; ++i) {
    Run(1);
    if (m.CurrentState() == MovementState::MoveDown) {
      sawDown = true;
      EXPECT_LT(glm::dot(Tip(top), Vec3(1, 0, 0)), -0.999f);
    } else if (m.CurrentState() == MovementState::MoveUp) {
      EXPECT_GT(glm::dot(Tip(top), Vec3(1, 0, 0)), 0.999f);
    }
  }
  // Without this the test would pass even if the way down never came and its check never ran.
  EXPECT_TRUE(sawDown);
}

TEST_F(MovementTest, ASpinningPropShowsTurningArrowsOnTheFacesOfItsAxisOnly) {
  BaseObject* spinner = Prop(ObjectType::MoveableObject, "SpinBar6", {0, 1, 0});
  ObjectMovementController3D& m = *spinner->objectMovementController;
  m.useRotation = true;
  // Degrees per second about each axis: 90 about y makes 1.8 degrees in a step of 0.02 seconds.
  m.rotationSpeedVector = {0, 90, 0};
  m.movmentTrigger = Trigger::Moving;
  spinner->OnValueChanged();
  Run(2);  // the body exists in the world from its first step
  m.StartMovement();
  Arrow& up = *m.arrows[size_t(FaceSide::Up)];
  Arrow& down = *m.arrows[size_t(FaceSide::Down)];
  for (auto& a : m.arrows) {
    const bool onAxis = a->faceSide == FaceSide::Up || a->faceSide == FaceSide::Down;
    // Faces off the axis get no mesh at all, which hides their arrows while the objects themselves
    // stay in the list.
    EXPECT_EQ(a->meshObject->GetMesh(), onAxis ? MeshAssets::Instance()->arrowMeshRotation : nullptr);
  }
  const float upAngle = up.angle, downAngle = down.angle;
  const int64_t firstStep = engine::Time::physicsStepCount();
  Run(10);
  // The arrows turn by a step's spin every frame; the prop by a step's spin every physics step.
  EXPECT_NEAR(up.angle - upAngle, 10 * 90 * kStep, 1e-3f);
  // Ten frames make 18 degrees on the Up face and -18 on the Down face. The signs differ because
  // the two faces look along the axis from opposite ends, and both arrows have to show the same
  // turn.
  EXPECT_NEAR(down.angle - downAngle, -10 * 90 * kStep, 1e-3f);
  // Counted separately from the ten frames, because the body turns with the physics steps and the
  // two numbers need not agree.
  const float steps = float(engine::Time::physicsStepCount() - firstStep);
  EXPECT_NEAR(engine::math::EulerAngles(m.rb->rotation()).y, steps * 90 * kStep, 0.5f);
}

TEST_F(MovementTest, APropListedWithoutArrowsHasNoHolderAndAHolderIsRebuiltWithSix) {
  BaseObject* secret = Mover("SecretWall4", {0, 0, 0}, {4, 0, 0});
  // Whether a prop has arrows depends on its mesh name; this one moves like the others but gets no
  // holder, so code that uses arrowTransform has to allow for an empty one.
  EXPECT_FALSE(secret->objectMovementController->arrowTransform);
  EXPECT_EQ(secret->transform().Find("ArrowTransform"), nullptr);

  BaseObject* mover = Mover("Crusher2", {8, 0, 0}, {4, 0, 0});
  ObjectMovementController3D& m = *mover->objectMovementController;
  engine::Transform& holder = m.arrowTransform->transform();
  // Destroy leaves the child in its place for now. The first SetParent below therefore detaches
  // this same child and the second one another, which takes the six down to four.
  engine::Destroy(&holder.GetChild(0)->sceneObject());
  holder.GetChild(0)->SetParent(nullptr, false);
  holder.GetChild(0)->SetParent(nullptr, false);
  ASSERT_EQ(holder.childCount(), 4);
  // A holder with the wrong number of children is filled up to six again, and the list of arrows
  // has to match it without keeping entries for the lost ones.
  m.EnsureArrowTransform();
  EXPECT_EQ(holder.childCount(), 6);
  EXPECT_EQ(m.arrows.size(), 6u);
}

TEST_F(MovementTest, TheTriggerRelayReportsEnterThenStayEveryStepWithItself) {
  engine::SceneObject* zone = engine::CreateObject("Zone");
  zone->AddComponent<engine::BoxCollider>()->SetSize(Vec3(2));
  Trigger3D* relay = zone->AddComponent<Trigger3D>();
  // Besides providing the collider, this makes it a trigger and moves the node to the trigger
  // layer, as the next two checks show.
  relay->EnsureCollider<engine::BoxCollider>();
  EXPECT_TRUE(relay->col()->isTrigger());
  EXPECT_EQ(zone->layer(), engine::Physics::NameToLayer("Trigger"));
  std::vector<Trigger3D::EventType> events;
  // The relay passes itself along, so one handler can serve several zones and still tell which of
  // them reported.
  relay->onTriggerEvent.Subscribe([&](Trigger3D::EventType type, engine::Collider* other, Trigger3D* self) {
    EXPECT_EQ(self, relay);
    EXPECT_NE(other, nullptr);
    events.push_back(type);
  });
  engine::SceneObject* visitor = engine::CreateObject("Visitor");
  visitor->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
  // Kinematic, so it stays at the origin inside the box, which reaches 1 unit to each side,
  // instead of dropping out of it.
  visitor->AddComponent<engine::Rigidbody>()->SetKinematic(true);
  Run(4);
  // Fatal, because front and back are read next and are undefined on an empty list.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), Trigger3D::EventType::Enter);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i], Trigger3D::EventType::Stay);
  // Far above the box, so the overlap ends without the visitor being destroyed.
  visitor->transform().SetPosition({0, 10, 0});
  Run(2);
  EXPECT_EQ(events.back(), Trigger3D::EventType::Exit);
}

}  // namespace
