/*
 * Flies a bullet along a planned path of points and replans it when something is struck.
 * StartMoving loads a path; each FixedUpdate then advances along the current segment, sweeps the
 * stretch ahead for colliders, delivers hits and, on a ricochet, asks ShotPath for a new path and
 * calls StartMoving again with the distance flown so far. If nothing stops it, the bullet moves on
 * and changes segment at each path point. Kill ends the flight by hiding the bullet without
 * destroying it, so a later StartMoving can use it again. Live flight is suspended during a
 * replay.
 */
#include "src/player/bullet.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/instantiate.h"
#include "engine/physics/physics_system.h"
#include "src/audio/game_haptics.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/characters/character.h"
#include "src/foundation/object_pool.h"
#include "src/game/color_styles.h"
#include "src/game/game_manager.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/objects/base_object.h"
#include "src/objects/button_object.h"
#include "src/objects/destructible_part.h"
#include "src/objects/flat_proxy.h"
#include "src/objects/collectible_controller_base.h"
#include "src/objects/proximity_trigger.h"
#include "src/objects/shield.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_controller.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

using engine::Vec3;

namespace {
// Flight is kept level by dropping the height from directions.
Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }
}  // namespace

// Gives degrees, with 0 for flight along -z: (0, 0, -1) gives -90 + 90 = 0, (-1, 0, 0) gives 90
// and (1, 0, 0) gives 180 + 90 = 270.
float Bullet::YawOf(const Vec3& d) { return std::atan2(d.z, -d.x) * 57.29578f + 90; }

void Bullet::Awake() {
  mr = GetComponentInChildren<engine::MeshRenderer>(true);
  if (mr) mr->SetEnabled(false);
  shouldMove = false;
  curve = CurveManager::GetCurve("Linear");
  // Only a starting value; StartMoving overwrites it from the bullet's setting.
  speed = 40;
  time = 0;
  path.clear();
  normals.clear();
  mask = ShotPath::SweepMask();
  if (GameManager* manager = GameManager::Existing()) camera = manager->mainCamera;
  if (!camera) camera = engine::Camera::main();
  trail = GetComponentInChildren<engine::TrailRenderer>(true);
  if (trail) trail->SetEnabled(false);
  capsuleCollider = GetComponentInChildren<engine::CapsuleCollider>(true);
  if (!rb) rb = GetComponent<engine::Rigidbody>();
}

void Bullet::Start() {
  // The callbacks capture this, so the listeners are kept for OnDestroy to remove; otherwise a
  // replay could call into a destroyed bullet.
  listeners_ = ReplayManager::AddListeners({}, {}, [this] { StartReplay(); }, [this] { FinishedReplay(); });
  replayCtrl = sceneObject().EnsureComponent<ReplayController>();
  // The player's reach in the flat world: flat proximity boxes and pick-ups notice his shots in
  // flight.
  if (engine::FindObjectOfType<ProximityTrigger>() || engine::FindObjectOfType<CollectibleControllerBase>()) {
    const int layer = LayerManager::Instance() ? LayerManager::Instance()->playerLayer : 0;
    engine::Handle<Bullet> self(this);
    FlatProxy::Follow(sceneObject(), ProximityTrigger::kPlayerTag, layer, FlatProxy::kShotWidth,
                      [self] { return self && self->IsMoving(); });
  }
}

void Bullet::OnDestroy() { ReplayManager::RemoveListeners(listeners_); }

