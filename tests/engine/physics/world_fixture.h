// Small scenes for the physics world tests: a world plus one-line makers of common bodies.
#pragma once

#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

namespace engine::test {

// Builds box and sphere collider descriptions, and a gtest fixture that places bodies carrying one
// such collider in a world it owns. The body makers all funnel into Add, which creates the body
// first because AddCollider needs its id, and hands both ids back as a Made. Tests then advance
// the world with Steps and look up the contact events of a collider pair.
inline ColliderDesc BoxCollider(const Vec3& half, int layer = 0, bool trigger = false) {
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.halfExtents = half;
  c.layer = layer;
  c.isTrigger = trigger;
  return c;
}

inline ColliderDesc SphereCollider(float radius, int layer = 0, bool trigger = false) {
  ColliderDesc c;
  c.shape.kind = ShapeKind::Sphere;
  c.shape.radius = radius;
  c.layer = layer;
  c.isTrigger = trigger;
  return c;
}

struct Made {
  BodyId body;
  ColliderId collider;
};

class WorldFixture : public ::testing::Test {
 public:
  explicit WorldFixture(PhysicsWorldSettings settings = {}) : world(settings) {}

  // The layer argument goes to the body only. The collider keeps the layer in its own description,
  // so the makers below pass the same number to both.
  Made Add(BodyKind kind, const Vec3& position, const ColliderDesc& collider, int layer = 0, float mass = 1.0f) {
    BodyDesc desc;
    desc.kind = kind;
    desc.pose.position = position;
    desc.layer = layer;
    desc.mass = mass;
    const BodyId body = world.CreateBody(desc);
    return {body, world.AddCollider(body, collider)};
  }
  Made StaticBox(const Vec3& position, const Vec3& half, int layer = 0, bool trigger = false) {
    return Add(BodyKind::Static, position, BoxCollider(half, layer, trigger), layer);
  }
  // y is the top surface: the box is 1 thick and centred half a unit lower, so y = 0 spans -1 to
  // 0.
  Made Floor(float y = 0.0f, int layer = 0) { return StaticBox({0, y - 0.5f, 0}, {50, 0.5f, 50}, layer); }
  Made DynamicSphere(const Vec3& position, float radius = 0.5f, int layer = 0, float mass = 1.0f) {
    return Add(BodyKind::Dynamic, position, SphereCollider(radius, layer), layer, mass);
  }
  Made DynamicBox(const Vec3& position, const Vec3& half = Vec3(0.5f), int layer = 0, float mass = 1.0f) {
    return Add(BodyKind::Dynamic, position, BoxCollider(half, layer), layer, mass);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  // The phases of the events of the last step for a collider pair (either order).
  std::vector<ContactPhase> PhasesFor(ColliderId a, ColliderId b) const {
    std::vector<ContactPhase> out;
    for (const ContactEvent& e : world.contactEvents())
      if ((e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a)) out.push_back(e.phase);
    return out;
  }
  // Returns the first event of the pair, in either order of the ids, or null when the pair has
  // none.
  const ContactEvent* EventFor(ColliderId a, ColliderId b) const {
    for (const ContactEvent& e : world.contactEvents())
      if ((e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a)) return &e;
    return nullptr;
  }

  PhysicsWorld world;
};

}  // namespace engine::test
