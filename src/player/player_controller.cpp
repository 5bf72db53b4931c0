/*
 * Turns pointer input into aimed shots and looks after the player's weapons, visuals and death.
 * Update feeds press, hold and release; holding turns the figure and fills three parallel buffers
 * with spawn position, direction and drag length, and releasing fires the oldest sample.
 * FireWeapon spawns the projectiles or starts the swing, then AfterFire asks the game controller
 * for the next weapon and schedules its draw or reload. The handles of the last shot stay in lists
 * that IsBulletMoving polls. HitByBullet ends the game by turning the figure into a ragdoll.
 */
#include "src/player/player_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/data/instantiate.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "src/audio/game_haptics.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/characters/blood.h"
#include "src/characters/character.h"
#include "src/foundation/object_pool.h"
#include "src/game/color_styles.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/player/bullet.h"
#include "src/player/grenade.h"
#include "src/player/katana.h"
#include "src/player/katana_colliders.h"
#include "src/player/rocket_launcher.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trickshot {

using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr float kCrossFadeSeconds = 0.1f;
constexpr float kShootDelayAfterStart = 0.6f;
// Removes the height so that aiming and yaw work in the horizontal plane only.
Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }

// The first object of that name below `root` (root included), inactive ones too.
engine::SceneObject* FindNamed(engine::SceneObject& root, std::string_view name) {
  engine::SceneObject* found = nullptr;
  root.VisitSubtree(true, [&](const engine::SceneObject& o) {
    // The visitor hands out const objects, but the search starts from a mutable root, so the cast
    // gives back access the caller already had.
    if (o.name() == name) found = const_cast<engine::SceneObject*>(&o);
    return found == nullptr;
  });
  return found;
}

// Returns a copy, so a caller can keep it across weapon changes. A missing entry yields the
// default values of BulletSetting under the requested type, and the game goes on with a warning.
BulletSetting SettingOf(BulletType type) {
  if (const BulletSetting* s = GameSettings::Player().GetBulletSetting(type)) return *s;
  engine::Log::Warning("PlayerController: no bullet setting for {}", BulletTypeName(type));
  BulletSetting fallback;
  fallback.bulletType = type;
  fallback.name = std::string(BulletTypeName(type));
  return fallback;
}

// The node names of the weapon models and their projectile spawn points in the player template.
std::string_view WeaponNodeName(BulletType type) {
  switch (type) {
    case BulletType::Bullet: return "Pistol";
    case BulletType::Shell: return "Shotgun";
    case BulletType::Grenade: return "GrenadeHand";
    case BulletType::RocketLauncher: return "RocketLauncher";
    case BulletType::Katana: return "Katana";
  }
  return "Pistol";
}

}  // namespace

// --- settings, validation and references ---

void PlayerController::Reflect(engine::FieldVisitor& v) {
  v.Field("canShoot", canShoot);
  v.Field("attackIdx", attackIdx);
}

// Invoke finds its targets by these strings, so a name changed here has to change in the matching
// Invoke calls too.
void PlayerController::DeclareMethods(engine::MethodTable& m) {
  m.Add("CanShootInvoke", [this] { CanShootInvoke(); });
  m.Add("Reload", [this] { Reload(); });
  m.Add("WeaponDrawAnimation", [this] { WeaponDrawAnimation(); });
  m.Add("EquipWeaponVisual", [this] { EquipWeaponVisual(); });
}

