// RocketLauncher: the rocket. It flies level at the setting's speed, sweeping a box the size of
// its collider ahead of it every physics step, and explodes on the first thing that qualifies
// through the shared explosion routine (Bomb::Explode), the blast centre at its nose. Everything
// the sweep touches in that step also gets a projectile hit. A pooled smoke trail follows it and
// the launch sound fades out after the blast. The rocket stays in the level, hidden, afterwards.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/game/game_settings.h"
#include "src/player/bullet_type.h"

namespace trickshot {

class AudioSourceCtrl;
class ParticleFXBasic;

class RocketLauncher : public engine::Behaviour {
  TRICKSHOT_TYPE(RocketLauncher)
 public:
  BulletType bulletType = BulletType::RocketLauncher;
  engine::Handle<engine::Rigidbody> rb;
  bool hasExploded = false;  // set by the explosion; the player's IsBulletMoving waits for it
  engine::Vec3 direction{0};
  BulletSetting bulletSetting;
  bool isMoving = false;
  engine::Handle<engine::Collider> collider;
  engine::Handle<AudioSourceCtrl> audioSourceCtrl;  // the launch sound, faded after the blast
  engine::Handle<ParticleFXBasic> rocketTrail;
  float offsetAhead = -1.3f;  // the blast centre along the local forward axis: the nose

  // Flies along the horizontal part of `dir` (an upward aim still flies level).
  void StartMoving(const engine::Vec3& dir, BulletType type, AudioSourceCtrl* aAudioSourceCtrl);
  // Where the blast of an explosion now would be centred.
  engine::Vec3 BlastCentre() const;

  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void Reflect(engine::FieldVisitor& v) override;

 private:
  void Explode();
  // Over a second the launch sound fades to silence.
  void FadeLaunchSound();
};

}  // namespace trickshot
