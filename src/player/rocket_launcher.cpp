#include "src/player/rocket_launcher.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "src/audio/audio_source_ctrl.h"
#include "src/audio/sound_names.h"
#include "src/foundation/helper_routines.h"
#include "src/foundation/particle_fx_basic.h"
#include "src/foundation/object_pool.h"
#include "src/game/game_manager.h"
#include "src/game/layer_manager.h"
#include "src/objects/base_object.h"
#include "src/objects/button_object.h"
#include "src/objects/bomb.h"
#include "src/player/bullet.h"
#include "src/replay/replay_manager.h"

#include <algorithm>

namespace trickshot {

using engine::Vec3;

namespace {
constexpr float kFadeSeconds = 1;
uint32_t SweepMask() {
  LayerManager* layers = LayerManager::Instance();
  return layers ? ~layers->RPGBoxCastIgnoreLayer() : engine::kAllLayers;
}
}  // namespace

void RocketLauncher::Reflect(engine::FieldVisitor& v) {
  v.Field("bulletType", bulletType);
  v.Field("offsetAhead", offsetAhead);
}

void RocketLauncher::Awake() {
  if (!collider) collider = GetComponent<engine::Collider>();
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  direction = Vec3(0);
}

void RocketLauncher::StartMoving(const Vec3& dir, BulletType type, AudioSourceCtrl* aAudioSourceCtrl) {
  if (!rocketTrail) rocketTrail = ObjectPool::GetRocketFX();
  if (ReplayManager::isPlayingReplay()) return;
  sceneObject().SetActive(true);
  bulletType = type;
  direction = engine::math::SafeNormalize(Vec3(dir.x, 0, dir.z));
  Vec3 euler = transform().eulerAngles();
  euler.y = Bullet::YawOf(direction);
  const engine::Quat rotation = engine::math::Euler(euler);
  transform().SetRotation(rotation);
  if (const BulletSetting* s = GameSettings::Player().GetBulletSetting(type)) bulletSetting = *s;
  isMoving = true;
  audioSourceCtrl = aAudioSourceCtrl;
  if (ParticleFXBasic* trail = rocketTrail.get()) {
    trail->transform().SetPosition(transform().position());
    trail->Play();
  }
}

Vec3 RocketLauncher::BlastCentre() const { return transform().TransformPoint(Vec3(0, 0, 1) * offsetAhead); }

void RocketLauncher::FixedUpdate() {
  if (ParticleFXBasic* trail = rocketTrail.get()) {
    if (hasExploded) {
      // Stopped once and let go: the pool hands the effect to the next rocket when it has finished.
      trail->Stop();
      rocketTrail.Reset();
    } else if (bulletType == BulletType::RocketLauncher) {
      trail->transform().SetPosition(transform().position());
    }
  }
  if (ReplayManager::isPlayingReplay() || !isMoving) return;
  const float step = engine::Time::fixedDeltaTime();
  const float reach = step * bulletSetting.speed;
  const Vec3 pos = rb ? rb->position() : transform().position();
  // The sweep starts where the rocket's box is: the template's box sits ahead of the body's
  // origin, towards the nose, and a sweep from the origin would trail the box itself.
  Vec3 halfExtents(0.1f), boxCentre = pos;
  if (engine::Collider* c = collider.get()) {
    const auto [lo, hi] = c->bounds();
    if (lo != hi) {
      halfExtents = (hi - lo) * 0.5f;
      boxCentre = (lo + hi) * 0.5f;
    }
  }
  const uint32_t mask = SweepMask();
  const std::vector<engine::Collider*> touching = engine::Physics::OverlapSphere(boxCentre, 0.001f, mask);
  std::vector<engine::RaycastHit> hits = engine::Physics::BoxCastAll(boxCentre - direction * reach, halfExtents, direction,
                                                                      transform().rotation(), 1 + reach, mask);
  std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider || std::find(touching.begin(), touching.end(), hit.collider) != touching.end()) continue;
    if (hit.collider->transform().IsChildOf(&transform())) continue;  // its own box
    // Static things and props set it off; bodies that are no prop (debris, the player's figure) do not.
    const BaseObject* bodyProp = hit.rigidbody ? hit.rigidbody->GetComponent<BaseObject>() : nullptr;
    if (!hit.rigidbody || (bodyProp && bodyProp->objectType != ObjectType::Player)) Explode();
    if (BaseObject* prop = hit.collider->GetComponentInParent<BaseObject>())
      prop->HitByBullet(hit.point, hit.normal, direction, bulletType);
    if (ButtonObject* pad = hit.collider->sceneObject().GetComponent<ButtonObject>()) pad->PressedButton();
  }
  if (hasExploded) return;
  const Vec3 next = pos + direction * reach;
  if (engine::Rigidbody* body = rb.get()) body->MovePosition(next);
  else transform().SetPosition(next);
  // A rocket that flew out of view (past the open side of the level) would keep the level waiting
  // for ever: it goes off where it is, as a bullet dies there.
  engine::Camera* camera = GameManager::Existing() && GameManager::Existing()->mainCamera
                               ? GameManager::Existing()->mainCamera.get()
                               : engine::Camera::main();
  if (camera) {
    const Vec3 v = camera->WorldToViewportPoint(next);
    if (v.x < -0.5f || v.y < -0.5f || v.x > 1.5f || v.y > 1.5f) Explode();
  }
}

void RocketLauncher::Explode() {
  if (hasExploded) return;
  Bomb::Explode(hasExploded, rb.get(), bulletSetting.explodeRadius, false, SoundNames::RpgExplosion,
                Vec3(0, 0, 1) * offsetAhead);
  isMoving = false;
  FadeLaunchSound();
}

void RocketLauncher::FadeLaunchSound() {
  AudioSourceCtrl* source = audioSourceCtrl.get();
  engine::AudioSource* audio = source ? source->source() : nullptr;
  // A pooled player that finished the launch sound may play another sound by now: fade only ours.
  const engine::AudioClip* clip = audio ? audio->clip.get() : nullptr;
  StartRoutine(HelperRoutines::AnimateValueChange(
      [this, clip](float t) {
        AudioSourceCtrl* s = audioSourceCtrl.get();
        if (s && s->IsPlaying() && s->source()->clip.get() == clip) s->SetVolume(std::max(0.0f, 1 - t));
      },
      kFadeSeconds, [this] { audioSourceCtrl.Reset(); }, false));
}

void RocketLauncher::OnDestroy() {
  if (ParticleFXBasic* trail = rocketTrail.get()) trail->Stop();
}

}  // namespace trickshot