// Fills only the references that are still empty. It can therefore run on each enable and after a
// value change without replacing what was assigned by hand.
void PlayerController::ResolveSceneReferences() {
  engine::SceneObject& root = sceneObject();
  auto node = [&](std::string_view name) { return FindNamed(root, name); };
  if (!startPoint) startPoint = node("StartPoint");
  if (!shootLine)
    if (engine::SceneObject* o = node("ShootLine")) shootLine = o->GetComponent<engine::LineRenderer>();
  if (!throwLine)
    if (engine::SceneObject* o = node("ThrowLine")) throwLine = o->GetComponent<engine::LineRenderer>();
  if (!swingArea) swingArea = node("SwingArea");
  if (!grenadeAimPoint) grenadeAimPoint = node("GrenadeAimPoint");
  if (!katanaColliders)
    if (engine::SceneObject* o = node("KatanaColliders")) katanaColliders = o->EnsureComponent<KatanaColliders>();
  // The swing's clock lives on the figure's root, which stays active whichever weapon is shown.
  if (!katana) katana = root.EnsureComponent<Katana>();
  // The blade takes its cut direction from the katana model; without this link KatanaColliders
  // falls back to its own up axis.
  if (KatanaColliders* blade = katanaColliders.get(); blade && !blade->katanaTransform)
    blade->katanaTransform = node(WeaponNodeName(BulletType::Katana));
  if (!ragDoll) ragDoll = node("RagDoll");
  if (!character) character = node("Character");
  if (!gun) gun = node("Gun");
  if (!rpgRocketRenderer)
    if (engine::SceneObject* o = node("RocketLoaded")) rpgRocketRenderer = o->GetComponent<engine::Renderer>();
  if (!bullet)
    if (engine::AssetStore* store = engine::AssetStore::CurrentOrNull())
      bullet = store->Load<engine::Prefab>("Templates/Bullet");
  // The grenade and the rocket come from the level catalogue's data.
  if (LevelAssets* assets = LevelAssets::Instance()) {
    if (!grenade) grenade = assets->grenade;
    if (!rocketLauncher) rocketLauncher = assets->rocketLauncher;
  }
  for (int i = 0; i < 5; ++i) {
    const BulletType type = BulletType(i);
    auto it = std::find_if(weaponVisuals.begin(), weaponVisuals.end(), [&](auto& w) { return w.bulletType == type; });
    if (it == weaponVisuals.end()) continue;
    if (!it->weapon) it->weapon = node(WeaponNodeName(type));
    // The spawn node is the weapon's node name plus a suffix, for example "PistolSpawn" or
    // "GrenadeHandSpawn".
    if (!it->projectileSpawn) it->projectileSpawn = node(std::string(WeaponNodeName(type)) + "Spawn");
  }
}

void PlayerController::OnValueChanged() {
  CustomBehaviour::OnValueChanged();
  // Exactly one visual per weapon type (the first of a type is kept), named and in type order.
  std::vector<WeaponVisual> kept;
  for (int i = 0; i < 5; ++i) {
    const BulletType type = BulletType(i);
    auto it = std::find_if(weaponVisuals.begin(), weaponVisuals.end(), [&](auto& w) { return w.bulletType == type; });
    // A type with no entry gets an empty visual, whose model and spawn node ResolveSceneReferences
    // then looks up by name.
    WeaponVisual visual = it != weaponVisuals.end() ? *it : WeaponVisual{};
    visual.bulletType = type;
    visual.name = std::string(BulletTypeName(type));
    kept.push_back(visual);
  }
  weaponVisuals = std::move(kept);
  ResolveSceneReferences();
}

// --- lifecycle ---

void PlayerController::OnEnable() {
  // Both branches end in ResolveSceneReferences, since OnValueChanged calls it after rebuilding
  // the list of five.
  if (weaponVisuals.size() != 5) OnValueChanged();
  else ResolveSceneReferences();
  pressedInSafeArea = false;
  hasPressedDown = false;
  // Shooting stays locked after enabling until CanShootInvoke runs, which StartShootDelay
  // schedules.
  canShoot = false;
  normals.clear();
  if (shootLine) shootLine->SetPositionCount(0);
  // The player's own body is not bounced on: a bullet that comes back passes through him.
  gunIgnoreLayers = ShotPath::PathMask();
  rb = GetComponentInChildren<engine::Rigidbody>(true);
  // The figure is held by its animation, not by physics, until HitByBullet releases this body.
  if (rb) rb->SetKinematic(true);
  rigidbodies.clear();
  // Inactive parts are included because the ragdoll may be hidden now and still has to take the
  // hit later. The list also contains rb itself, which HitByBullet skips.
  for (engine::Rigidbody* body : sceneObject().GetComponentsInChildren<engine::Rigidbody>(true)) rigidbodies.push_back(body);
  // The prop of the player keeps no recorder of its own; the figure records its model swaps here.
  rc = sceneObject().EnsureComponent<ReplayController>();
  replayListeners_ = ReplayManager::AddListeners({}, {}, [this] {
    if (engine::Animator* anim = ragdollAnim.get()) anim->SetEnabled(false);  // the replay drives the bones
  }, {});
}

void PlayerController::OnDisable() {
  ReplayManager::RemoveListeners(replayListeners_);
  // Resetting the record keeps a second disable from removing the same listeners again.
  replayListeners_ = {};
}

void PlayerController::Start() {
  // The aim plane is horizontal and at the height of the start point, so the pointer is projected
  // to where projectiles leave and not to the ground.
  plane = engine::Plane::Through({0, 1, 0}, startPoint ? startPoint->transform().position() : transform().position());
  gameController = Controller();
  SetTheme();
  if (ragDoll) ragDoll->SetActive(true);
  if (character) character->SetActive(false);
  if (gun) gun->SetActive(false);
  // Has to come before WeaponDrawAnimation, because CrossFade does nothing without an animator.
  if (ragDoll) ragdollAnim = ragDoll->GetComponent<engine::Animator>();
  // WeaponDrawAnimation below picks its state from this setting, so it must hold the level's first
  // weapon by then.
  bulletSetting = SettingOf(CurrentBulletType());
  delayBetweenShots = bulletSetting.delayBetweenShots;
  HideLaser();
  WeaponDrawAnimation();
  // Shows the right model at once. The call that WeaponDrawAnimation schedules 0.1 s later then
  // finds nothing left to change.
  EquipWeaponVisual();
}

