// DynamicObjectController: the behaviour of a dynamic prop, a free rigid body (dominoes among
// them). Bullets push it away from where they hit, explosions throw it, a button releases it,
// and it can hang from a rope that a bullet cuts. Every push puts its body on the level
// controller's watch list; the characters in targetsToKill die when the prop is set off.
// Contacts and bullets are ignored for the first 0.5 s of play, while the level settles.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "src/objects/custom_behaviour.h"

#include <string>
#include <vector>

namespace trickshot {

class Character;
class GameController;

class DynamicObjectController : public CustomBehaviour {
  TRICKSHOT_TYPE(DynamicObjectController)
 public:
  // Settling time at the start of play, in scaled seconds.
  static constexpr float kSettleSeconds = 0.5f;
  // How much higher a bullet push lands with applyForceHigher.
  static constexpr float kHigherForceOffset = 3;
  // Rope length above the prop and its drawn width.
  static constexpr float kRopeLength = 20;
  static constexpr float kRopeWidth = 0.1f;

  engine::Handle<engine::Rigidbody> rb;
  std::string physicsSettingName;  // a DynamicPhysicsSettings record (authored)
  bool hasRope = false;            // authored; cutting the rope never clears it
  engine::Handle<engine::LineRenderer> lineRenderer;
  engine::Handle<engine::BoxCollider> lineBoxCollider;
  std::vector<engine::Handle<Character>> targetsToKill;  // authored
  float moveForce = 0;
  engine::Handle<GameController> gameController;
  bool doCollisions = false;
  bool applyForceHigher = false;  // authored

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& m) override;

  // The body, then the preset's mass, angular drag, surface and push strength.
  void OnValueChanged() override;
  // Removes the body, the rope's hit box and the rope line.
  void CleanUp() override;
  // Ignored on a roped prop (cut or not); otherwise pushes, registers and kills the targets.
  void BombHit(const engine::Vec3& force) override;
  // A button's action: cuts the rope and lets the body fall.
  void OnActionFromButton() override { MakeDynamic(); }

  // Finds or adds the body: kinematic with a rope, gravity without; interpolated; continuous.
  engine::Rigidbody* EnsureRigidbody();
  void MakeDynamic();
  void BreakRope();
  void AddRigidbodyToList();
  void KillTargets();
  void AddRope();
  void RemoveRope();
  void SetUpLine();
  void SetUpLineCollider();
  void ToggleDoCollision() { doCollisions = true; }
  // The replay drives the body from now on.
  void StartedPlayback();

  // The loudness of an impact: (squared impulse x 10) mapped from 200..500 onto 0..1.
  static float ImpactLoudness(const engine::Vec3& impulse);

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  GameController* Controller();
};

}  // namespace trickshot