void Bullet::StartMoving(const std::vector<Vec3>& aPath, const std::vector<Vec3>& aNormals, float distTravelled,
                         bool resetBullet, BulletType type) {
  if (ReplayManager::isPlayingReplay()) return;
  // FixedUpdate reads path[0] and path[1] straight away, so a shorter path is refused before any
  // state changes.
  if (aPath.size() < 2) {
    engine::Log::Warning("Bullet path of {} points: a path needs two", aPath.size());
    return;
  }
  bulletType = type;
  if (const BulletSetting* s = GameSettings::Player().GetBulletSetting(type)) bulletSetting = *s;
  speed = bulletSetting.speed;
  if (mr) mr->SetEnabled(true);
  // A ricochet passes on the distance already flown, so the collider it has just stored survives
  // this line.
  if (distTravelled == 0) lastRicochet_ = nullptr;  // a new shot
  if (resetBullet) {
    transform().SetLocalPosition({0, 0.5f, 0});
    if (trail) trail->Clear();
  }
  const Vec3 d = engine::math::SafeNormalize(Flat(aPath[1] - aPath[0]));
  Vec3 euler = transform().eulerAngles();
  euler.y = YawOf(d);
  distanceTravelled = distTravelled;
  const engine::Quat rotation = engine::math::Euler(euler);
  transform().SetPositionAndRotation(aPath[0], rotation);
  if (rb) {
    rb->MovePosition(aPath[0]);
    rb->MoveRotation(rotation);
  }
  time = 0;
  // pathIndex names the end point of the current segment, whose start is the point before it.
  pathIndex = 1;
  shouldMove = true;
  path = aPath;
  normals = aNormals;
  if (trail) trail->SetEnabled(true);
  if (capsuleCollider) capsuleCollider->SetEnabled(true);
}

Vec3 Bullet::MoveDirection() const { return engine::math::SafeNormalize(direction); }