void PlayerController::SetTheme() {
  GameController* controller = Controller();
  if (!controller) return;
  const ColorStyleData* style = controller->GetCurrentColorStyleData();
  if (!style) return;
  if (shootLine) shootLine->colorGradient = style->gunLineColorGradient;
  // Each bullet copy takes the trail colours when it is fired (the shared template stays as loaded).
  bulletTrailGradient_ = style->bulletTrailColorGradient;
  hasBulletTrailGradient_ = true;
}

void PlayerController::StartShootDelay() { Invoke("CanShootInvoke", kShootDelayAfterStart); }

// --- input ---

void PlayerController::Update() {
  const engine::Vec2 pointer = engine::Input::mousePosition();
  const engine::PixelRect playArea = safeAreaRect ? safeAreaRect() : engine::Device::safeArea();
  // Our UI system answers one pointer test for the mouse and the first touch alike.
  if (engine::IsPointerOverUI() || !playArea.Contains(pointer)) {
    // Disarms the shot when the pointer leaves the play area or crosses the UI. A release fires
    // again only after a new sample in AddInputToBuffer has set the flag.
    hasPressedDown = false;
    if (shootLine) shootLine->SetPositionCount(0);
    OutlineNone();
    return;
  }
  if (!canShoot || PlayerData::LevelState() != PlayerData::LevelStateEnum::Playing) return;
  pressedThisFrame = false;
  // The order matters: a press sets the drag origin that the hold step of the same frame measures
  // from, and the release fires what the hold step buffered.
  if (engine::Input::GetMouseButtonDown(0)) HandlePress();
  if (engine::Input::GetMouseButton(0)) HandleHold();
  if (engine::Input::GetMouseButtonUp(0)) HandleRelease();
}

void PlayerController::HandlePress() {
  if (!(engine::Time::time() - lastShotTime > delayBetweenShots)) return;  // still in the shot delay
  TakePressPosition();
  ShowLaser();
  pressedInSafeArea = true;
}

void PlayerController::TakePressPosition() {
  if (UseNewAimControls()) {
    // Written by PointerOnAimPlane on success only, so it must not be read after a false result.
    Vec3 hit;
    if (!PointerOnAimPlane(hit)) return;  // the press stays armed, with the last drag origin
    // A virtual stick centre behind the finger: the first sample aims along the current facing.
    pressPosition = hit - Flat(transform().forward()) * GameSettings::Player().joystickCenterDistance;
    SoundManager::PlaySound(SoundNames::Aim);
  } else {
    // The older scheme measures from the figure itself, so the shot points from the player towards
    // the pointer.
    pressPosition = transform().position();
  }
  pressedThisFrame = true;
}

void PlayerController::HandleHold() {
  if (!pressedInSafeArea) return;
  Vec3 hit;
  const Vec3 offset = PointerOnAimPlane(hit) ? hit - pressPosition : -pressPosition;
  // In the new scheme a drag within the dead zone adds no sample, so the last aim stands and small
  // jitters around the stick centre do not spin the figure.
  if (!UseNewAimControls() || glm::length(offset) > GameSettings::Player().aimDeadzone) AddInputToBuffer(offset);
  // The front of the buffers is what a release fires, so this sets how far back the aim is taken
  // from. With 3, after five samples the buffer holds 3, 4 and 5 and sample 3 is fired, which
  // ignores the slip of a lifting finger. With 0 each sample is dropped at once and FireWeapon has
  // nothing to use.
  const size_t keep = size_t(std::max(0.0f, GameSettings::InGame().onReleaseAimFrameDelay));
  if (aimBuffer.size() > keep) {
    // The three buffers must lose the same entry, because their fronts are read together as one
    // sample. One removal per call is enough, as a call adds at most one.
    aimBuffer.erase(aimBuffer.begin());
    positionBuffer.erase(positionBuffer.begin());
    distanceBuffer.erase(distanceBuffer.begin());
  }
  const BulletType type = bulletSetting.bulletType;
  if (type == BulletType::Grenade && !aimBuffer.empty() && throwLine) {
    // Drawn from the front sample, the same one FireWeapon would throw, so the arc matches the
    // throw and not the latest finger position.
    const std::vector<Vec3> arc = GetThrowPath(positionBuffer.front(), aimBuffer.front(), distanceBuffer.front());
    throwLine->SetPositions(arc);
    if (grenadeAimPoint && !arc.empty()) grenadeAimPoint->transform().SetPosition(arc.back());
  }
  if (LevelAssets::UseAimCanceling()) {
    // Hiding the aids over the player shows that letting go there cancels the shot.
    if (PointerOverPlayer()) HideLaser();
    else ShowLaser();
  }
}

