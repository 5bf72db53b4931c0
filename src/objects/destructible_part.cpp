/*
 * Sets up one debris piece's physics and applies bullet pushes to it. Init caches the collider
 * before building the body, because EnsureRigidbody also writes the surface material through col.
 * The preset therefore has to arrive through SetPhysicsSettings before Init runs. EnsureRigidbody
 * copies moveForce from it, and HitByBullet later scales the shot's direction by that value.
 */
#include "src/objects/destructible_part.h"

#include "engine/core/scene_object.h"
#include "src/replay/replay_manager.h"

namespace trickshot {

void DestructiblePart::Reflect(engine::FieldVisitor& v) {
  v.Field("col", col);
  v.Field("rb", rb);
  v.Field("moveForce", moveForce);
}

void DestructiblePart::Init() {
  col = GetComponent<engine::Collider>();
  EnsureRigidbody();
}

engine::Rigidbody* DestructiblePart::EnsureRigidbody() {
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = sceneObject().AddComponent<engine::Rigidbody>();
  engine::Rigidbody* body = rb.get();
  body->SetInterpolate(true);
  body->SetAngularDrag(physicsSettings.angularDrag);
  // A preset mass of 0 or less leaves the body's current mass alone.
  if (physicsSettings.mass > 0) body->SetMass(physicsSettings.mass);
  moveForce = physicsSettings.moveForce;
  if (engine::Collider* c = col.get()) c->SetSharedMaterial(physicsSettings.physicMaterial);
  return body;
}

void DestructiblePart::EnableCollider() {
  if (engine::Collider* c = col.get()) {
    c->SetEnabled(true);
    c->SetTrigger(false);
  }
}

void DestructiblePart::HitByBullet(const engine::Vec3& point, const engine::Vec3& /*normal*/,
                                   const engine::Vec3& direction, BulletType /*type*/) {
  if (ReplayManager::isPlayingReplay()) return;
  if (engine::Rigidbody* body = rb.get()) body->AddForceAtPosition(direction * moveForce, point, engine::ForceMode::Force);
}

}  // namespace trickshot
