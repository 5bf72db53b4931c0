// DestructiblePart: one debris piece of a destructible prop. While the prop is intact the piece
// waits, switched off under the inactive "DebrisObjectPivot"; when the prop breaks it becomes a
// free, solid body with the destructible's physics preset, and a bullet that hits it pushes it.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/game/game_settings.h"
#include "src/player/bullet_type.h"

namespace trickshot {

class DestructiblePart : public engine::Behaviour {
  TRICKSHOT_TYPE(DestructiblePart)
 public:
  engine::Handle<engine::Collider> col;
  engine::Handle<engine::Rigidbody> rb;
  float moveForce = 0;                     // from the preset: the push of a bullet, one-step force
  DynamicPhysicsSettings physicsSettings;  // the destructible's preset

  void Reflect(engine::FieldVisitor& v) override;

  // The node's collider, then the body.
  void Init();
  // The body: found or added, interpolated, with the preset's mass, angular drag and surface.
  engine::Rigidbody* EnsureRigidbody();
  // The collider on and solid.
  void EnableCollider();
  // A bullet hit the piece directly: a push of direction x moveForce at the point.
  void HitByBullet(const engine::Vec3& point, const engine::Vec3& normal, const engine::Vec3& direction, BulletType type);
  engine::Rigidbody* GetRigidbody() const { return rb.get(); }
  void SetPhysicsSettings(const DynamicPhysicsSettings& settings) { physicsSettings = settings; }
};

}  // namespace trickshot