void PlayerController::HandleRelease() {
  if (!pressedInSafeArea) return;
  // The lists describe one shot only. Clearing them forgets the handles of the previous shot
  // before FireWeapon adds the new ones, so IsBulletMoving reports on the new shot alone.
  bullets.clear();
  grenades.clear();
  rocketLaunchers.clear();
  if (hasPressedDown) {
    // Releasing over the player cancels the shot.
    if (!LevelAssets::UseAimCanceling() || !PointerOverPlayer()) FireWeapon();
  }
  OutlineNone();
  hasPressedDown = false;
  if (shootLine) shootLine->SetPositionCount(0);
  pressedInSafeArea = false;
  HideLaser();
  // Cleared after firing, since FireWeapon reads the fronts. Leftover samples would otherwise be
  // the first ones fired by the next press.
  aimBuffer.clear();
  positionBuffer.clear();
  distanceBuffer.clear();
}

void PlayerController::AddInputToBuffer(const Vec3& offset) {
  const Vec3 flat = Flat(offset);
  const float distance = glm::length(flat);
  // A drag of no length has no direction; such a sample would fire a shot that goes nowhere.
  if (distance <= 0) return;
  const Vec3 direction = flat / distance;
  Vec3 euler = transform().eulerAngles();
  // Converts the direction to a yaw in degrees: (0, 0, 1) gives -90 + 90 = 0, and (1, 0, 0) gives
  // 0 + 90 = 90. Pitch and roll keep their current values.
  euler.y = std::atan2(-direction.z, direction.x) * 57.29578f + 90;
  transform().SetRotation(math::Euler(euler));
  // Read after the turn, because the spawn node moves with the figure; the old position would put
  // the shot beside the muzzle.
  const Vec3 spawn = ProjectileSpawnPosition();
  positionBuffer.push_back(spawn);
  aimBuffer.push_back(direction);
  // The drag length matters for the grenade, where it becomes the force of the throw.
  distanceBuffer.push_back(distance);
  const BulletType type = bulletSetting.bulletType;
  if (type != BulletType::Grenade && type != BulletType::Katana) CharacterOutline(spawn, direction);
  hasPressedDown = true;
}

void PlayerController::CharacterOutline(const Vec3& from, const Vec3& direction) {
  // The line is the flight of the shot's middle bullet, ricochets included, so the player sees the
  // bank shot before taking it; the characters lit are exactly those that flight passes through.
  const PredictedFlight flight = ShotPath::PredictFlight(from, MiddleBulletDirection(direction), bulletSetting);
  // A flight of fewer than two points has no segment to draw, so the previous line stays.
  if (shootLine && flight.points.size() >= 2) shootLine->SetPositions(flight.points);
  if (GameController* controller = Controller()) controller->OutlineCharacters(flight.characters);
}

Vec3 PlayerController::MiddleBulletDirection(const Vec3& direction) const {
  // The spread of SpawnBullets at f = 0.5; a single bullet leaves at -angleSpread.
  const float angle = bulletSetting.bulletsPrShot >= 2 ? 0.0f : -bulletSetting.angleSpread;
  return glm::angleAxis(glm::radians(angle), Vec3(0, 1, 0)) * direction;
}

void PlayerController::OutlineNone() {
  // An empty list means that no character is to be lit.
  if (GameController* controller = Controller()) controller->OutlineCharacters({});
}

bool PlayerController::PointerOnAimPlane(Vec3& hit) const {
  engine::Camera* camera = MainCamera();
  if (!camera) return false;
  const engine::Vec2 pointer = engine::Input::mousePosition();
  const engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0});
  float enter = 0;
  // Leaves the output untouched when the ray does not meet the plane, as it does when there is no
  // camera.
  if (!plane.Raycast(ray, enter)) return false;
  hit = ray.GetPoint(enter);
  return true;
}

bool PlayerController::PointerOverPlayer() const {
  engine::Camera* camera = MainCamera();
  if (!camera) return false;
  const engine::Vec2 pointer = engine::Input::mousePosition();
  const engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0});
  // The whole view's depth: a ray cut at the character layer's bit value (8 units) would end
  // long before it reaches the level, and releasing over the player would never cancel.
  auto hit = engine::Physics::Raycast(ray.origin, ray.direction, camera->farClipPlane);
  // No layer filter is passed, so an object that the ray reports in place of the player makes this
  // false. Any collider below the controller counts as the player.
  return hit && hit->collider && hit->collider->sceneObject().GetComponentInParent<PlayerController>();
}

