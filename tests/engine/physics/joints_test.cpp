// Joints: a ragdoll that falls and comes to rest with its joints holding, hinges that turn only
// about their axis, fixed joints, springs, world anchors and breaking.
#include "engine/core/log.h"
#include "tests/engine/physics/ragdoll.h"
#include "tests/engine/physics/world_fixture.h"

namespace engine::test {
namespace {

using Joints = WorldFixture;

// Takes a point in the body's own frame to the world by rotating it, then adding the body's
// position. An unrotated door at (0.5, 1, 0) with anchor (-0.5, 0, 0) gives (0, 1, 0).
Vec3 AnchorInWorld(const PhysicsWorld& world, BodyId body, const Vec3& local) {
  const Pose p = world.GetPose(body);
  return p.position + p.rotation * local;
}

TEST_F(Joints, ARagdollFallsAndComesToRestWithItsJointsHolding) {
  Floor();
  Ragdoll doll = BuildRagdoll(world, {0, 1.0f, 0});
  // Tip it over so it falls and folds.
  world.AddForce(doll.parts[1], {300, 0, 150}, ForceMode::Impulse);
  // Starts above any height the chest can have, so the first step replaces it. The minimum is kept
  // over the whole run because the final pose alone would not show how far the chest came down.
  float lowestDuringFall = 10;
  for (int i = 0; i < 600; ++i) {
    world.Step();
    lowestDuringFall = std::min(lowestDuringFall, world.GetPose(doll.parts[1]).position.y);
  }
  EXPECT_LT(lowestDuringFall, 0.6f) << "the chest came down to the floor";
  for (BodyId part : doll.parts) {
    // Either sign of rest is enough: a part may lie still without having fallen asleep yet.
    EXPECT_TRUE(world.IsSleeping(part) || glm::length(world.LinearVelocity(part)) < 0.05f);
    EXPECT_GT(world.GetPose(part).position.y, 0.0f) << "no part sank through the floor";
    EXPECT_LT(world.GetPose(part).position.y, 0.5f) << "lying down";
  }
  for (const Ragdoll::Link& link : doll.links) {
    EXPECT_FALSE(world.IsBroken(link.joint));
    // Both anchors name the same point of the joint, each from its own body, so their distance is
    // how far the joint has been pulled apart.
    const float gap = glm::length(AnchorInWorld(world, link.a, link.anchorA) - AnchorInWorld(world, link.b, link.anchorB));
    EXPECT_LT(gap, 0.03f);
  }
}

TEST_F(Joints, AHingeTurnsOnlyAboutItsAxisWithinItsLimits) {
  PhysicsWorld w;  // with gravity
  BodyDesc doorDesc;
  doorDesc.pose.position = {0.5f, 1, 0};
  const BodyId door = w.CreateBody(doorDesc);
  w.AddCollider(door, BoxCollider({0.5f, 1, 0.05f}));
  // bodyB stays unset, which ties the door to the world: its left edge is held at (0, 1, 0), the
  // point the last check measures against.
  JointDesc hinge;
  hinge.kind = JointKind::Hinge;
  hinge.bodyA = door;
  hinge.anchor = {-0.5f, 0, 0};
  hinge.axis = {0, 0, 1};  // a flap hanging from a horizontal axis along z
  hinge.useLimits = true;
  hinge.lowerLimit = -30;
  hinge.upperLimit = 30;
  const JointId joint = w.CreateJoint(hinge);
  ASSERT_TRUE(joint);
  for (int i = 0; i < 200; ++i) w.Step();
  const Pose p = w.GetPose(door);
  const Vec3 axisNow = p.rotation * Vec3(0, 0, 1);
  EXPECT_NEAR(axisNow.z, 1.0f, 1e-2f) << "the axis keeps its direction";
  // The door's centre lies at +x from the axis, so gravity turns it clockwise towards the lower
  // limit of -30. The angle from the identity rotation has no sign, hence the comparison with +30.
  const float angle = math::Angle(Quat(1, 0, 0, 0), p.rotation);
  EXPECT_NEAR(angle, 30.0f, 3.0f) << "falls until the limit";
  EXPECT_LT(glm::length(AnchorInWorld(w, door, hinge.anchor) - Vec3(0, 1, 0)), 0.02f);
}

TEST_F(Joints, FixedAndSpringJointsAndBreaking) {
  BodyDesc desc;
  desc.pose.position = {0, 5, 0};
  const BodyId held = world.CreateBody(desc);
  world.AddCollider(held, SphereCollider(0.2f));
  JointDesc fixed;
  fixed.kind = JointKind::Fixed;
  fixed.bodyA = held;
  // The limit is about twenty times the ball's weight of 9.81 N, so hanging never breaks the weld,
  // while the 5000 N push later is 25 times the limit.
  fixed.breakForce = 200.0f;  // N: holds 1 kg against gravity
  const JointId weld = world.CreateJoint(fixed);

  // desc is reused, so this ball differs from the held one in position only. Three metres keep the
  // two apart.
  desc.pose.position = {3, 5, 0};
  const BodyId sprung = world.CreateBody(desc);
  world.AddCollider(sprung, SphereCollider(0.2f));
  JointDesc spring;
  spring.kind = JointKind::Spring;
  spring.bodyA = sprung;
  spring.spring = 100.0f;
  spring.damper = 5.0f;
  world.CreateJoint(spring);

  Steps(200);
  EXPECT_LT(glm::length(world.GetPose(held).position - Vec3(0, 5, 0)), 0.01f);
  EXPECT_FALSE(world.IsBroken(weld));
  // A spring settles where its pull equals gravity: 9.81 N / 100 N/m below the anchor.
  EXPECT_NEAR(world.GetPose(sprung).position.y, 5.0f - 9.81f / 100.0f, 0.02f);

  world.AddForce(held, {5000, 0, 0});
  Steps(2);
  EXPECT_TRUE(world.IsBroken(weld));
  Steps(20);
  EXPECT_GT(glm::length(world.GetPose(held).position - Vec3(0, 5, 0)), 1.0f) << "free once broken";
}

TEST_F(Joints, DestroyingABodyTakesItsJointsAlong) {
  BodyDesc desc;
  const BodyId a = world.CreateBody(desc);
  world.AddCollider(a, SphereCollider(0.2f));
  desc.pose.position = {1, 0, 0};
  const BodyId b = world.CreateBody(desc);
  world.AddCollider(b, SphereCollider(0.2f));
  JointDesc j;
  j.bodyA = a;
  j.bodyB = b;
  const JointId joint = world.CreateJoint(j);
  ASSERT_TRUE(world.IsValid(joint));
  // j keeps the id of b after the body is gone, which lets the same description be tried again
  // below.
  world.DestroyBody(b);
  EXPECT_FALSE(world.IsValid(joint));
  Steps(3);
  // The capture begins after the steps, so the count covers the refused joint alone, which must be
  // reported exactly once.
  LogCapture log;
  EXPECT_FALSE(world.CreateJoint(j)) << "a joint to a destroyed body is refused";
  EXPECT_EQ(log.Count(LogLevel::Error, "physics: a joint needs body A and, if given, a different body B that exist"), 1);
}

}  // namespace
}  // namespace engine::test