void Bullet::FixedUpdate() {
  if (!shouldMove || ReplayManager::isPlayingReplay()) return;
  const float step = engine::Time::fixedDeltaTime();
  const Vec3 a = path[size_t(pathIndex - 1)];
  const Vec3 b = path[size_t(pathIndex)];
  // The floor of 1 m keeps very short segments from dividing by almost nothing; they take as long
  // as a 1 m one. At speed 40 with a 0.02 s step, a 10 m segment advances raw by 0.08 a step and
  // ends on the 13th.
  const float length = std::max(glm::length(a - b), 1.0f);
  time += step;
  const float raw = time * speed / length;
  // Clamped so the target never passes the segment's end, while raw stays unclamped to tell below
  // when the segment is done.
  const float eased = engine::math::Clamp01(curve.Evaluate(raw));
  const Vec3 target = a + (b - a) * eased;
  const Vec3 pos = transform().position();
  // Left unnormalised on purpose: its length is this step's travel, which sets the reach of the
  // sweep. MoveDirection normalises it for other callers.
  direction = Flat(target - pos);

  // Colliders the bullet already touches are not hit again ahead of it; one met on the part of the
  // segment already flown has moved onto the bullet, and is hit.
  const std::vector<engine::Collider*> touching = engine::Physics::OverlapSphere(pos, 0.001f, mask);
  // The sweep also reaches back up to one step over the part of this segment already flown, so a
  // prop that moved onto the bullet is still hit; never behind the segment's start, where the far
  // side of the prop it just bounced off lies.
  constexpr float kSurfaceGap = 0.01f;
  // At speed 40 and a 0.02 s step this is at most 0.8 m; 0.3 m into a segment it is 0.29 m, and at
  // the start it is 0.
  const float back = std::min(step * speed, std::max(0.0f, glm::length(pos - a) - kSurfaceGap));
  const Vec3 dir = engine::math::SafeNormalize(direction);
  std::vector<engine::RaycastHit> hits;
  if (dir != Vec3(0)) hits = engine::Physics::RaycastAll(pos - dir * back, dir, glm::length(direction) + back, mask);
  // Nearest first, because the loop stops at the first ricochet and must not act on anything
  // behind it.
  std::sort(hits.begin(), hits.end(), [](auto& x, auto& y) { return x.distance < y.distance; });
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider) continue;
    // Distances count from the pulled-back origin, so with back at 0.8 a hit at 0.5 lies 0.3 m
    // behind the bullet, on the flown part.
    const bool flownPart = hit.distance < back - kSurfaceGap;
    if (!flownPart && std::find(touching.begin(), touching.end(), hit.collider) != touching.end()) continue;
    // The surface just left is ignored at or behind the bullet, but can be struck again when it
    // lies more than kSurfaceGap ahead.
    if (hit.collider == lastRicochet_ && hit.distance < back + kSurfaceGap) continue;
    // Worked out before the hit is delivered, so the prop's reaction cannot alter the bounce.
    Vec3 reflected =
        engine::math::SafeNormalize(Flat(ShotPath::BounceDirection(hit.point, dir, hit.normal, hit.collider, ShotPath::PathMask())));
    distanceTravelled += glm::length(hit.point - pos);
    engine::SceneObject& hitNode = hit.rigidbody ? hit.rigidbody->sceneObject() : hit.collider->sceneObject();
    // A debris piece takes the hit itself; anything else through the prop it belongs to.
    DestructiblePart* piece = hit.rigidbody ? hit.rigidbody->sceneObject().GetComponent<DestructiblePart>() : nullptr;
    BaseObject* prop = piece ? nullptr : hitNode.GetComponentInParent<BaseObject>();
    if (piece) piece->HitByBullet(hit.point, hit.normal, direction, bulletType);
    else if (prop) prop->HitByBullet(hit.point, hit.normal, direction, bulletType);
    if (prop && prop->objectType == ObjectType::Character) {
      Character* character = prop->GetComponent<Character>();
      // HasBeenHit is read after HitByBullet, so it already reflects this hit; a boss still not
      // counted as hit ends the shot.
      if (character && character->IsBoss() && !character->HasBeenHit()) {  // it absorbed the hit
        Kill();
        return;
      }
    }
    // Looked up on the collider's own node, so striking another part of the same prop does not
    // press the pad.
    if (ButtonObject* pad = hit.collider->sceneObject().GetComponent<ButtonObject>()) pad->PressedButton();
    // The bullet passes through bodies: characters and the player's own figure.
    LayerManager* layers = LayerManager::Instance();
    if (layers && (hitNode.layer() == layers->characterLayer || hitNode.layer() == layers->characterPart ||
                   hitNode.layer() == layers->playerLayer))
      continue;
    // Ricochet: a fresh path from the hit point.
    std::vector<Vec3> newNormals;
    // The new path gets only what is left of the range: a maxDistance of 100 with 30 flown leaves
    // 70. The bounce count never drops below 2: a maxBounces of 4 at pathIndex 2 would give 1 and
    // is raised.
    std::vector<Vec3> newPath =
        ShotPath::GetPath(hit.point, reflected, ShotPath::PathMask(), newNormals,
                          std::max(0.0f, bulletSetting.maxDistance - distanceTravelled),
                          std::max(2, bulletSetting.maxBounces - pathIndex - 1));
    // A force field shows no holes.
    if (!hitNode.GetComponentInParent<Shield>(true)) AddBullethole(hit.point, hit.normal, &hit.collider->transform());
    lastRicochet_ = hit.collider;
    StartMoving(newPath, newNormals, distanceTravelled, false, bulletType);
    // The rest of this step's travel is dropped; the new path starts with the next step.
    return;
  }

  distanceTravelled += glm::length(target - pos);
  const Vec3 s = engine::math::SafeNormalize(Flat(b - a));
  Vec3 euler = transform().eulerAngles();
  euler.y = YawOf(s);
  if (rb) {
    rb->MovePosition(target);
    rb->MoveRotation(engine::math::Euler(euler));
  } else {
    transform().SetPositionAndRotation(target, engine::math::Euler(euler));
  }
  if (raw >= 1) {
    // Reached when the segment was flown to its end without a ricochet. A hole is made only for
    // points that have a normal.
    if (pathIndex < int(normals.size())) {
      GameManager* manager = GameManager::Existing();
      engine::Transform* parent = manager && manager->gameController ? &manager->gameController->transform() : nullptr;
      AddBullethole(path[size_t(pathIndex)], normals[size_t(pathIndex)], parent);
    }
    // A path of three points flies on when this becomes 2 and ends when it becomes 3. Time
    // restarts at 0, so any overshoot is not carried into the next segment.
    ++pathIndex;
    if (pathIndex >= int(path.size())) Kill();
    time = 0;
  }
  // The shouldMove test keeps a bullet killed just above from being killed again, which would
  // raise OnBulletKilled twice.
  if (shouldMove && camera) {
    const Vec3 v = camera->WorldToViewportPoint(target);
    // The visible screen spans 0 to 1, so the bullet may fly half a screen beyond any edge before
    // it is ended.
    if (v.x < -0.5f || v.y < -0.5f || v.x > 1.5f || v.y > 1.5f) Kill();
  }
}