// --- aim aids ---

void PlayerController::ShowLaser() {
  const BulletType type = bulletSetting.bulletType;
  if (shootLine) shootLine->SetEnabled(type != BulletType::Grenade && type != BulletType::Katana);
  if (throwLine) throwLine->SetEnabled(type == BulletType::Grenade);
  if (swingArea) swingArea->SetActive(type == BulletType::Katana);
  if (grenadeAimPoint) grenadeAimPoint->SetActive(type == BulletType::Grenade);
}

void PlayerController::HideLaser() {
  if (shootLine) shootLine->SetEnabled(false);
  if (throwLine) {
    throwLine->SetEnabled(false);
    // The arc's points are dropped too, so the old throw does not flash up when the line is
    // enabled for the next grenade.
    throwLine->SetPositionCount(0);
  }
  if (swingArea) swingArea->SetActive(false);
  if (grenadeAimPoint) grenadeAimPoint->SetActive(false);
}

// --- firing ---

void PlayerController::FireWeapon() {
  if (aimBuffer.empty()) {
    engine::Log::Warning("PlayerController: no aim sample to fire (onReleaseAimFrameDelay must be at least 1)");
    return;
  }
  // The oldest buffered sample, not the newest; HandleHold explains the delay through its buffer
  // length.
  const Vec3 p = positionBuffer.front();
  const Vec3 d = aimBuffer.front();
  const float f = distanceBuffer.front();
  LevelAssets* assets = LevelAssets::Instance();
  const BulletType type = bulletSetting.bulletType;
  switch (type) {
    case BulletType::Bullet:
      SoundManager::PlaySound(SoundNames::PistolShot);
      if (assets) SpawnMuzzleEffect(assets->gunFx, p, d);
      SpawnBullets(p, d);
      break;
    case BulletType::Shell:
      SoundManager::PlaySound(SoundNames::ShotgunShot);
      if (assets) SpawnMuzzleEffect(assets->shotgunFX, p, d);
      if (GameManager* manager = GameManager::Existing()) manager->CameraShake(0.1f, 0.1f);
      SpawnBullets(p, d);
      break;
    case BulletType::Grenade:
      SoundManager::PlaySound(SoundNames::GrenadeThrow);
      if (assets) SpawnMuzzleEffect(assets->shotgunFX, p, d);
      SpawnGrenade(p, d, f, BulletType::Grenade);
      break;
    case BulletType::RocketLauncher: {
      AudioSourceCtrl* launch = SoundManager::PlaySound(SoundNames::RpgLaunch);
      if (assets) SpawnMuzzleEffect(assets->shotgunFX, p, d);
      if (engine::Renderer* loaded = rpgRocketRenderer.get()) {
        // The swap is given to the replay recorder as well as made on screen, so a replay can show
        // the empty launcher. Reload records the opposite.
        if (rc) rc->AddToggleMr(loaded, false);
        loaded->SetEnabled(false);
      }
      // The launch sound's source goes along with the rocket, which receives it in StartMoving.
      SpawnRocketLauncher(p, d, BulletType::RocketLauncher, launch);
      break;
    }
    case BulletType::Katana:
      SoundManager::PlaySound(SoundNames::KatanaSlash);
      SwingKatana();
      break;
  }
  // Also runs when a spawn function gave up for lack of a template, so the shot delay and the
  // weapon change still follow.
  AfterFire();
}

void PlayerController::SpawnMuzzleEffect(const std::shared_ptr<engine::Prefab>& effect, const Vec3& pos,
                                         const Vec3& direction) {
  if (!effect || !effect->root()) return;
  GameController* controller = Controller();
  // The direction must not be zero, or the rotation has nothing to face; AddInputToBuffer lets
  // only unit directions through. Without a game controller the effect has no parent.
  engine::Instantiate(*effect->root(), pos, math::LookRotation(direction, {0, 1, 0}),
                      controller ? &controller->transform() : nullptr);
}

void PlayerController::SpawnBullets(const Vec3& pos, const Vec3& direction) {
  const int n = bulletSetting.bulletsPrShot;
  const float spread = bulletSetting.angleSpread;
  for (int i = 0; i < n; ++i) {
    // Spreads the bullets evenly from -angleSpread to +angleSpread. Five bullets with a spread of
    // 10 leave at -10, -5, 0, 5 and 10 degrees. The test for two or more avoids dividing by zero
    // for a single bullet.
    const float f = n >= 2 ? float(i) / float(n - 1) : 0.0f;
    const float angle = spread * 2 * f - spread;
    const Vec3 turned = glm::angleAxis(glm::radians(angle), Vec3(0, 1, 0)) * direction;
    SpawnBullet(pos, turned, bulletSetting.bulletType);
  }
}

