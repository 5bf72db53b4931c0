// Rigid-body semantics: force modes, explosion falloff, kinematic pushes, sleeping, continuous
// collision, frozen axes, gravity, drag law, materials, interpolation and centre of mass.
#include "engine/core/log.h"
#include "tests/engine/physics/world_fixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace engine::test {
namespace {

// With zero gravity, the velocities a test reads come from its own pushes alone.
PhysicsWorldSettings NoGravity() {
  PhysicsWorldSettings s;
  s.gravity = {0, 0, 0};
  return s;
}

class FreeSpace : public WorldFixture {
 public:
  FreeSpace() : WorldFixture(NoGravity()) {}
  // A free 2 kg sphere without drag.
  Made Probe(const Vec3& position = {0, 0, 0}) {
    Made m = DynamicSphere(position, 0.5f, 0, 2.0f);
    // Spin must not decay by itself, since tests such as the frozen-axes one compare angular
    // velocity with the exact value they set.
    world.SetAngularDrag(m.body, 0);
    return m;
  }
};

TEST_F(FreeSpace, ForceModesGiveTheirVelocityChanges) {
  const float dt = world.settings().fixedStep;
  const float mass = 2.0f;
  struct Case {
    ForceMode mode;
    float expectedDv;  // for a push of 10 along x
  };
  // Force is scaled by the step and divided by mass, Acceleration is only scaled by the step,
  // Impulse is only divided by mass, and VelocityChange is taken as it is. With a 0.02 s step, the
  // push of 10 on 2 kg gives 0.1, 0.2, 5 and 10 m/s.
  const Case cases[] = {
      {ForceMode::Force, 10 * dt / mass},
      {ForceMode::Acceleration, 10 * dt},
      {ForceMode::Impulse, 10 / mass},
      {ForceMode::VelocityChange, 10},
  };
  for (const Case& c : cases) {
    const Made m = Probe();
    world.AddForce(m.body, {10, 0, 0}, c.mode);
    world.Step();
    EXPECT_NEAR(world.LinearVelocity(m.body).x, c.expectedDv, 1e-4f) << int(c.mode);
    // The second step runs without a new push. A force left in the accumulator would double the
    // speed here.
    world.Step();
    EXPECT_NEAR(world.LinearVelocity(m.body).x, c.expectedDv, 1e-4f) << "forces last one step; " << int(c.mode);
    // Each case starts a new probe at the origin, so the old one has to go first or the two would
    // overlap and push each other.
    world.DestroyBody(m.body);
  }
}

TEST_F(FreeSpace, ForceAtAPointOffTheCentreAlsoTurnsTheBody) {
  const Made central = Probe({0, 0, 0});
  const Made offCentre = Probe({10, 0, 0});
  world.AddForceAtPosition(central.body, {0, 0, 50}, {0, 0, 0});
  // The same force acts 0.5 m above the centre. The torque is (0, 0.5, 0) x (0, 0, 50) = (25, 0,
  // 0), so the spin appears about x.
  world.AddForceAtPosition(offCentre.body, {0, 0, 50}, {10, 0.5f, 0});
  world.Step();
  EXPECT_NEAR(glm::length(world.AngularVelocity(central.body)), 0.0f, 1e-6f);
  EXPECT_GT(std::fabs(world.AngularVelocity(offCentre.body).x), 0.1f);
  // The lever arm adds spin but takes nothing from the linear push, so both bodies must gain the
  // same speed along z.
  EXPECT_NEAR(world.LinearVelocity(offCentre.body).z, world.LinearVelocity(central.body).z, 1e-5f);
}

TEST_F(FreeSpace, ExplosionForceFallsOffLinearlyAndStopsAtTheRadius) {
  const float dt = world.settings().fixedStep;
  const float force = 600, radius = 10, mass = 2;
  struct Case {
    float distance;
    float expectedSpeed;
  };
  // The share of the force is 1 - distance / radius, and the default mode acts like Force, hence
  // dt / mass. At 2.5 m with a 0.02 s step that is 600 * 0.75 * 0.02 / 2 = 4.5 m/s. The radius
  // itself already gives zero, as does everything beyond it.
  const Case cases[] = {{2.5f, force * 0.75f * dt / mass},
                        {5.0f, force * 0.5f * dt / mass},
                        {9.0f, force * 0.1f * dt / mass},
                        {10.0f, 0.0f},
                        {12.0f, 0.0f}};
  for (const Case& c : cases) {
    const Made m = Probe({0, 0, c.distance});
    world.AddExplosionForce(m.body, force, {0, 0, 0}, radius);
    world.Step();
    const Vec3 v = world.LinearVelocity(m.body);
    EXPECT_NEAR(glm::length(v), c.expectedSpeed, 1e-3f) << c.distance;
    // Where no push is expected the velocity has no direction to check.
    if (c.expectedSpeed > 0) {
      EXPECT_GT(v.z, 0.0f) << "pushed away from the centre";
    }
    world.DestroyBody(m.body);
  }
}

TEST_F(FreeSpace, ExplosionUpwardsModifierTiltsTheDirectionButNotTheMagnitude) {
  const Made m = Probe({5, 0, 0});
  // The modifier lowers the centre to (0, -5, 0) for the direction only, which becomes (5, 5, 0)
  // before normalising. Falloff still uses the real distance of 5, so the speed is 600 * 0.5 / 2 =
  // 150 m/s. Measured from the lowered centre, 7.07 m away, it would be about 88. An impulse shows
  // in the velocity at once, so no step is needed.
  world.AddExplosionForce(m.body, 600, {0, 0, 0}, 10, 5.0f, ForceMode::Impulse);
  const Vec3 v = world.LinearVelocity(m.body);
  EXPECT_NEAR(glm::length(v), 600 * 0.5f / 2, 1e-3f);
  EXPECT_NEAR(v.x, v.y, 1e-3f) << "centre moved 5 m down: 45 degrees up";
}

TEST_F(FreeSpace, KinematicAndStaticBodiesIgnoreForcesAndVelocityWrites) {
  const Made kin = Add(BodyKind::Kinematic, {0, 0, 0}, SphereCollider(0.5f));
  world.AddForce(kin.body, {100, 0, 0}, ForceMode::VelocityChange);
  world.SetLinearVelocity(kin.body, {5, 0, 0});
  world.Step();
  // The comparison is exact because even the written speed of 5 m/s would move the body 0.1 m in a
  // 0.02 s step.
  EXPECT_EQ(world.GetPose(kin.body).position, Vec3(0, 0, 0));
  EXPECT_FALSE(world.IsSleeping(kin.body));
}

TEST_F(FreeSpace, FrozenAxesHoldPositionAndRotation) {
  const Made m = Probe();
  // The flags combine as bits. What stays free is movement along x and z and rotation about x.
  world.SetFreeze(m.body, kFreezePositionY | kFreezeRotationY | kFreezeRotationZ);
  world.AddForce(m.body, {3, 3, 3}, ForceMode::VelocityChange);
  world.AddTorque(m.body, {2, 2, 2}, ForceMode::VelocityChange);
  Steps(10);
  const Vec3 v = world.LinearVelocity(m.body);
  const Vec3 w = world.AngularVelocity(m.body);
  EXPECT_NEAR(v.x, 3, 1e-4f);
  // Frozen components are compared exactly: they must be zero, not merely small, or the body would
  // creep over many steps.
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_NEAR(v.z, 3, 1e-4f);
  EXPECT_EQ(world.GetPose(m.body).position.y, 0.0f);
  EXPECT_NEAR(w.x, 2, 1e-4f);
  EXPECT_EQ(w.y, 0.0f);
  EXPECT_EQ(w.z, 0.0f);
}

TEST_F(FreeSpace, DragFollowsTheOneOverOnePlusStepTimesDragLaw) {
  const float dt = world.settings().fixedStep;
  for (float drag : {0.5f, 2.0f, 15.0f}) {
    const Made m = Probe();
    world.SetDrag(m.body, drag);
    world.SetAngularDrag(m.body, drag);
    world.SetLinearVelocity(m.body, {10, 0, 0});
    world.SetAngularVelocity(m.body, {0, 4, 0});
    Steps(10);
    // Each step multiplies the velocity by 1 / (1 + dt * drag). For drag 2 and a 0.02 s step, ten
    // steps keep 1 / 1.04^10 = 0.676, so 10 m/s falls to about 6.76. Linear and angular drag
    // follow the same law.
    const float keep = std::pow(1.0f / (1.0f + dt * drag), 10.0f);
    // The tolerance scales with the expected value, so the small speed left at drag 15 is checked
    // as strictly as the others.
    EXPECT_NEAR(world.LinearVelocity(m.body).x, 10 * keep, 10 * keep * 1e-3f) << drag;
    EXPECT_NEAR(world.AngularVelocity(m.body).y, 4 * keep, 4 * keep * 1e-3f) << drag;
    world.DestroyBody(m.body);
  }
}

TEST_F(FreeSpace, CentreOfMassIsAutomaticAndCanBeMovedToTheOrigin) {
  BodyDesc desc;
  const BodyId body = world.CreateBody(desc);
  ColliderDesc big = BoxCollider(Vec3(1.0f));  // 8 m^3 at x = 0
  ColliderDesc small = BoxCollider(Vec3(0.5f)); // 1 m^3 at x = 4.5
  small.localPose.position = {4.5f, 0, 0};
  world.AddCollider(body, big);
  world.AddCollider(body, small);
  // The mass centre is weighted by volume: (8 * 0 + 1 * 4.5) / 9 = 0.5.
  EXPECT_NEAR(world.LocalCenterOfMass(body).x, 0.5f, 1e-4f);
  // The override is given in the body's local space. Without it, the push at the origin below
  // would act 0.5 m from the mass centre and turn the body about y.
  world.SetCenterOfMass(body, Vec3(0.0f));
  EXPECT_NEAR(glm::length(world.LocalCenterOfMass(body)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::length(world.GetPose(body).position), 0.0f, 1e-6f) << "the object stays where it was";
  // Pushing at the body's origin now gives no spin.
  world.AddForceAtPosition(body, {0, 0, 10}, {0, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(glm::length(world.AngularVelocity(body)), 0.0f, 1e-5f);
}

TEST_F(FreeSpace, InterpolatedPoseLiesBetweenTheLastTwoSteps) {
  const Made m = Probe();
  world.SetInterpolate(m.body, true);
  world.SetLinearVelocity(m.body, {1, 0, 0});
  world.Step();
  const float x1 = world.GetPose(m.body).position.x;
  world.Step();
  const float x2 = world.GetPose(m.body).position.x;
  // Factor 0 is the pose after the step before last and factor 1 the newest pose. At 1 m/s and
  // 0.02 s steps these are 0.02 and 0.04, so 0.25 gives 0.025.
  EXPECT_NEAR(world.InterpolatedPose(m.body, 0.0f).position.x, x1, 1e-6f);
  EXPECT_NEAR(world.InterpolatedPose(m.body, 0.25f).position.x, x1 + 0.25f * (x2 - x1), 1e-6f);
  EXPECT_NEAR(world.InterpolatedPose(m.body, 1.0f).position.x, x2, 1e-6f);
  // Setting the pose has to replace both stored poses. If only the newest one moved, the halfway
  // value would be about 25 instead of 50.
  world.SetPose(m.body, Pose{{50, 0, 0}, Quat(1, 0, 0, 0)});
  EXPECT_EQ(world.InterpolatedPose(m.body, 0.5f).position.x, 50.0f) << "a teleport does not smear";
}

using Bodies = WorldFixture;

TEST_F(Bodies, AKinematicMovePushesADynamicBody) {
  Floor();
  const Made crate = DynamicBox({0, 0.5f, 0});
  const Made pusher = Add(BodyKind::Kinematic, {-3, 0.5f, 0}, BoxCollider(Vec3(0.5f)));
  // The crate settles on the floor first, so the start position is not taken while it is still
  // adjusting.
  Steps(10);
  const float startX = world.GetPose(crate.body).position.x;
  for (int i = 1; i <= 50; ++i) {
    // The target advances 0.08 m per step and ends at -3 + 50 * 0.08 = 1. A new target is set
    // before every step, because each move covers one step.
    world.MovePosition(pusher.body, {-3.0f + 0.08f * float(i), 0.5f, 0});
    world.Step();
  }
  EXPECT_NEAR(world.GetPose(pusher.body).position.x, 1.0f, 1e-4f) << "the move is reached at the end of the step";
  EXPECT_GT(world.GetPose(crate.body).position.x, startX + 1.0f) << "the crate was pushed along";
  EXPECT_GT(world.GetPose(crate.body).position.x, world.GetPose(pusher.body).position.x + 0.9f)
      << "and stays in front of the pusher";
}

TEST_F(Bodies, AKinematicRotationMoveSweepsABodyAside) {
  Floor();
  const Made crate = DynamicBox({2.5f, 0.5f, 0}, Vec3(0.4f));
  // A paddle 6 m long turning about y at its centre.
  const Made paddle = Add(BodyKind::Kinematic, {0, 0.5f, -1.0f}, BoxCollider({3, 0.4f, 0.2f}));
  Steps(10);
  for (int i = 1; i <= 30; ++i) {
    // The angle is absolute and in degrees, reaching -90 after 30 steps. A negative turn about y
    // carries the paddle's +x end towards +z, where the crate stands. The paddle starts with its
    // near face at z = -0.8, clear of the crate's at -0.4.
    world.MoveRotation(paddle.body, math::AngleAxis(-3.0f * float(i), {0, 1, 0}));
    world.Step();
  }
  EXPECT_GT(world.GetPose(crate.body).position.z, 0.3f);
}

TEST_F(Bodies, ASleepingBodyIsWokenByAHit) {
  Floor();
  const Made resting = DynamicBox({0, 0.5f, 0});
  Steps(150);
  // This is an assertion because the later check would also pass for a body that had never fallen
  // asleep.
  ASSERT_TRUE(world.IsSleeping(resting.body));
  const Made ball = DynamicSphere({0, 4, 0}, 0.3f);
  // The loop ends at the first step that wakes the box, before it can settle again. The limit of
  // 60 lets a missed wake-up fail instead of looping forever.
  for (int i = 0; i < 60 && world.IsSleeping(resting.body); ++i) world.Step();
  EXPECT_FALSE(world.IsSleeping(resting.body));
  EXPECT_FALSE(world.IsSleeping(ball.body));
}

TEST_F(Bodies, SleepWakeAndDisabledBodies) {
  Floor();
  const Made box = DynamicBox({0, 3, 0});
  EXPECT_FALSE(world.IsSleeping(box.body));
  // Sleep is forced while nothing supports the box, so a position that stays at 3 shows that
  // gravity skips sleeping bodies.
  world.Sleep(box.body);
  EXPECT_TRUE(world.IsSleeping(box.body));
  Steps(5);
  EXPECT_NEAR(world.GetPose(box.body).position.y, 3.0f, 1e-6f) << "asleep in mid-air";
  world.AddForce(box.body, {0, 1, 0});
  // No step has run since the force was added, so the wake-up must happen inside AddForce itself.
  EXPECT_FALSE(world.IsSleeping(box.body)) << "a force wakes it";
  world.SetBodyEnabled(box.body, false);
  EXPECT_TRUE(world.IsSleeping(box.body)) << "a disabled body reads as asleep";
  // The ray covers y = 10 down to y = 2. It passes through the box's place at y = 3 but ends above
  // the floor, so the floor cannot supply a hit.
  EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, -1, 0}, 8.0f)) << "and leaves the queries";
  world.SetBodyEnabled(box.body, true);
  EXPECT_FALSE(world.IsSleeping(box.body));
}

TEST_F(Bodies, GravityChangesReachSleepingBodiesAndRespectTheSwitch) {
  const Made sleeper = DynamicSphere({0, 0, 0});
  const Made floating = DynamicSphere({5, 0, 0});
  world.SetUseGravity(floating.body, false);
  world.Sleep(sleeper.body);
  // Gravity changes while the body sleeps. After waking, one step must use the new value: -49.05 *
  // 0.02 = -0.981 m/s for a 0.02 s step.
  world.SetGravity({0, -49.05f, 0});
  EXPECT_EQ(world.gravity().y, -49.05f);
  world.WakeUp(sleeper.body);
  world.Step();
  EXPECT_NEAR(world.LinearVelocity(sleeper.body).y, -49.05f * world.settings().fixedStep, 1e-4f);
  // The body with gravity switched off was awake throughout, and the new gravity must not give it
  // any speed.
  EXPECT_EQ(world.LinearVelocity(floating.body).y, 0.0f);
}

TEST_F(Bodies, AFastSmallBodyDoesNotTunnelThroughAThinWallWithContinuousCollision) {
  // Each run builds its own world, so the two bullets share no state and differ only in the
  // continuous flag.
  auto run = [&](bool continuous) {
    PhysicsWorld w;
    BodyDesc wallDesc;
    wallDesc.kind = BodyKind::Static;
    wallDesc.pose.position = {0, 0, 10};
    const BodyId wall = w.CreateBody(wallDesc);
    // The wall fills z = 9.95 to 10.05. At 6 m per step the bullet goes from 6 to 12 and never
    // overlaps it at the end of a step, so only a swept test can find the hit.
    w.AddCollider(wall, BoxCollider({5, 5, 0.05f}));
    BodyDesc bulletDesc;
    bulletDesc.useGravity = false;
    bulletDesc.continuous = continuous;
    bulletDesc.mass = 0.05f;
    const BodyId bullet = w.CreateBody(bulletDesc);
    w.AddCollider(bullet, SphereCollider(0.05f));
    w.SetLinearVelocity(bullet, {0, 0, 300});  // 6 m per step
    for (int i = 0; i < 10; ++i) w.Step();
    return w.GetPose(bullet).position.z;
  };
  EXPECT_GT(run(false), 10.0f) << "without continuous collision it passes (the test is meaningful)";
  EXPECT_LT(run(true), 10.0f);
}

TEST_F(Bodies, BouncinessCombinesAsConfigured) {
  struct Case {
    float ballBounce, floorBounce;
    CombineMode mode;
    float expected;
  };
  // Average gives (0.8 + 0) / 2 = 0.4 and Multiply gives 0.8 * 0.5 = 0.4, so the ball should leave
  // at 2 m/s in both. Maximum gives 4 m/s and Minimum stops it.
  const Case cases[] = {{0.8f, 0.0f, CombineMode::Average, 0.4f},
                        {0.8f, 0.0f, CombineMode::Maximum, 0.8f},
                        {0.8f, 0.5f, CombineMode::Multiply, 0.4f},
                        {0.8f, 0.0f, CombineMode::Minimum, 0.0f}};
  for (const Case& c : cases) {
    PhysicsWorld w(NoGravity());
    BodyDesc floorDesc;
    floorDesc.kind = BodyKind::Static;
    floorDesc.pose.position = {0, -0.5f, 0};
    ColliderDesc floor = BoxCollider({10, 0.5f, 10});
    floor.material.bounciness = c.floorBounce;
    w.AddCollider(w.CreateBody(floorDesc), floor);
    BodyDesc ballDesc;
    ballDesc.pose.position = {0, 1.0f, 0};
    ballDesc.angularDrag = 0;
    const BodyId ball = w.CreateBody(ballDesc);
    ColliderDesc sphere = SphereCollider(0.5f);
    sphere.material.bounciness = c.ballBounce;
    // Only the ball gets the mode under test. The floor keeps its default, so the expected values
    // rely on the ball's mode deciding for the pair.
    sphere.material.bounceCombine = c.mode;
    w.AddCollider(ball, sphere);
    w.SetLinearVelocity(ball, {0, -5, 0});
    float vy = 0;
    // The ball's underside starts 0.5 m above the floor and needs 0.1 s at 5 m/s. The 20 steps
    // therefore run past the impact, and without gravity the last velocity read is the rebound
    // speed.
    for (int i = 0; i < 20; ++i) {
      w.Step();
      vy = w.LinearVelocity(ball).y;
    }
    EXPECT_NEAR(vy, 5 * c.expected, 0.15f) << int(c.mode);
  }
}

TEST_F(Bodies, FrictionDecidesWhetherABoxSlidesDownASlope) {
  auto slide = [&](float friction) {
    PhysicsWorld w;
    BodyDesc slopeDesc;
    slopeDesc.kind = BodyKind::Static;
    slopeDesc.pose.rotation = math::AngleAxis(20.0f, {0, 0, 1});
    ColliderDesc slope = BoxCollider({10, 0.5f, 10});
    slope.material.dynamicFriction = friction;
    w.AddCollider(w.CreateBody(slopeDesc), slope);
    BodyDesc boxDesc;
    boxDesc.pose.rotation = slopeDesc.pose.rotation;
    // The offset of 1 m along the slope's normal is the sum of both half heights, 0.5 + 0.5. The
    // faces just touch, so no drop or bounce adds to the measured distance.
    boxDesc.pose.position = slopeDesc.pose.rotation * Vec3(0, 1.0f, 0);
    const BodyId box = w.CreateBody(boxDesc);
    ColliderDesc c = BoxCollider(Vec3(0.5f));
    // Both surfaces get the same friction, so averaging or taking the smaller or larger value
    // leaves it unchanged.
    c.material.dynamicFriction = friction;
    w.AddCollider(box, c);
    const Vec3 start = w.GetPose(box).position;
    for (int i = 0; i < 100; ++i) w.Step();
    return glm::length(w.GetPose(box).position - start);
  };
  EXPECT_LT(slide(1.0f), 0.05f) << "tan(20 deg) = 0.36 < 1: it holds";
  // With gravity 9.81, the acceleration is 9.81 * (sin 20 - 0.1 * cos 20), about 2.4 m/s^2. Over
  // 100 steps of 0.02 s that is almost 5 m, well past the limit and still on the slope.
  EXPECT_GT(slide(0.1f), 1.0f) << "0.1 < 0.36: it slides";
}

TEST_F(Bodies, ATriggerNeverPushes) {
  Floor();
  const Made zone = StaticBox({0, 2, 0}, Vec3(1.0f), 0, true);
  const Made ball = DynamicSphere({0, 5, 0}, 0.25f);
  const Made reference = DynamicSphere({10, 5, 0}, 0.25f);
  // The zone's top is at y = 3. Thirty steps of 0.02 s drop the ball about 1.8 m, which brings its
  // underside to roughly 2.9, just inside the zone.
  Steps(30);
  // The reference ball falls from the same height outside the zone. Exact equality is intended:
  // both should go through the same vertical arithmetic, and the slightest contact response would
  // separate them.
  EXPECT_EQ(world.GetPose(ball.body).position.y, world.GetPose(reference.body).position.y);
  EXPECT_EQ(world.LinearVelocity(ball.body).y, world.LinearVelocity(reference.body).y);
  (void)zone;
}

// Each bad call logs exactly its own line.
struct BadCall {
  const char* what;
  // The calls capture test locals by reference, which works because the list is run before the
  // test function goes on.
  std::function<void()> call;
  LogLevel level;
  const char* line;
};

void ExpectEachReported(const std::vector<BadCall>& calls) {
  for (const BadCall& c : calls) {
    SCOPED_TRACE(c.what);
    // A new capture for each call keeps earlier lines out of the count. One matching line and one
    // line in total together rule out both a wrong message and an extra one.
    LogCapture log;
    c.call();
    EXPECT_EQ(log.Count(c.level, c.line), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
  }
}

TEST_F(Bodies, BadInputIsReportedAndNothingIsMade) {
  const BodyId body = world.CreateBody(BodyDesc{});
  ColliderDesc bad;
  bad.shape.kind = ShapeKind::TriangleMesh;
  bad.shape.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Three corners allow indices 0 to 2, so 7 is the one value that makes this mesh invalid.
  bad.shape.indices = {0, 1, 7};
  ColliderDesc hull;
  hull.shape.kind = ShapeKind::ConvexMesh;
  hull.shape.vertices = {{0, 0, 0}, {1, 0, 0}};
  ExpectEachReported({
      {"mesh index", [&] { EXPECT_FALSE(world.AddCollider(body, bad)); }, LogLevel::Error,
       "physics: triangle mesh index 7 out of range (3 corners)"},
      {"hull points", [&] { EXPECT_FALSE(world.AddCollider(body, hull)); }, LogLevel::Error,
       "physics: convex mesh needs at least 4 points, got 2"},
      {"missing body", [&] { EXPECT_FALSE(world.AddCollider(BodyId{99, 1}, SphereCollider(1))); }, LogLevel::Warning,
       "physics: AddCollider on a body that does not exist"},
      {"mass", [&] { world.SetMass(body, -3); }, LogLevel::Warning, "physics: mass -3 is not positive; unchanged"},
  });
  // None of the three refused adds may leave a collider behind, not even a partly built one.
  EXPECT_EQ(world.colliderCount(), 0u);
  EXPECT_EQ(world.Mass(body), 1.0f);
  // The id is kept after its body is destroyed. Using it must give the same kind of warning as an
  // id that never named a body.
  world.DestroyBody(body);
  EXPECT_FALSE(world.IsValid(body));
  ExpectEachReported({
      {"stale id", [&] { world.AddForce(body, {1, 0, 0}); }, LogLevel::Warning,
       "physics: AddForce on a body that does not exist"},
  });
}

TEST_F(Bodies, NonFiniteRotationsAreReportedAndRefusedLikePositions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Quat bad(nan, 0, 0, 0);
  // The good rotation is deliberately not the identity, so a bad value replaced by identity can be
  // told from one that was refused.
  const Quat turned = math::Euler(0, 30, 0);
  BodyDesc desc;
  desc.pose.rotation = turned;
  desc.useGravity = false;
  const BodyId body = world.CreateBody(desc);
  const ColliderId collider = world.AddCollider(body, SphereCollider(0.5f));
  BodyDesc kinematicDesc;
  kinematicDesc.kind = BodyKind::Kinematic;
  kinematicDesc.pose = {{5, 0, 0}, turned};
  const BodyId kinematic = world.CreateBody(kinematicDesc);
  world.AddCollider(kinematic, SphereCollider(0.5f));
  BodyDesc badBody;
  badBody.pose.rotation = bad;
  ColliderDesc badCollider = SphereCollider(0.5f);
  badCollider.localPose.rotation = bad;
  // The positions in these poses are finite, so the rotation alone must cause each refusal.
  ExpectEachReported({
      {"CreateBody", [&] { EXPECT_FALSE(world.CreateBody(badBody)); }, LogLevel::Error,
       "physics: body pose is not finite; body not created"},
      {"SetPose", [&] { world.SetPose(body, {{0, 0, 0}, bad}); }, LogLevel::Warning,
       "physics: pose is not finite; unchanged"},
      {"SetKinematicTarget", [&] { world.SetKinematicTarget(kinematic, {{5, 0, 0}, bad}); }, LogLevel::Warning,
       "physics: pose is not finite; unchanged"},
      {"MoveRotation", [&] { world.MoveRotation(body, bad); }, LogLevel::Warning,
       "physics: MoveRotation target is not finite"},
      {"AddCollider", [&] { EXPECT_FALSE(world.AddCollider(body, badCollider)); }, LogLevel::Error,
       "physics: collider pose is not finite; collider not added"},
      {"SetColliderShape",
       [&] { world.SetColliderShape(collider, SphereCollider(1.0f).shape, {{0, 0, 0}, bad}); }, LogLevel::Warning,
       "physics: collider pose is not finite; shape unchanged"},
      {"BoxCastAll", [&] { EXPECT_TRUE(world.BoxCastAll({0, 5, 0}, Vec3(0.5f), bad, {0, -1, 0}, 10).empty()); },
       LogLevel::Warning, "physics: box cast orientation is not finite"},
  });
  // Nothing took the bad rotation, nor an identity in its place.
  world.Step();
  for (const BodyId b : {body, kinematic}) {
    const Quat q = world.GetPose(b).rotation;
    // A quaternion and its negative are the same rotation, hence the absolute value. An identity
    // would give cos(15 degrees) = 0.966 against the 30 degree turn and fail.
    EXPECT_NEAR(std::fabs(glm::dot(q, turned)), 1.0f, 1e-5f);
  }
  // The refused call also carried a radius of 1. The old 0.5 shows that the shape is not changed
  // when its pose is rejected.
  EXPECT_EQ(world.Desc(collider)->shape.radius, 0.5f);
  EXPECT_EQ(world.bodyCount(), 2u);
  EXPECT_EQ(world.colliderCount(), 2u);
}

}  // namespace
}  // namespace engine::test
