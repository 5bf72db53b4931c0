// A ragdoll of eleven capsules joined by cone-twist joints (neck, spine, shoulders, hips) and
// hinges (elbows, knees), standing with its feet at `base`.
#pragma once

#include "engine/physics/physics_world.h"

#include <vector>

namespace engine::test {

// Builds the doll in two passes over fixed tables: the first makes a body and capsule per part,
// the second ties pairs of those bodies with joints. The result holds ids and anchors, while the
// bodies and joints themselves live in the world passed in. A part's place in `parts` is its index
// in the table, and the joint table relies on that order.
struct Ragdoll {
  std::vector<BodyId> parts;
  // Both anchors mark the same world point when the doll is built, so the distance between them
  // after some steps tells how far the joint has come apart.
  struct Link {
    JointId joint;
    BodyId a, b;
    Vec3 anchorA;  // in A's frame
    Vec3 anchorB;  // in B's frame
  };
  std::vector<Link> links;
};

inline Ragdoll BuildRagdoll(PhysicsWorld& world, const Vec3& base, int layer = 0) {
  struct Part {
    Vec3 centre;
    float radius, height;
    // 0 lays the capsule along X (pelvis and arms), 1 along Y (chest, head and legs).
    int axis;  // capsule axis
    float mass;
  };
  // Index: 0 pelvis, 1 chest, 2 head, 3/4 upper arms, 5/6 fore arms, 7/8 thighs, 9/10 shins.
  const Part parts[] = {
      {{0, 1.0f, 0}, 0.15f, 0.5f, 0, 8},     {{0, 1.35f, 0}, 0.15f, 0.5f, 1, 10},
      {{0, 1.75f, 0}, 0.12f, 0.3f, 1, 4},    {{-0.35f, 1.5f, 0}, 0.06f, 0.35f, 0, 2},
      {{0.35f, 1.5f, 0}, 0.06f, 0.35f, 0, 2}, {{-0.7f, 1.5f, 0}, 0.05f, 0.35f, 0, 1.5f},
      {{0.7f, 1.5f, 0}, 0.05f, 0.35f, 0, 1.5f}, {{-0.12f, 0.7f, 0}, 0.08f, 0.45f, 1, 5},
      {{0.12f, 0.7f, 0}, 0.08f, 0.45f, 1, 5}, {{-0.12f, 0.27f, 0}, 0.06f, 0.45f, 1, 3},
      {{0.12f, 0.27f, 0}, 0.06f, 0.45f, 1, 3},
  };
  Ragdoll doll;
  for (const Part& p : parts) {
    BodyDesc desc;
    desc.pose.position = base + p.centre;
    desc.mass = p.mass;
    desc.layer = layer;
    desc.angularDrag = 0.5f;
    const BodyId body = world.CreateBody(desc);
    ColliderDesc c;
    c.shape.kind = ShapeKind::Capsule;
    c.shape.radius = p.radius;
    c.shape.height = p.height;
    c.shape.axis = p.axis;
    c.layer = layer;
    world.AddCollider(body, c);
    doll.parts.push_back(body);
  }
  struct Join {
    int a, b;
    Vec3 at;  // world anchor relative to base
    JointKind kind;
    Vec3 axis;
  };
  const Join joins[] = {
      {0, 1, {0, 1.12f, 0}, JointKind::ConeTwist, {0, 1, 0}},      {1, 2, {0, 1.6f, 0}, JointKind::ConeTwist, {0, 1, 0}},
      {1, 3, {-0.17f, 1.5f, 0}, JointKind::ConeTwist, {-1, 0, 0}}, {1, 4, {0.17f, 1.5f, 0}, JointKind::ConeTwist, {1, 0, 0}},
      {3, 5, {-0.52f, 1.5f, 0}, JointKind::Hinge, {0, 1, 0}},      {4, 6, {0.52f, 1.5f, 0}, JointKind::Hinge, {0, 1, 0}},
      {0, 7, {-0.12f, 0.93f, 0}, JointKind::ConeTwist, {0, -1, 0}}, {0, 8, {0.12f, 0.93f, 0}, JointKind::ConeTwist, {0, -1, 0}},
      {7, 9, {-0.12f, 0.49f, 0}, JointKind::Hinge, {1, 0, 0}},     {8, 10, {0.12f, 0.49f, 0}, JointKind::Hinge, {1, 0, 0}},
  };
  // Joints come after all the bodies because each needs two existing ids and their poses.
  for (const Join& j : joins) {
    const Pose pa = world.GetPose(doll.parts[size_t(j.a)]);
    const Pose pb = world.GetPose(doll.parts[size_t(j.b)]);
    JointDesc desc;
    desc.kind = j.kind;
    desc.bodyA = doll.parts[size_t(j.a)];
    desc.bodyB = doll.parts[size_t(j.b)];
    // Takes the world offset into A's frame. For pelvis to chest, 1.12 - 1.0 puts the anchor 0.12
    // above the pelvis centre, and 1.12 - 1.35 puts anchorB 0.23 below the chest centre.
    desc.anchor = glm::inverse(pa.rotation) * (base + j.at - pa.position);
    desc.axis = j.axis;
    // The swing axis must not be parallel to the main axis: joints along Y take X, those along X
    // take Y. The absolute value lets the hips' -Y count as vertical.
    desc.swingAxis = std::abs(j.axis.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    desc.useLimits = true;
    desc.lowerLimit = 0;
    desc.upperLimit = 120;
    desc.swingLimit1 = 40;
    desc.swingLimit2 = 40;
    desc.twistLimit = 20;
    Ragdoll::Link link;
    link.joint = world.CreateJoint(desc);
    link.a = desc.bodyA;
    link.b = desc.bodyB;
    link.anchorA = desc.anchor;
    link.anchorB = glm::inverse(pb.rotation) * (base + j.at - pb.position);
    doll.links.push_back(link);
  }
  return doll;
}

}  // namespace engine::test