void PlayerController::SpawnBullet(const Vec3& pos, const Vec3& direction, BulletType type) {
  const BulletSetting setting = SettingOf(type);
  // The whole flight is worked out before the bullet exists. The member normals is refilled for
  // each bullet, so it belongs to this path only until the next call and is handed over below
  // together with it.
  const std::vector<Vec3> path = GetPath(pos, direction, gunIgnoreLayers, normals, setting.maxDistance, setting.maxBounces);
  if (!bullet || !bullet->root()) {
    engine::Log::Warning("PlayerController: no bullet template; the shot has no projectile");
    return;
  }
  engine::SceneObject* copy = engine::Instantiate(*bullet->root(), transform().parent(), false);
  if (!copy) return;
  Bullet* b = copy->EnsureComponent<Bullet>();
  if (!b->rb) b->rb = copy->GetComponent<engine::Rigidbody>();
  b->bulletType = type;
  if (hasBulletTrailGradient_) b->SetTrailGradient(bulletTrailGradient_);
  // The current type is still the weapon being fired, because AfterFire tells the controller about
  // the shot only after the spawning is done.
  b->StartMoving(path, normals, 0, true, CurrentBulletType());
  bullets.push_back(b);
}

std::string PlayerController::LevelPrefix() const {
  GameController* controller = Controller();
  const Level* level = controller ? controller->GetLevel() : nullptr;
  // Gives log messages the form "name: text", or no prefix when the level is unknown.
  return level ? level->LevelName() + ": " : std::string();
}

void PlayerController::SpawnGrenade(const Vec3& pos, const Vec3& direction, float force, BulletType type) {
  if (!grenade || !grenade->root()) {
    engine::Log::Warning("{}the level catalogue has no grenade template (LevelAssets.grenade); the throw has no grenade",
                         LevelPrefix());
    return;
  }
  // Uses the same setting and the same drag length as the preview in GetThrowPath, so the two have
  // to be changed together.
  const Vec3 velocity = GetThrowDirection(direction, force);
  engine::SceneObject* copy = engine::Instantiate(*grenade->root(), pos, engine::Quat(1, 0, 0, 0), transform().parent());
  if (!copy) return;
  Grenade* g = copy->EnsureComponent<Grenade>();
  copy->EnsureComponent<ReplayController>();
  g->bulletType = type;
  g->StartMoving(velocity, type);
  grenades.push_back(g);
}

void PlayerController::SpawnRocketLauncher(const Vec3& pos, const Vec3& direction, BulletType type,
                                           AudioSourceCtrl* source) {
  if (!rocketLauncher || !rocketLauncher->root()) {
    engine::Log::Warning(
        "{}the level catalogue has no rocket template (LevelAssets.rocketLauncher); the shot has no rocket",
        LevelPrefix());
    return;
  }
  // Tilted upwards here; the rocket flattens it and flies level.
  Vec3 launch = engine::math::SafeNormalize(Flat(direction));
  launch.y = 1;
  // A flat direction of (1, 0, 0) becomes (1, 1, 0) and then about (0.71, 0.71, 0), a climb of 45
  // degrees.
  launch = glm::normalize(launch);
  engine::SceneObject* copy =
      engine::Instantiate(*rocketLauncher->root(), pos, engine::Quat(1, 0, 0, 0), transform().parent());
  if (!copy) return;
  RocketLauncher* rocket = copy->EnsureComponent<RocketLauncher>();
  copy->EnsureComponent<ReplayController>();
  rocket->bulletType = type;
  rocket->StartMoving(launch, type, source);
  rocketLaunchers.push_back(rocket);
}

void PlayerController::SwingKatana() {
  const char* clip = attackIdx == 1 ? "KatanaFromLeft" : "KatanaFromRight";
  engine::Animator* anim = ragdollAnim.get();
  // The clip's length is the length of the swing, so the hit window and the trail follow the
  // animation. Without an animator or clip it is 0.
  const float length = anim ? anim->GetClipLength(clip) : 0;
  if (length <= 0) engine::Log::Warning("PlayerController: the animator has no clip {}; the swing is cut short", clip);
  // The timer starts before the blade: KatanaColliders switches itself off in its next physics
  // step if the Katana is not swinging yet.
  if (Katana* k = katana.get()) k->SwingKatana(length, attackIdx);
  if (KatanaColliders* blade = katanaColliders.get()) blade->SwingKatana(attackIdx);
}

