// PlayerController: the player's figure in a level. It turns the primary pointer into an aim
// direction, draws the aim line and outlines the enemy it touches, and on release fires the weapon
// the level controller says is current. It plays the draw and fire animations and sounds, keeps the
// delay between shots, swaps the weapon model when the next shot uses another weapon, and falls as
// a ragdoll when its own ricochet hits it (when the settings allow that).
//
// It sits on the root of the "Characters/Player" template copy under the level's Player prop and
// finds its scene references there by node name (see ResolveSceneReferences).
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/data/prefab.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"
#include "src/game/game_settings.h"
#include "src/objects/custom_behaviour.h"
#include "src/player/bullet_type.h"
#include "src/replay/replay_manager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trickshot {

class AudioSourceCtrl;
class Bullet;
class Character;
class GameController;
class Grenade;
class Katana;
class KatanaColliders;
class ReplayController;
class RocketLauncher;

class PlayerController : public CustomBehaviour {
  TRICKSHOT_TYPE(PlayerController)
 public:
  // One weapon's model in the hand and the point its projectiles leave from.
  struct WeaponVisual {
    std::string name;  // the weapon's type name
    BulletType bulletType = BulletType::Bullet;
    engine::Handle<engine::SceneObject> weapon;
    engine::Handle<engine::SceneObject> projectileSpawn;  // may be empty: startPoint is used
  };

  // --- scene references (found by node name on the template copy) ---
  engine::Handle<engine::SceneObject> startPoint;  // fixes the aim plane's height
  engine::Handle<engine::LineRenderer> shootLine;  // the straight aim line
  engine::Handle<engine::LineRenderer> throwLine;  // the grenade arc
  engine::Handle<engine::SceneObject> swingArea;   // the katana reach marker
  std::shared_ptr<engine::Prefab> bullet;          // copied once per bullet fired
  std::shared_ptr<engine::Prefab> grenade;         // copied once per grenade thrown
  engine::Handle<engine::SceneObject> grenadeAimPoint;
  engine::Handle<Katana> katana;                    // the swing's timing and trail
  std::shared_ptr<engine::Prefab> rocketLauncher;  // copied once per rocket fired
  engine::Handle<KatanaColliders> katanaColliders;  // the blade's hit detector
  std::vector<WeaponVisual> weaponVisuals;  // one per weapon type, in type order
  engine::Handle<engine::SceneObject> ragDoll;
  engine::Handle<engine::Animator> ragdollAnim;
  engine::Handle<engine::SceneObject> character;
  engine::Handle<engine::SceneObject> gun;
  engine::Handle<engine::Renderer> rpgRocketRenderer;

  // --- run-time state ---
  // The projectiles of the last fired shot.
  std::vector<engine::Handle<Bullet>> bullets;
  std::vector<engine::Handle<Grenade>> grenades;
  std::vector<engine::Handle<RocketLauncher>> rocketLaunchers;
  engine::Plane plane;                          // the aim plane: horizontal, through startPoint
  std::vector<engine::Vec3> normals;
  bool canShoot = false;
  uint32_t gunIgnoreLayers = 0;  // the layers bullet paths bounce on
  bool hasPressedDown = false;
  bool pressedInSafeArea = false;
  bool pressedThisFrame = false;
  engine::Handle<GameController> gameController;
  engine::Vec3 pressPosition{0};
  engine::Handle<engine::Rigidbody> rb;
  std::vector<engine::Handle<engine::Rigidbody>> rigidbodies;
  BulletSetting bulletSetting;
  float delayBetweenShots = 0;
  float lastShotTime = -3.4028235e38f;  // the lowest float: the first press is never blocked
  std::vector<engine::Vec3> aimBuffer;       // unit aim directions, oldest first
  std::vector<engine::Vec3> positionBuffer;  // projectile spawn positions beside them
  std::vector<float> distanceBuffer;         // drag lengths beside them
  int attackIdx = 0;
  engine::Handle<ReplayController> rc;

  // The part of the screen where a press may aim, in pixels. The screens' canvas controller
  // replaces this with its safe-area rectangle; until then it is the device's safe area.
  static inline std::function<engine::PixelRect()> safeAreaRect = [] { return engine::Device::safeArea(); };

