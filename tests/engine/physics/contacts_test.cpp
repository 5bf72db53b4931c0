// Contact and trigger events: enter/stay/exit sequences, which pairs report, layer filtering,
// normals, impulses and relative velocity.
#include "tests/engine/physics/world_fixture.h"

namespace engine::test {
namespace {

using Contacts = WorldFixture;

TEST_F(Contacts, ABodyLandingReportsEnterThenStayEveryStepThenExitWhenLifted) {
  const Made floor = Floor();
  // The default box starts a little above its resting height, so the first contact comes from a
  // real landing and not from a box placed in touch.
  const Made box = DynamicBox({0, 0.52f, 0});
  std::vector<ContactPhase> seen;
  for (int i = 0; i < 20; ++i) {
    world.Step();
    // Phases are gathered after each step because the list holds that step's events alone: the
    // last check of this test finds it empty one step after the Exit.
    for (ContactPhase p : PhasesFor(floor.collider, box.collider)) seen.push_back(p);
  }
  // Ten events out of twenty steps leave up to ten steps for the landing. The ASSERT also guards
  // front(), which must not be called on an empty vector.
  ASSERT_GE(seen.size(), 10u);
  EXPECT_EQ(seen.front(), ContactPhase::Enter);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ContactPhase::Enter), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ContactPhase::Exit), 0);
  const size_t stays = size_t(std::count(seen.begin(), seen.end(), ContactPhase::Stay));
  EXPECT_EQ(stays, seen.size() - 1) << "one event per step once touching";

  // Quat takes w first, so (1, 0, 0, 0) is no rotation. The teleport itself yields nothing to
  // read; the Exit arrives with the next step, alone and just once.
  world.SetPose(box.body, Pose{{0, 5, 0}, Quat(1, 0, 0, 0)});
  world.Step();
  EXPECT_EQ(PhasesFor(floor.collider, box.collider), std::vector<ContactPhase>{ContactPhase::Exit});
  world.Step();
  EXPECT_TRUE(PhasesFor(floor.collider, box.collider).empty());
}

TEST_F(Contacts, NormalsPointTowardsBodyAAndTheImpulsePushesItAway) {
  const Made floor = Floor();
  // The ball's underside starts 0.2 m above the floor, so it lands at about sqrt(2 * 9.81 * 0.2) =
  // 1.98 m/s, well over the 0.5 that the relative velocity must reach below.
  const Made ball = DynamicSphere({0, 0.7f, 0}, 0.5f);
  const ContactEvent* e = nullptr;
  // Stopping at the first event keeps the landing step in view: in later steps the ball has lost
  // its approach speed and the phase would no longer be Enter.
  for (int i = 0; i < 30 && !e; ++i) {
    world.Step();
    e = EventFor(floor.collider, ball.collider);
  }
  ASSERT_TRUE(e);
  ASSERT_EQ(e->phase, ContactPhase::Enter);
  ASSERT_GT(e->pointCount, 0u);
  // Which collider is A is left open. With the floor as A the normal and the impulse point down,
  // and multiplying by towardsA = -1 makes both positive, so one set of checks serves both orders.
  const bool ballIsA = e->colliderA == ball.collider;
  const float towardsA = ballIsA ? 1.0f : -1.0f;  // the normal points up when the ball is A
  for (const ContactPoint& p : world.PointsOf(*e)) {
    EXPECT_NEAR(p.normal.y, towardsA, 1e-3f);
    EXPECT_NEAR(p.point.y, 0.0f, 0.02f);
    EXPECT_GE(p.impulse, 0.0f);
  }
  EXPECT_GT(e->impulse.y * towardsA, 0.0f) << "the impulse on A points along the normal";
  // The ball fell onto the still floor: B minus A is up when the ball is A.
  EXPECT_GT(e->relativeVelocity.y * towardsA, 0.5f);
  EXPECT_EQ(e->bodyA, ballIsA ? ball.body : floor.body);
}