void PlayerController::AfterFire() {
  lastShotTime = float(engine::Time::time());
  const BulletType oldType = bulletSetting.bulletType;
  const float oldDelay = delayBetweenShots;
  // Must come before CurrentBulletType is read again below, so that the next weapon is the one
  // after this shot. The old type and delay were saved above for the comparison.
  if (GameController* controller = Controller()) controller->BulletShoot();
  // Still uses the old setting, so the weapon that was fired plays its animation. Moving it below
  // the next assignment would animate the new weapon.
  WeaponFireAnimation();
  bulletSetting = SettingOf(CurrentBulletType());
  delayBetweenShots = bulletSetting.delayBetweenShots;
  if (bulletSetting.bulletType == oldType) {
    Invoke("Reload", delayBetweenShots);
  } else {
    // A weapon change waits for both delays: 0.5 s stored and 0.8 s for the new weapon make 1.3 s
    // before the draw. The same sum becomes the delay HandlePress checks.
    float t = oldDelay + delayBetweenShots;
    // Keeps the katana in hand for at least the configured time, even when the two delays are
    // shorter.
    if (oldType == BulletType::Katana) t = std::max(GameSettings::Player().katanaMinimumUnequipDuration, t);
    Invoke("WeaponDrawAnimation", t);
    delayBetweenShots = oldDelay + delayBetweenShots;
  }
  GameHaptics::Haptic(engine::HapticKind(int(bulletSetting.haptic)));
}

void PlayerController::Reload() {
  // The type is checked when the delayed call arrives, so for weapons without a visible loaded
  // round the call has no effect.
  if (bulletSetting.bulletType != BulletType::RocketLauncher) return;
  if (engine::Renderer* r = rpgRocketRenderer.get()) {
    if (rc) rc->AddToggleMr(r, true);
    r->SetEnabled(true);
  }
}

// --- animations and visuals ---

void PlayerController::CrossFade(std::string_view state) {
  // A disabled animator is left alone. Death and replays disable it, and a draw still pending from
  // Invoke must not disturb the figure then.
  if (engine::Animator* anim = ragdollAnim.get(); anim && anim->enabled())
    anim->CrossFadeInFixedTime(state, kCrossFadeSeconds);
}

void PlayerController::WeaponDrawAnimation() {
  switch (bulletSetting.bulletType) {
    case BulletType::Bullet:
      CrossFade("GunDraw");
      SoundManager::PlaySound(SoundNames::PistolEquip);
      break;
    case BulletType::Shell:
      CrossFade("ShotgunDraw");
      SoundManager::PlaySound(SoundNames::ShotgunReload);
      break;
    case BulletType::Grenade:
      CrossFade("GrenadeDraw");
      SoundManager::PlaySound(SoundNames::GrenadeEquip);
      break;
    case BulletType::RocketLauncher:
      CrossFade("RpgDraw");
      SoundManager::PlaySound(SoundNames::RpgEquip);
      break;
    case BulletType::Katana:
      CrossFade("KatanaDraw");
      // A newly drawn katana starts with the swing from the right, whichever side the last one
      // ended on.
      attackIdx = 0;
      SoundManager::PlaySound(SoundNames::KatanaEquip);
      break;
  }
  // The model is swapped 0.1 s into the draw, which is as long as the cross-fade, so the old
  // weapon stays visible while the poses blend.
  Invoke("EquipWeaponVisual", 0.1f);
}

void PlayerController::WeaponFireAnimation() {
  switch (bulletSetting.bulletType) {
    case BulletType::Bullet: CrossFade("GunFire"); break;
    case BulletType::Shell: CrossFade("ShotgunFire"); break;
    case BulletType::Grenade: CrossFade("GrenadeThrow"); break;
    case BulletType::RocketLauncher: CrossFade("RpgFire"); break;
    case BulletType::Katana:
      CrossFade(attackIdx == 1 ? "KatanaFromLeft" : "KatanaFromRight");
      // Alternates the side: 0 becomes 1, and 1 goes back to 0. SwingKatana has read the index by
      // now, so clip, trail and blade agree on the side.
      attackIdx = attackIdx + 1 > 1 ? 0 : attackIdx + 1;
      break;
  }
}

void PlayerController::EquipWeaponVisual() {
  const BulletType current = CurrentBulletType();
  for (WeaponVisual& visual : weaponVisuals) {
    engine::SceneObject* model = visual.weapon.get();
    if (!model) continue;
    const bool show = visual.bulletType == current;
    // Unchanged models are skipped so that the replay recorder gets an entry only for a real
    // change.
    if (model->activeSelf() == show) continue;
    model->SetActive(show);
    if (rc) rc->AddToggleGo(model, show);
  }
}

// --- queries ---

bool PlayerController::IsBulletMoving() const {
  for (const auto& h : grenades)
    if (const Grenade* g = h.get(); g && !g->hasExploded) return true;
  for (const auto& h : bullets)
    if (const Bullet* b = h.get(); b && b->IsMoving()) return true;
  for (const auto& h : rocketLaunchers)
    if (const RocketLauncher* r = h.get(); r && !r->hasExploded) return true;
  return IsKatanaSwinging();
}

