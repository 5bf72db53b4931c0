// Destructible: the behaviour of a prop that stands still as one solid piece until something
// breaks it: a bullet entering it, a hard enough impact, or an explosion. Breaking hides the
// intact model ("ObjectPivot"), shows the debris ("DebrisObjectPivot") and frees every piece as
// a body pushed away by the cause; the pieces join the level controller's watch list, so the
// level stays open while they fly, and the replay records the swap at its step.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "src/objects/custom_behaviour.h"
#include "src/objects/destructible_part.h"

#include <optional>
#include <string>
#include <vector>

namespace trickshot {

class ReplayController;

class Destructible : public CustomBehaviour {
  TRICKSHOT_TYPE(Destructible)
 public:
  // A bullet's break: an explosion force of this strength at the bullet, reaching this far.
  static constexpr float kBulletBreakForce = 600;
  static constexpr float kBulletBreakRadius = 10;
  // An impact's force: the contact normal x (squared impulse) x this, at most kMaxImpactForce.
  static constexpr float kImpactForceScale = 10;
  static constexpr float kMaxImpactForce = 500;
  // Pieces below this height have left the level and stop counting as moving.
  static constexpr float kFallenHeight = -20;

  engine::Handle<engine::Rigidbody> rb;  // the intact prop's body: kinematic, no gravity
  engine::Handle<engine::SceneObject> debrisPivot;
  engine::Handle<engine::SceneObject> objectPivot;
  std::vector<engine::Handle<DestructiblePart>> parts;
  std::string physicsSettingName;  // the pieces' DynamicPhysicsSettings (authored; default: the first)
  // The weakest impact that breaks the prop, in the units of the impact's force before its cap
  // (squared impulse x 10); softer touches, such as a prop resting against it, leave it whole.
  float minimumImpactForce = 200;  // authored
  engine::Handle<ReplayController> replayCtrl;
  bool isDestroyed = false;  // a break by force has happened

  void Reflect(engine::FieldVisitor& v) override;

  // Finds the body, the two pivots and the pieces, and gives every piece the preset.
  void OnValueChanged() override;
  void CleanUp() override {}
  // An explosion reached the prop: it breaks with that force.
  void BombHit(const engine::Vec3& force) override { BreakIntoParts(force); }
  // The prop's body: found or added, kinematic, without gravity.
  engine::Rigidbody* EnsureRigidbody();
  // A break by force (impacts, explosions): every piece pushed with `force` and watched.
  void BreakIntoParts(const engine::Vec3& force);
  // A break by a bullet: the pieces thrown away from the bullet's collider and watched.
  void BreakIntoParts(const engine::Collider& bullet);
  // A break without a push.
  void BreakIntoParts();
  // Hides the intact model and shows the debris, recorded for the replay.
  void SwitchObjectPivot();
  // Every piece goes to the dynamic layer (the intact prop stays on the destructible layer).
  void SetDebrisLayer();
  // The force an impact breaks the prop with, or nothing when it is too soft.
  std::optional<engine::Vec3> ImpactForce(const engine::Collision& collision) const;

  void OnEnable() override { isDestroyed = false; }
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void FixedUpdate() override;

 private:
  // Each piece: body, solid collider, then `push` on its body, then the watch list.
  template <class Push>
  void FreeParts(Push push);
};

}  // namespace trickshot
