/*
 * Runs a thrown grenade from launch to blast. StartMoving sets the body's velocity and starts
 * Fuse, which waits out the delay, sets off the explosion and reports it through hasExploded a
 * second later. Independently of the fuse, the first contact starts LandingBrake, which moves
 * angular drag and friction from the values Awake stored towards the configured maximum. During a
 * replay Awake, StartMoving and OnCollisionEnter return at once, so neither routine is started.
 */
#include "src/player/grenade.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/game/game_settings.h"
#include "src/objects/bomb.h"
#include "src/replay/replay_manager.h"

#include <algorithm>

namespace trickshot {

namespace {
constexpr float kReportDelay = 1;  // seconds from the blast until hasExploded
}

void Grenade::Reflect(engine::FieldVisitor& v) { v.Field("bulletType", bulletType); }

void Grenade::Awake() {
  if (ReplayManager::isPlayingReplay()) return;
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!col) col = GetComponent<engine::Collider>();
  // LandingBrake blends from these two stored values, so they have to be read before the first
  // contact changes them.
  if (rb) angDrag = rb->angularDrag();
  if (engine::Collider* c = col.get()) friction = c->material().dynamicFriction;
}

void Grenade::StartMoving(const engine::Vec3& dir, BulletType type) {
  if (ReplayManager::isPlayingReplay()) return;
  bulletType = type;
  sceneObject().SetActive(true);
  if (engine::Rigidbody* body = rb.get()) body->SetVelocity(dir);
  const BulletSetting* grenade = GameSettings::Player().GetBulletSetting(BulletType::Grenade);
  StartRoutine(Fuse(grenade ? grenade->exploadDelay : BulletSetting{}.exploadDelay));
}

engine::Routine Grenade::Fuse(float delay) {
  // A longer fuse ticks slower.
  SoundManager::PlaySound(SoundNames::GrenadeTimer, engine::Vec3(0), 1, delay > 0 ? 1 / delay : 1);
  co_await engine::WaitSeconds{delay};
  const BulletSetting* setting = GameSettings::Player().GetBulletSetting(bulletType);
  const float radius = setting ? setting->explodeRadius : 0;
  Bomb::Explode(blown_, rb.get(), radius, false, SoundNames::GrenadeExplosion, engine::Vec3(0));
  co_await engine::WaitSeconds{kReportDelay};
  hasExploded = blown_;
}

void Grenade::OnCollisionEnter(const engine::Collision&) {
  // Later bounces stop here; a second brake would start its blend again from the stored values and
  // loosen a grenade that is already slowing.
  if (hasCollided || ReplayManager::isPlayingReplay()) return;
  hasCollided = true;
  StartRoutine(LandingBrake());
}

engine::Routine Grenade::LandingBrake() {
  const PlayerSettings& s = GameSettings::Player();
  const float duration = s.grenadeStopDuration;
  float elapsed = 0;
  while (true) {
    co_await engine::EndOfFrame{};
    elapsed += engine::Time::deltaTime();
    // With a duration of 2 s, 0.5 s after contact gives t = 0.25. A duration of zero goes straight
    // to the end values on the first frame instead of dividing by zero.
    const float t = duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    engine::Rigidbody* body = rb.get();
    engine::Collider* c = col.get();
    if (t >= 1) {
      if (body) body->SetAngularDrag(s.grenadeMaxAngularDrag);
      if (c) c->material().dynamicFriction = s.grenadeMaxFriction;
      co_return;
    }
    if (body) body->SetAngularDrag(engine::math::Lerp(angDrag, s.grenadeMaxAngularDrag, t));
    if (c) c->material().dynamicFriction = engine::math::Lerp(friction, s.grenadeMaxFriction, t);
  }
}

}  // namespace trickshot