bool PlayerController::IsKatanaSwinging() const {
  const Katana* k = katana.get();
  return k && k->IsSwinging();
}

// The normals parameter is an output and hides the member of the same name; the caller decides
// which vector is filled.
std::vector<Vec3> PlayerController::GetPath(const Vec3& start, const Vec3& aimDirection, uint32_t ignoreLayer,
                                            std::vector<Vec3>& normals, float maxDistance, int maxBounces) {
  return ShotPath::GetPath(start, aimDirection, ignoreLayer, normals, maxDistance, maxBounces);
}

Vec3 PlayerController::GetThrowDirection(const Vec3& direction, float force) const {
  return ShotPath::GetThrowDirection(SettingOf(CurrentBulletType()), direction, force);
}

std::vector<Vec3> PlayerController::GetThrowPath(const Vec3& pos, const Vec3& direction, float force) const {
  return ShotPath::GetThrowPath(SettingOf(CurrentBulletType()), pos, direction, force);
}

// Prefers the spawn node of the current weapon, then the shared start point, then the figure's own
// position, so aiming still works with an incomplete template.
Vec3 PlayerController::ProjectileSpawnPosition() const {
  const BulletType type = CurrentBulletType();
  for (const WeaponVisual& visual : weaponVisuals)
    if (visual.bulletType == type && visual.projectileSpawn) return visual.projectileSpawn->transform().position();
  return startPoint ? startPoint->transform().position() : transform().position();
}

BulletType PlayerController::CurrentBulletType() const {
  if (GameController* controller = Controller()) return controller->CurrentBulletType();
  // Without a controller the weapon last equipped stays current, so AfterFire then takes the
  // branch without a weapon change.
  return bulletSetting.bulletType;
}

// Tries the reference stored by Start first, then the manager's, and searches the scene last. This
// lets it work before Start and in a level without a manager, and callers still have to expect
// null.
GameController* PlayerController::Controller() const {
  if (GameController* c = gameController.get()) return c;
  if (GameController* c = GameManager::CurrentGameController()) return c;
  return engine::FindObjectOfType<GameController>();
}

bool PlayerController::UseNewAimControls() const {
  // The manager's switch wins over the settings whenever a manager exists.
  if (GameManager* manager = GameManager::Existing()) return manager->useNewAimControlls;
  return GameSettings::Player().useNewAimControlls;
}

engine::Camera* PlayerController::MainCamera() const {
  if (GameManager* manager = GameManager::Existing())
    if (engine::Camera* c = manager->mainCamera.get()) return c;
  return engine::Camera::main();
}

// --- death ---

void PlayerController::HitByBullet(const Vec3& point, const Vec3& normal, const Vec3& bulletDirection,
                                   BulletType bulletType) {
  if (!GameSettings::InGame().shouldBulletKillPlayer) return;
  const float force = SettingOf(bulletType).hitForce;
  // The figure falls as a ragdoll: the animator lets go of the bones and every part takes the hit.
  if (engine::Animator* anim = ragdollAnim.get()) anim->SetEnabled(false);
  if (engine::Rigidbody* body = rb.get()) {
    // Must be released first, because forces do not move a kinematic body.
    body->SetKinematic(false);
    body->SetUseGravity(true);
    body->SetCollisionDetection(engine::CollisionDetection::ContinuousDynamic);
    body->AddForce(bulletDirection * force);
  }
  if (ragDoll) ragDoll->SetActive(true);
  for (auto& h : rigidbodies) {
    engine::Rigidbody* body = h.get();
    // The main body has had its push above; without this test it would take the force twice.
    if (!body || body == rb.get()) continue;
    body->SetKinematic(false);
    body->SetUseGravity(true);
    body->AddForce(bulletDirection * force);
  }
  if (character) character->SetActive(false);
  if (gun) gun->SetActive(false);
  // Stops Update from handling further input, whatever the level state is.
  canShoot = false;
  SpawnBlood(point, normal, false);
  if (GameManager* manager = GameManager::Existing()) manager->GameOver();
  else PlayerData::SetLevelState(PlayerData::LevelStateEnum::Lost);  // a bare level without the manager
}

void PlayerController::SpawnBlood(const Vec3& point, const Vec3& normal, bool isBoss) {
  // The filter accepts objects that belong to this player, inactive parents included, so the blood
  // is attached to his figure and not to something else near the hit.
  engine::SceneObject* parent = BloodParent(
      point, normal, [this](const engine::SceneObject& o) { return o.GetComponentInParent<PlayerController>(true) == this; },
      rigidbodies);
  PlayBlood(point, parent, isBoss);
}

}  // namespace trickshot
