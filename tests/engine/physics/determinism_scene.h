// The determinism scenes. DeterminismScene: a floor, walls, a stack of boxes, spheres and
// capsules, a ragdoll and a kinematic sweeper, with forces applied at fixed steps. PileScene: the
// same floor and walls and a stack of boxes, left alone until every body sleeps. Hash() folds the
// bits of every body's pose, velocities and sleep flag.
#pragma once

#include "tests/engine/physics/ragdoll.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace engine::test {

// FNV-1a over the bits of each body's position, rotation, linear and angular velocity and
// whether it sleeps, in the order given.
inline uint64_t StateHash(const PhysicsWorld& world, const std::vector<BodyId>& bodies) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t bits) {
    h ^= bits;
    h *= 1099511628211ull;
  };
  auto mixFloat = [&](float f) { mix(std::bit_cast<uint32_t>(f)); };
  auto mixVec = [&](const Vec3& v) { mixFloat(v.x), mixFloat(v.y), mixFloat(v.z); };
  for (BodyId b : bodies) {
    const Pose p = world.GetPose(b);
    mixVec(p.position);
    mixFloat(p.rotation.x), mixFloat(p.rotation.y), mixFloat(p.rotation.z), mixFloat(p.rotation.w);
    mixVec(world.LinearVelocity(b));
    mixVec(world.AngularVelocity(b));
    mix(world.IsSleeping(b) ? 1u : 0u);
  }
  return h;
}

// The floor, three walls and sixty bodies stacked in twelve layers: boxes, spheres and capsules
// in turn, or only boxes (round bodies roll on without rolling friction and never sleep).
inline std::vector<BodyId> BuildStack(PhysicsWorld& world, bool onlyBoxes = false) {
  std::vector<BodyId> bodies;
  auto addStatic = [&](const Vec3& at, const Vec3& half) {
    BodyDesc d;
    d.kind = BodyKind::Static;
    d.pose.position = at;
    ColliderDesc c;
    c.shape.halfExtents = half;
    world.AddCollider(world.CreateBody(d), c);
  };
  addStatic({0, -0.5f, 0}, {20, 0.5f, 20});
  addStatic({-6, 2, 0}, {0.5f, 2, 6});
  addStatic({6, 2, 0}, {0.5f, 2, 6});
  addStatic({0, 2, -6}, {6, 2, 0.5f});
  for (int i = 0; i < 60; ++i) {
    BodyDesc d;
    d.pose.position = {float(i % 5) - 2.0f, 0.6f + float(i / 5) * 1.1f, float((i * 7) % 5) - 2.0f};
    d.pose.rotation = math::Euler(float(i * 13 % 90), float(i * 29 % 180), 0);
    d.mass = 1.0f + float(i % 3);
    const BodyId b = world.CreateBody(d);
    ColliderDesc c;
    c.shape.kind = (onlyBoxes || i % 3 == 0) ? ShapeKind::Box : (i % 3 == 1 ? ShapeKind::Sphere : ShapeKind::Capsule);
    c.shape.halfExtents = Vec3(0.4f);
    c.shape.radius = 0.35f;
    c.shape.height = 1.0f;
    c.material.bounciness = 0.1f * float(i % 4);
    world.AddCollider(b, c);
    bodies.push_back(b);
  }
  return bodies;
}

struct DeterminismScene {
  PhysicsWorld world;
  std::vector<BodyId> bodies;
  BodyId sweeper;

  DeterminismScene() {
    bodies = BuildStack(world);
    Ragdoll doll = BuildRagdoll(world, {2, 4, 3});
    bodies.insert(bodies.end(), doll.parts.begin(), doll.parts.end());
    BodyDesc k;
    k.kind = BodyKind::Kinematic;
    k.pose.position = {-5, 0.5f, 4};
    sweeper = world.CreateBody(k);
    ColliderDesc c;
    c.shape.halfExtents = {0.3f, 0.5f, 1.5f};
    world.AddCollider(sweeper, c);
  }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i) {
      if (i % 100 == 50) world.AddExplosionForce(bodies[size_t(i / 100) % bodies.size()], 2000, {0, 0, 0}, 20);
      if (i == 300) world.AddForceAtPosition(bodies[5], {0, 500, 0}, world.GetPose(bodies[5]).position + Vec3(0.2f, 0, 0));
      world.MovePosition(sweeper, {-5.0f + 10.0f * float(i % 400) / 400.0f, 0.5f, 4});
      world.Step();
    }
  }

  uint64_t Hash() const { return StateHash(world, bodies); }
};

struct PileScene {
  PhysicsWorld world;
  std::vector<BodyId> bodies = BuildStack(world, true);

  bool AllAsleep() const {
    for (BodyId b : bodies)
      if (!world.IsSleeping(b)) return false;
    return true;
  }
  // Steps until every body sleeps: the step count then, or -1 when they still move at maxSteps.
  int64_t StepsUntilAsleep(int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
      world.Step();
      if (AllAsleep()) return world.stepCount();
    }
    return -1;
  }
  uint64_t Hash() const { return StateHash(world, bodies); }
};

}  // namespace engine::test