TEST_F(Contacts, TriggersReportEnterStayExitForEveryKindOfPair) {
  // A static trigger zone crossed by a kinematic box, a dynamic ball and a kinematic trigger,
  // and a static solid overlapped by a kinematic trigger.
  const Made zone = StaticBox({0, 0, 0}, Vec3(1.0f), 0, true);
  // The box moves 0.1 m a step from x = -5 to 5. Half extents of 1.0 and 0.3 overlap while |x| <
  // 1.3, roughly steps 37 to 63, which leaves room for Enter, many Stays and Exit.
  const Made kinematicBox = Add(BodyKind::Kinematic, {-5, 0, 0}, BoxCollider(Vec3(0.3f)));
  // Its lane at z = 3 meets the wall but stays clear of the zone, which ends at z = 1 while this
  // box begins at z = 2.7.
  const Made kinematicTrigger = Add(BodyKind::Kinematic, {-5, 0, 3}, BoxCollider(Vec3(0.3f), 0, true));
  // It travels beside kinematicBox and overlaps it too (0.5 apart in y and z, against summed half
  // extents of 0.6), so the loop below has to pick events by pair.
  const Made crossingTrigger = Add(BodyKind::Kinematic, {-5, 0.5f, 0.5f}, BoxCollider(Vec3(0.3f), 0, true));
  const Made wall = StaticBox({0, 0, 3}, Vec3(0.5f));
  BodyDesc ballDesc;
  // The ball needs 0.74 s to cover the 3.7 m to the zone; with gravity it would have dropped about
  // 2.7 m by then and passed underneath.
  ballDesc.useGravity = false;
  ballDesc.pose.position = {0, 0, -5};
  const BodyId ballBody = world.CreateBody(ballDesc);
  const ColliderId ball = world.AddCollider(ballBody, SphereCollider(0.3f));
  world.SetLinearVelocity(ballBody, {0, 0, 5});

  struct Track {
    ColliderId a, b;
    const char* name;
    std::vector<ContactPhase> phases;
  };
  Track tracks[] = {{zone.collider, kinematicBox.collider, "static trigger / kinematic solid", {}},
                    {zone.collider, ball, "static trigger / dynamic solid", {}},
                    {zone.collider, crossingTrigger.collider, "static trigger / kinematic trigger", {}},
                    {wall.collider, kinematicTrigger.collider, "kinematic trigger / static solid", {}}};
  for (int i = 1; i <= 100; ++i) {
    world.MovePosition(kinematicBox.body, {-5.0f + 0.1f * float(i), 0, 0});
    world.MovePosition(kinematicTrigger.body, {-5.0f + 0.1f * float(i), 0, 3});
    world.MovePosition(crossingTrigger.body, {-5.0f + 0.1f * float(i), 0.5f, 0.5f});
    world.Step();
    // Both orders of the ids are accepted, as in the other tests. A trigger event must carry no
    // contact points, even when the other collider is solid.
    for (Track& t : tracks)
      for (const ContactEvent& e : world.contactEvents())
        if ((e.colliderA == t.a && e.colliderB == t.b) || (e.colliderA == t.b && e.colliderB == t.a)) {
          EXPECT_TRUE(e.trigger) << t.name;
          EXPECT_EQ(e.pointCount, 0u) << t.name;
          t.phases.push_back(e.phase);
        }
  }
  for (const Track& t : tracks) {
    // Three phases are the least that can hold Enter, Stay and Exit, and they make front() and
    // back() valid. The loop below then checks all that lies between the two ends.
    ASSERT_GE(t.phases.size(), 3u) << t.name;
    EXPECT_EQ(t.phases.front(), ContactPhase::Enter) << t.name;
    EXPECT_EQ(t.phases.back(), ContactPhase::Exit) << t.name;
    for (size_t i = 1; i + 1 < t.phases.size(); ++i) EXPECT_EQ(t.phases[i], ContactPhase::Stay) << t.name;
  }
}

TEST_F(Contacts, TriggerEventsComeBeforeSolidOnesInEachStep) {
  const Made floor = Floor();
  const Made zone = StaticBox({0, 0.5f, 0}, Vec3(2.0f), 0, true);
  const Made box = DynamicBox({0, 0.5f, 0});
  Steps(3);
  // Set at the first solid event, so a trigger event later in the list fails. The two ASSERTs make
  // sure the list has both kinds; without them the loop could pass with nothing to compare.
  bool sawSolid = false;
  ASSERT_TRUE(EventFor(floor.collider, box.collider));
  ASSERT_TRUE(EventFor(zone.collider, box.collider));
  for (const ContactEvent& e : world.contactEvents()) {
    if (!e.trigger) sawSolid = true;
    if (e.trigger) {
      EXPECT_FALSE(sawSolid);
    }
  }
}

