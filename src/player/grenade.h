// Grenade: the thrown weapon. A real physics body: the player gives it the launch velocity of
// the throw arc and it flies, bounces and rolls under gravity. It explodes a fixed time after
// the throw through the shared explosion routine (Bomb::Explode), landed or not; after its first
// contact it is braked over a short time so that it comes to rest instead of rolling away.
// Characters ignore contacts with it: only its explosion kills.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/player/bullet_type.h"

namespace trickshot {

class Grenade : public engine::Behaviour {
  TRICKSHOT_TYPE(Grenade)
 public:
  BulletType bulletType = BulletType::Grenade;
  engine::Handle<engine::Rigidbody> rb;
  engine::Handle<engine::Collider> col;
  float angDrag = 0;   // the body's angular drag when created
  float friction = 0;  // the collider's dynamic friction when created
  // Set one second after the blast; the player's IsBulletMoving waits for it.
  bool hasExploded = false;
  bool hasCollided = false;

  // Flies with the launch velocity `dir`; the fuse of the Grenade setting starts.
  void StartMoving(const engine::Vec3& dir, BulletType type);
  // The blast has happened (hasExploded follows one second later).
  bool HasBlown() const { return blown_; }

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Reflect(engine::FieldVisitor& v) override;

 private:
  engine::Routine Fuse(float delay);
  engine::Routine LandingBrake();
  bool blown_ = false;  // the explosion routine's output flag
};

}  // namespace trickshot