void Bullet::Kill() {
  shouldMove = false;
  if (trail) trail->SetEnabled(false);
  if (mr) mr->SetEnabled(false);
  if (capsuleCollider) capsuleCollider->SetEnabled(false);
  // Raised after the flag and visuals are off, so listeners find the bullet already stopped.
  OnBulletKilled(this);
  if (replayCtrl && mr) replayCtrl->AddToggleMr(mr.get(), false);
}

// Leaves the hole, the debris burst and the sound of an impact. The three do not depend on each
// other: without a decal prefab or a pooled effect, the sound still plays.
void Bullet::AddBullethole(const Vec3& point, const Vec3& norm, engine::Transform* parent) {
  LevelAssets* assets = LevelAssets::Instance();
  const float multiplier = GameSettings::InGame().decalMultiplier;
  if (assets && assets->bulletHole && assets->bulletHole->root()) {
    engine::SceneObject* decal =
        engine::Instantiate(*assets->bulletHole->root(), point, engine::math::LookRotation(norm), parent);
    if (decal) {
      // Lifted 0.05 off the surface, so the decal does not flicker against it.
      decal->transform().SetPosition(point + norm * 0.05f);
      decal->transform().SetForward(-norm);
      const Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
      // Divides out the parent's scale so holes look the same size on differently scaled props:
      // multiplier 1 under a scale of 2 gives 0.5. A zero scale falls back to the plain
      // multiplier.
      auto inv = [&](float s) { return s != 0 ? multiplier / s : multiplier; };
      decal->transform().SetLocalScale({inv(ps.x), inv(ps.y), inv(ps.z)});
      // Recorded last, once position, facing and scale are final, and relative to the parent.
      if (replayCtrl)
        replayCtrl->AddDecal(assets->bulletHole, decal->transform().localPosition(), decal->transform().localRotation(),
                             decal->transform().localScale(), parent ? &parent->sceneObject() : nullptr);
    }
  }
  GameManager* manager = GameManager::Existing();
  engine::Transform* levelParent = manager && manager->gameController ? &manager->gameController->transform() : nullptr;
  if (ParticleFXBasic* fx = ObjectPool::GetBulletDebrisFX()) {
    fx->transform().SetParent(levelParent, true);
    fx->transform().SetPosition(point + norm * 0.05f);
    fx->transform().SetForward(norm);
    fx->Play();
    if (replayCtrl)
      if (ObjectPool* pool = ObjectPool::Instance())
        replayCtrl->AddParticles(pool->bulletDebrisFxs.get(), fx->transform().localPosition(), fx->transform().rotation(),
                                 fx->transform().localScale(), levelParent ? &levelParent->sceneObject() : nullptr);
  }
  SoundManager::PlaySound(SoundNames::Ricochet);
  if (LevelAssets::HasExtraHaptics()) GameHaptics::Haptic(engine::HapticKind(int(bulletSetting.riccochetHaptic)));
}

void Bullet::SetTrailGradient(const engine::Gradient& gradient) {
  if (trail) trail->colorGradient = gradient;
}

void Bullet::StartReplay() {
  if (trail) {
    trail->SetEnabled(true);
    trail->Clear();
  }
  // The trail is cleared again after each of the next two physics steps, so points laid while the
  // replay puts the bullet in place leave no streak.
  StartRoutine(DelayClearTrail());
}

engine::Routine Bullet::DelayClearTrail() {
  co_await engine::NextPhysicsStep{};
  if (trail) trail->Clear();
  co_await engine::NextPhysicsStep{};
  if (trail) trail->Clear();
}

void Bullet::FinishedReplay() {
  // Hides the bullet again, whatever state the replay left its renderer in.
  if (mr) mr->SetEnabled(false);
}

}  // namespace trickshot
