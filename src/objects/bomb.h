// Bomb: the behaviour of a bomb prop. It explodes when a bullet or a character touches it, when a
// button fires it, or when another explosion reaches it (after its own delay, so chains go off
// one bomb after another). The explosion routine is shared: grenades and rockets call the same
// static Explode with their own radius, sound and fall-off.
//
// The explosion pushes every prop whose collider lies within the radius through the prop's
// BombHit (BaseObject), which throws dynamic props, kills characters and sets off other bombs.
// Walls do not shield: the sphere finds every collider in range, whatever stands between.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/objects/custom_behaviour.h"

#include <string_view>

namespace trickshot {

class GameController;

class Bomb : public CustomBehaviour {
  TRICKSHOT_TYPE(Bomb)
 public:
  // --- authored ---
  bool isConnectedToButton = false;
  float explosionRadius = 3;
  // Seconds from being reached by another explosion until this bomb goes off; 0 goes off at once,
  // inside the other blast's push.
  float explosionDelay = 0;
  // --- built and run time ---
  engine::Handle<engine::Rigidbody> rb;
  bool hasExploded = false;

  bool HasExploded() const { return hasExploded; }
  // A blast reached the bomb and it goes off when its delay has passed.
  bool IsFuseBurning() const { return fuseBurning_; }

  // The prop's rebuild: the body, the authored values checked, armed again.
  void OnValueChanged() override;
  // Finds or adds the node's body: dynamic, with gravity.
  engine::Rigidbody* EnsureRigidbody();
  void CleanUp() override {}
  void ConnectedToButton() override { isConnectedToButton = true; }
  void RemovedFromButton() override { isConnectedToButton = false; }
  // Another explosion reached the bomb (the force is not used): it goes off, after its delay.
  void BombHit(const engine::Vec3& force) override;
  // A button targeting the bomb fires it at once.
  void OnActionFromButton() override { Explode(); }
  // Goes off now (nothing when it already has).
  void Explode();

  // The shared explosion. Nothing when `hasExploded` is set; otherwise the exploding body's
  // colliders go off, the effect, camera shake and haptic play, every prop with a collider in the
  // sphere (centre = `localOffset` in the body's space) gets BombHit with
  //   force = factor x (prop - centre, normalised) x PhysicsSettings.bombExplosionForce,
  //   factor = 1 - d^2/r^2 for a bomb (`isBomb`), d/r otherwise (not clamped),
  // in the order the sphere found them and depth first (a bomb reached goes off inside the loop);
  // then the body's renderers hide (recorded for the replay), `hasExploded` is set and the sound
  // plays.
  static void Explode(bool& hasExploded, engine::Rigidbody* rb, float radius, bool isBomb,
                      std::string_view soundToPlay, const engine::Vec3& localOffset);
  // The push factor of a prop at distance `distance` from the centre of a blast of `radius`.
  static float FallOff(float distance, float radius, bool isBomb);
  // A pooled bomb effect at `pos`, scaled to `radius`, recorded by `transform`'s replay recorder.
  static void SpawnEffect(const engine::Vec3& pos, engine::Transform& transform, float radius);

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& m) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  // The delayed end of a burning fuse.
  void FuseDone();
  bool fuseBurning_ = false;
};

}  // namespace trickshot
