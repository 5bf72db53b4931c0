// Bullet: one projectile of the pistol or the shotgun. It is carried along a precomputed path of
// straight segments at a constant speed and sweeps a ray over each physics step's distance to find
// what it touches: characters are passed through (and hit), any other surface makes it ricochet.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"
#include "src/game/game_settings.h"
#include "src/player/bullet_type.h"
#include "src/replay/replay_manager.h"

#include <vector>

namespace trickshot {

class ReplayController;

class Bullet : public engine::Behaviour {
  TRICKSHOT_TYPE(Bullet)
 public:
  using BulletType = trickshot::BulletType;

  engine::Handle<engine::Rigidbody> rb;
  std::vector<engine::Vec3> path;
  std::vector<engine::Vec3> normals;
  engine::AnimationCurve curve;
  float speed = 40;
  float time = 0;
  int pathIndex = 1;
  bool shouldMove = false;
  uint32_t mask = 0;
  float distanceTravelled = 0;
  engine::Vec3 direction{0};
  engine::Handle<engine::Camera> camera;
  engine::Handle<engine::TrailRenderer> trail;
  engine::Handle<engine::Renderer> mr;
  BulletType bulletType = BulletType::Bullet;
  engine::Handle<ReplayController> replayCtrl;
  engine::Handle<engine::Collider> capsuleCollider;
  engine::Event<Bullet*> OnBulletKilled;
  BulletSetting bulletSetting;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void FixedUpdate() override;

  // Begins (or, after a ricochet, continues) flight along a path of at least two points.
  void StartMoving(const std::vector<engine::Vec3>& aPath, const std::vector<engine::Vec3>& aNormals,
                   float distTravelled, bool resetBullet, BulletType type);
  // Stops flying and hides.
  void Kill();
  bool IsMoving() const { return shouldMove; }
  engine::Vec3 MoveDirection() const;
  // A bullet hole decal, a debris effect and the ricochet sound at `point`.
  void AddBullethole(const engine::Vec3& point, const engine::Vec3& norm, engine::Transform* parent);
  void SetTrailGradient(const engine::Gradient& gradient);
  // The yaw that faces a horizontal direction, in the projectile convention.
  static float YawOf(const engine::Vec3& flatDirection);

 private:
  void StartReplay();
  void FinishedReplay();
  engine::Routine DelayClearTrail();
  ReplayListeners listeners_;
  // The collider of the last ricochet. The sweep reaches back one step behind the bullet, and a
  // thin hull it has just left lies there; its back face is not met again.
  engine::Collider* lastRicochet_ = nullptr;
};

}  // namespace trickshot
