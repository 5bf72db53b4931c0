/*
 * Flies a collected pick-up into a body that may itself be moving. MoveToTransform records the
 * start position and speed and sets target; from then on Update advances the flight until t
 * reaches 1. Each frame blends from a drifting start point towards the target's current position.
 */
#include "src/objects/collectible_controller_base.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics2d/physics2d_system.h"

namespace trickshot {

using engine::Vec2;
using engine::Vec3;

void CollectibleControllerBase::Reflect(engine::FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("velocityDampening", velocityDampening);
}

void CollectibleControllerBase::EnsureComponents() {
  if (!rb2d) rb2d = GetComponent<engine::Rigidbody2D>();
  if (!col) col = GetComponent<engine::Collider2D>();
}

void CollectibleControllerBase::MoveToTransform(engine::Rigidbody2D* otherRb2d) {
  EnsureComponents();
  if (engine::Collider2D* c = col.get()) c->SetEnabled(false);
  target = otherRb2d;
  if (engine::Rigidbody2D* body = rb2d.get()) {
    // Read before the body turns kinematic, so the drift starts from its simulated speed.
    vel = body->velocity();
    startPos = body->position();
    body->SetKinematic(true);
  } else {
    const Vec3 at = engine::Physics2D::WorldToPlane(transform().position());
    startPos = {at.x, at.y};
  }
  travel = Vec2(0.0f);
  t = 0;
}

void CollectibleControllerBase::Update() {
  if (target) UpdateMovement();
}

void CollectibleControllerBase::UpdateMovement() {
  engine::Rigidbody2D* goal = target.get();
  if (!goal) return;
  // With duration 0.2 and frames of 0.02 s, t grows by 0.1 a frame; a duration of zero or less
  // arrives at once.
  t += duration > 0 ? engine::Time::deltaTime() / duration : 1.0f;
  vel *= velocityDampening;
  travel += vel * engine::Time::fixedDeltaTime();
  const Vec2 s = startPos + travel;
  const Vec2 p = s + (goal->position() - s) * engine::math::Clamp01(t);
  // The pick-up keeps its height above the floor (its depth below the flat plane).
  const Vec3 plane = engine::Physics2D::WorldToPlane(transform().position());
  transform().SetPosition(engine::Physics2D::PlaneToWorld(Vec3(p.x, p.y, plane.z)));
  if (t >= 1) {
    // Called before target is cleared, so the override can still read it.
    MovementComplete();
    target.Reset();
    engine::Destroy(&sceneObject());
  }
}

}  // namespace trickshot