TEST_F(Contacts, PairsWhoseLayersDoNotCollideNeitherTouchNorReport) {
  world.layers().SetName(3, "Ghost");
  world.layers().SetName(4, "Ground");
  // The floor and the zone share layer 4, so this one entry covers a solid pair and a trigger
  // pair. The solid ball on layer 0 is the control that shows the floor still works.
  world.layers().SetCollides(3, 4, false);
  const Made floor = Floor(0.0f, 4);
  const Made zone = StaticBox({0, 3, 0}, Vec3(1.0f), 4, true);
  const Made ghost = DynamicSphere({0, 5, 0}, 0.3f, 3);
  const Made solid = DynamicSphere({3, 5, 0}, 0.3f, 0);
  for (int i = 0; i < 60; ++i) {
    world.Step();
    EXPECT_FALSE(EventFor(floor.collider, ghost.collider));
    EXPECT_FALSE(EventFor(zone.collider, ghost.collider));
  }
  EXPECT_LT(world.GetPose(ghost.body).position.y, -1.0f) << "fell through the floor";
  EXPECT_NEAR(world.GetPose(solid.body).position.y, 0.3f, 0.05f) << "the default layer still lands";
  // Turned back on at run time: the next pairs touch.
  world.layers().SetCollides(3, 4, true);
  // The first SetCollides ran before there were any bodies. This one changes the matrix under
  // existing ones, so ApplyLayerMatrix follows it before the next step.
  world.ApplyLayerMatrix();
  world.SetPose(ghost.body, Pose{{0, 1.0f, 0}, Quat(1, 0, 0, 0)});
  // The ghost has been falling for sixty steps; zeroing its velocity lets it drop from rest onto
  // the floor.
  world.SetLinearVelocity(ghost.body, {0, 0, 0});
  Steps(40);
  EXPECT_NEAR(world.GetPose(ghost.body).position.y, 0.3f, 0.05f);
}

TEST_F(Contacts, ChangingABodysLayerEndsItsPairs) {
  world.layers().SetCollides(5, 0, false);
  const Made floor = Floor();
  const Made box = DynamicBox({0, 0.5f, 0});
  Steps(5);
  ASSERT_TRUE(EventFor(floor.collider, box.collider));
  // The box stays where it is, resting on the floor, so the Exit can only come from the layer
  // change.
  world.SetLayer(box.body, 5);
  world.Step();
  EXPECT_EQ(PhasesFor(floor.collider, box.collider), std::vector<ContactPhase>{ContactPhase::Exit});
}

TEST_F(Contacts, ChildCollidersReportAsThemselvesWithTheirBody) {
  const Made floor = Floor();
  BodyDesc desc;
  desc.pose.position = {0, 1.0f, 0};
  const BodyId body = world.CreateBody(desc);
  // The lower child spans y = 0 to 1 (body at 1.0, offset -0.5, half extent 0.5) and rests on the
  // floor; the upper one spans 1 to 2 and must not report.
  ColliderDesc lowerDesc = BoxCollider(Vec3(0.5f));
  lowerDesc.localPose.position = {0, -0.5f, 0};
  ColliderDesc upperDesc = BoxCollider(Vec3(0.5f));
  upperDesc.localPose.position = {0, 0.5f, 0};
  const ColliderId lower = world.AddCollider(body, lowerDesc);
  const ColliderId upper = world.AddCollider(body, upperDesc);
  Steps(10);
  const ContactEvent* e = EventFor(floor.collider, lower);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->bodyA == body || e->bodyB == body);
  EXPECT_FALSE(EventFor(floor.collider, upper)) << "the upper child does not touch the floor";
}

TEST_F(Contacts, DisablingAColliderEndsItsPairsAndRemovingOneForgetsThem) {
  const Made floor = Floor();
  const Made a = DynamicBox({0, 0.5f, 0});
  const Made b = DynamicBox({3, 0.5f, 0});
  Steps(5);
  // The two ways of ending a pair differ: a disabled collider still gets its Exit, while a removed
  // one gets no event at all, so code that waits for an Exit will not see one after a removal.
  world.SetColliderEnabled(a.collider, false);
  world.RemoveCollider(b.collider);
  world.Step();
  EXPECT_EQ(PhasesFor(floor.collider, a.collider), std::vector<ContactPhase>{ContactPhase::Exit});
  EXPECT_TRUE(PhasesFor(floor.collider, b.collider).empty());
}

}  // namespace
}  // namespace engine::test
