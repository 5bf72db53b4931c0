/*
 * Runs an explosive prop from its trigger to its blast. A push arriving through BombHit either
 * sets the blast off at once or lights a delayed fuse, while contact with a character or a
 * bullet-layer collider skips the fuse. These routes meet in the long Explode, which works only
 * from its arguments: a flag, a body and a radius. It pushes the props around the body, hides the
 * node's meshes and passes what it showed and hid to the node's recorder. The flag lets a blast
 * happen once until OnValueChanged clears it.
 */
#include "src/objects/bomb.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_system.h"
#include "engine/render/renderer.h"
#include "src/audio/game_haptics.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/foundation/object_pool.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/objects/base_object.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"

#include <algorithm>

namespace trickshot {

using engine::Vec3;

void Bomb::Reflect(engine::FieldVisitor& v) {
  v.Field("isConnectedToButton", isConnectedToButton);
  v.Field("explosionRadius", explosionRadius);
  v.Field("explosionDelay", explosionDelay);
  v.Field("rb", rb);
}

// FuseDone is scheduled and cancelled by its text name, so the string here must match the ones
// given to Invoke and CancelInvoke.
void Bomb::DeclareMethods(engine::MethodTable& m) {
  CustomBehaviour::DeclareMethods(m);
  m.Add("Explode", [this] { Explode(); });
  m.Add("FuseDone", [this] { FuseDone(); });
}

void Bomb::OnValueChanged() {
  EnsureRigidbody();
  hasExploded = false;
  // A negative value would reach the physics queries and timers as it stands: say so and use 0.
  if (explosionRadius < 0) {
    engine::Log::Warning("{}: Bomb.explosionRadius {} is negative; the bomb pushes nothing", Where(), explosionRadius);
    explosionRadius = 0;
  }
  if (explosionDelay < 0) {
    engine::Log::Warning("{}: Bomb.explosionDelay {} is negative; the bomb goes off at once", Where(), explosionDelay);
    explosionDelay = 0;
  }
}

// Reuses the remembered body, then one already on the node, and adds one only as a last resort.
// The kinematic switch is reset because a blast leaves the body kinematic.
engine::Rigidbody* Bomb::EnsureRigidbody() {
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = sceneObject().AddComponent<engine::Rigidbody>();
  engine::Rigidbody* body = rb.get();
  body->SetKinematic(false);
  body->SetUseGravity(true);
  return body;
}

void Bomb::BombHit(const Vec3& /*force*/) {
  // A second push during the fuse neither restarts nor shortens it.
  if (hasExploded || fuseBurning_) return;
  if (explosionDelay <= 0) {
    Explode();
    return;
  }
  // The level waits for the bomb to go off before it judges the shot.
  fuseBurning_ = true;
  if (GameController* controller = GameManager::CurrentGameController()) controller->AddBurningBomb(this);
  else if (GameController* any = engine::FindObjectOfType<GameController>()) any->AddBurningBomb(this);
  Invoke("FuseDone", explosionDelay);
}

void Bomb::FuseDone() {
  // Cleared before Explode, which would otherwise cancel a timer that has already fired.
  fuseBurning_ = false;
  if (ReplayManager::isPlayingReplay()) return;
  Explode();
}

void Bomb::Explode() {
  if (ReplayManager::isPlayingReplay()) return;
  // A contact can set the bomb off mid-fuse; the pending timer is then dropped.
  if (fuseBurning_) {
    CancelInvoke("FuseDone");
    fuseBurning_ = false;
  }
  // hasExploded goes in by reference, so the blast marks this bomb as spent.
  Explode(hasExploded, rb ? rb.get() : GetComponent<engine::Rigidbody>(), explosionRadius, true,
          SoundNames::BombExplosion, Vec3(0));
}

// A bomb's push fades with the square of the distance, while the other mode grows linearly. At
// distance 2 with radius 4, a bomb gives 1 - 4/16 = 0.75 and the other mode 2/4 = 0.5.
float Bomb::FallOff(float distance, float radius, bool isBomb) {
  if (radius <= 0) return 0;
  return isBomb ? 1 - distance * distance / (radius * radius) : distance / radius;
}

void Bomb::Explode(bool& hasExploded, engine::Rigidbody* rb, float radius, bool isBomb, std::string_view soundToPlay,
                   const Vec3& localOffset) {
  if (hasExploded || !rb) return;
  engine::SceneObject& node = rb->sceneObject();
  // The exploding thing is not found by its own blast.
  for (engine::Collider* c : node.GetComponentsInChildren<engine::Collider>(false))
    if (c->enabled()) c->SetEnabled(false);
  const Vec3 centre = node.transform().TransformPoint(localOffset);
  SpawnEffect(centre, node.transform(), radius);
  const CameraFocusSettings& camera = GameSettings::CameraFocus();
  if (GameManager* manager = GameManager::Existing())
    manager->CameraShake(camera.bombCameraShakePower, camera.bombCameraShakeDuration);
  GameHaptics::Haptic(engine::HapticKind::HeavyImpact);

  // With radius 0 the query is skipped: effect, shake and sound still happen, but nothing is
  // pushed.
  const std::vector<engine::Collider*> inRange =
      radius > 0 ? engine::Physics::OverlapSphere(centre, radius) : std::vector<engine::Collider*>{};
  rb->SetKinematic(true);
  std::vector<engine::Handle<BaseObject>> props;
  for (engine::Collider* c : inRange) {
    BaseObject* prop = c ? c->GetComponentInParent<BaseObject>() : nullptr;
    if (!prop) continue;
    // A prop may own several colliders in range, yet must be pushed only once.
    if (std::none_of(props.begin(), props.end(), [&](auto& h) { return h.get() == prop; })) props.push_back(prop);
  }
  const float force = GameSettings::Physics().bombExplosionForce;
  for (auto& h : props) {
    BaseObject* prop = h.get();  // an earlier push may have destroyed it
    if (!prop) continue;
    // Distance runs to the prop's own position, not to the collider that was found.
    const Vec3 v = prop->transform().position() - centre;
    const float factor = FallOff(glm::length(v), radius, isBomb);
    prop->BombHit(factor * engine::math::SafeNormalize(v) * force);
  }

  // Only meshes visible until now are collected, so the recorder's toggle leaves out those already
  // hidden.
  std::vector<engine::Renderer*> hidden;
  for (engine::MeshRenderer* r : node.GetComponentsInChildren<engine::MeshRenderer>(false))
    if (r->enabled()) {
      r->SetEnabled(false);
      hidden.push_back(r);
    }
  // Set after the pushes, so during that loop the flag still reads false.
  hasExploded = true;
  if (ReplayController* recorder = node.GetComponent<ReplayController>(); recorder && !hidden.empty())
    recorder->AddToggleMr(hidden, false);
  SoundManager::PlaySound(soundToPlay, Vec3(0), 1, 0, ClipCycleMode::Random);
}

// The pooled effect is detached before scaling, so its local scale equals the blast radius in
// world units. The transform serves only to find the recorder.
void Bomb::SpawnEffect(const Vec3& pos, engine::Transform& transform, float radius) {
  ParticleFXBasic* fx = ObjectPool::GetBombFX();
  if (!fx) return;
  fx->transform().SetParent(nullptr, true);
  fx->transform().SetPosition(pos);
  fx->transform().SetLocalScale(Vec3(radius));
  fx->Play();
  if (ReplayController* recorder = transform.sceneObject().GetComponent<ReplayController>())
    if (ObjectPool* pools = ObjectPool::Instance())
      recorder->AddParticles(pools->bombFxs.get(), pos, engine::Quat(1, 0, 0, 0), fx->transform().localScale(), nullptr);
}

void Bomb::OnTriggerEnter(engine::Collider& other) {
  if (hasExploded || ReplayManager::isPlayingReplay()) return;
  BaseObject* prop = other.GetComponentInParent<BaseObject>();
  LayerManager* layers = LayerManager::Instance();
  // Characters are recognised by their prop's kind, bullets by the layer of the collider's node.
  if ((prop && prop->objectType == ObjectType::Character) || (layers && other.sceneObject().layer() == layers->bulletLayer))
    Explode();
}

void Bomb::OnCollisionEnter(const engine::Collision& collision) {
  if (hasExploded || ReplayManager::isPlayingReplay() || !collision.collider) return;
  BaseObject* prop = collision.collider->GetComponentInParent<BaseObject>();
  if (prop && prop->objectType == ObjectType::Character) Explode();
}

}  // namespace trickshot