  bool CanShoot() const { return canShoot; }
  void SetCanShoot(bool value) { canShoot = value; }

  // Shooting is allowed 0.6 s after a level starts.
  void StartShootDelay();
  // The aim line's and the bullets' trail colours from the level's theme.
  void SetTheme();
  // Whether anything of the last fired shot is still in flight: a bullet moving, a grenade or a
  // rocket not exploded yet, or the katana swinging.
  bool IsBulletMoving() const;
  // Whether the katana swings now (a swinging player is not killed by enemies that touch him).
  bool IsKatanaSwinging() const;
  void HideLaser();
  void ShowLaser();
  BulletType GetCurrentBulletType() const { return bulletSetting.bulletType; }

  // A projectile hit the player: only the player's own ricochet with shouldBulletKillPlayer on
  // has an effect: the body falls and the level is lost.
  void HitByBullet(const engine::Vec3& point, const engine::Vec3& normal, const engine::Vec3& bulletDirection,
                   BulletType bulletType);
  void SpawnBlood(const engine::Vec3& point, const engine::Vec3& normal, bool isBoss);

  // The shot paths (see ShotPath).
  static std::vector<engine::Vec3> GetPath(const engine::Vec3& start, const engine::Vec3& aimDirection,
                                           uint32_t ignoreLayer, std::vector<engine::Vec3>& normals,
                                           float maxDistance, int maxBounces);
  engine::Vec3 GetThrowDirection(const engine::Vec3& direction, float force) const;
  std::vector<engine::Vec3> GetThrowPath(const engine::Vec3& pos, const engine::Vec3& direction, float force) const;

  // --- the named delayed calls ---
  void CanShootInvoke() { canShoot = true; }
  void Reload();
  void WeaponDrawAnimation();
  void EquipWeaponVisual();

  // Editor validation: finds the scene references and keeps one weapon visual per weapon type.
  void OnValueChanged() override;
  // Finds the scene references under this object by their node names.
  void ResolveSceneReferences();

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& m) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  void HandlePress();
  // The origin the drag is measured from (and the "Aim" sound for the new controls).
  void TakePressPosition();
  void HandleHold();
  void HandleRelease();
  // Where the camera ray through the pointer meets the aim plane; false when it misses.
  bool PointerOnAimPlane(engine::Vec3& hit) const;
  // Whether the camera ray through the pointer touches the player (the release cancels then).
  bool PointerOverPlayer() const;
  void AddInputToBuffer(const engine::Vec3& offset);
  // The aim line along the flight the shot's bullet will take, and the outline of every character
  // that flight hits.
  void CharacterOutline(const engine::Vec3& from, const engine::Vec3& direction);
  // The direction of the shot's middle bullet (the aim line follows it).
  engine::Vec3 MiddleBulletDirection(const engine::Vec3& direction) const;
  void OutlineNone();
  void FireWeapon();
  void SpawnBullets(const engine::Vec3& pos, const engine::Vec3& direction);
  void SpawnBullet(const engine::Vec3& pos, const engine::Vec3& direction, BulletType type);
  void SpawnGrenade(const engine::Vec3& pos, const engine::Vec3& direction, float force, BulletType type);
  void SpawnRocketLauncher(const engine::Vec3& pos, const engine::Vec3& direction, BulletType type,
                           AudioSourceCtrl* source);
  void SwingKatana();
  // "<level>: " for messages about the level's data.
  std::string LevelPrefix() const;
  void SpawnMuzzleEffect(const std::shared_ptr<engine::Prefab>& effect, const engine::Vec3& pos,
                         const engine::Vec3& direction);
  void AfterFire();
  void WeaponFireAnimation();
  void CrossFade(std::string_view state);
  engine::Vec3 ProjectileSpawnPosition() const;
  BulletType CurrentBulletType() const;
  GameController* Controller() const;
  bool UseNewAimControls() const;
  engine::Camera* MainCamera() const;
  engine::Gradient bulletTrailGradient_;
  bool hasBulletTrailGradient_ = false;
  ReplayListeners replayListeners_;
};

}  // namespace trickshot
