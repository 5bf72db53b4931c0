// GameSettings: every gameplay tunable, in six records, stored as the data asset "GameSettings"
// (a JSON text in the saved-settings layout: ingame, player, cameraFocus, sound, physics,
// dynamicPhysicsSettings with physic materials named by physicMaterialName). Defaults below are
// those of a new record; the shipped asset holds the tuned values.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/math.h"
#include "engine/physics/physics_material.h"
#include "src/foundation/asset_singleton.h"
#include "src/player/bullet_type.h"

#include <memory>
#include <string>
#include <vector>

namespace trickshot {

// The pulse kinds of the haptics layer, in its order (0..7).
enum class HapticPattern { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, None };

// How a radio behaves once switched on.
enum class AttractorPlayMode { OnForever = 0, Toggle = 1, EnableForXSeconds = 2 };

// Units used below: "s" is seconds of game time (scaled, frozen while paused), "real s" seconds
// of wall time; "u" world units (the arena is 12 x 26 u); angles in degrees; one physics step is
// 0.02 s, and a "force over one step" is applied for one step only (an impulse of force x 0.02).
// [a, b] is the range the loaders hold the field to (src/game/tunable_ranges.cpp: values outside
// are brought to the nearest bound with a report naming the file and field; the validator runs
// the same check).

// The rules of play.
struct InGameSettings {
  float onReleaseAimFrameDelay = 3;                // aim samples kept; the shot takes the oldest, so the aim lags this many frames [0, 60]
  engine::Vec2 characterWalkSpeedLimits{1, 4};     // u/s, slowest and fastest walk of ordinary characters, mixed by their speed [0, 50] each
  engine::Vec2 bossWalkSpeedLimits{0.25f, 3};      // u/s, the same for bosses [0, 50] each
  float characterOutlineFadeInTime = 0.5f;         // s for the aim outline of a character to appear [0, 10]
  float characterOutlineFadeOutTime = 0.5f;        // s for it to go [0, 10]
  float characterOutlineTargetAlpha = 0.5f;        // opacity of the full outline [0, 1]
  float characterKillVelocity = 0.4f;              // u/s every body part must move at for a character to count as moving [0, 100]
  float slowMotionDelayAfterWin = 1;               // real s between the last kill and the replay [0, 10]
  float slowMotionDelayBeforeWinUI = 1;            // real s of replay before the win screens [0, 10]
  float slowMotionMultiplier = 0.05f;              // time scale of the replay; 0 would freeze it [0.01, 1]
  float slowMotionDuration = 1;                    // s; not read by the game [0, 60]
  int slowMotionPreRecordBufferFrames = 15;        // physics steps before the last kill the replay starts at; the recorder keeps 200 [0, 200]
  float minimumLoseVelocity = 2;                   // (u/s)^2: a moving body slower than this counts as settled for the loss check [0, 10000]
  float minimumLoseAngularVelocity = 2;            // (rad/s)^2, the same for its spin [0, 10000]
  float TwoStarsMultiplier = 1.2f;                 // two stars while shots fired <= this x the three-star count, rounded up [1, 10]
  float weaponUnlockDelay = 0;                     // real s before the victory screen's unlock bar fills [0, 10]
  engine::AnimationCurve weaponUnlockAnimationCurve;  // shape of that fill over its time (0..1 to 0..1); at most 64 keys
  float weaponUnlockSpeed = 0;                     // bar lengths per real s of that fill [0, 100]
  float deactivateAtYPos = -30;                    // u: a prop falling below this height is switched off [-1000, 1000]
  bool showBlood = true;                           // blood effects on hits (a debug toggle)
  float resuceTextFadeTime = 1;                    // s of the hostage rescue sign's fade [0, 10]
  float fadeStartDelay = 1;                        // s before that sign fades [0, 10]
  float decalMultiplier = 0.5f;                    // scale of bullet-hole decals [0, 10]
  bool bombsCanKillBossOnSingleExplosion = true;   // a blast kills a boss outright; false: it counts as one hit
  bool shouldBulletKillPlayer = false;             // the player's own ricochet kills him (a debug toggle)
  float bulletKillPlayerGameOverDelay = 1;         // s before the game-over screen when the victory screen is delayed [0, 10]
  float bossFlashDuration = 0.5f;                  // s of a boss's white hit flash [0, 10]
  engine::Color currentBulletIconColor{1, 0, 0, 1};  // tint of the HUD icon of the next shot (r, g, b, a)
  float weaponUnlockPercentStop = 0.95f;           // fraction of the unlock bar at which it stops when the levels run out [0, 1]
  int levelWhereUnlockWeaponBarStops = 100;        // level count of that bar's easing [1, 10000]
  void Reflect(engine::FieldVisitor& v);
};

// One weapon. Paths are straight segments that ricochet (pistol, shotgun); throws are arcs.
struct BulletSetting {
  std::string name;                       // display name, the weapon's name after validation; at most 64 bytes
  BulletType bulletType = BulletType::Bullet;  // the weapon this entry describes
  float maxDistance = 0;                  // u, total length of a shot's path, ricochets included [0, 1000]
  int maxBounces = 0;                     // ricochets of a shot; each costs a ray cast of the aim line every frame [0, 16]
  float speed = 0;                        // u/s of the projectile [0, 1000]
  float hitForce = 0;                     // force over one step given to a hit character's body part [0, 100000]
  float hitForceBoss = 0;                 // the same for a boss [0, 100000]
  int bulletsPrShot = 0;                  // projectiles per shot, spread over angleSpread (0 and 1 mean one) [0, 32]
  float angleSpread = 0;                  // degrees from the aim to the outermost projectile on each side [0, 90]
  float delayBetweenShots = 0;            // s before the next shot of this weapon [0, 10]
  bool explodeOnImpact = false;           // not read by the game
  float explodeRadius = 0;                // u, blast radius of grenades and rockets [0, 50]
  float trajectoryApex = 2;               // u, height of the throw arc over its ends [0, 50]
  float throwStrengthMultiplier = 2;      // x the throw's strength [0, 100]
  float exploadDelay = 2;                 // s of a grenade's fuse [0, 30]
  HapticPattern haptic = HapticPattern::MediumImpact;           // pulse on firing
  HapticPattern riccochetHaptic = HapticPattern::LightImpact;   // pulse on a ricochet
  void Reflect(engine::FieldVisitor& v);
};

// How one kind of radio (an attractor mesh) reacts.
struct AttractorData {
  std::string name;  // the radio's mesh name, matched ignoring case; at most 64 bytes
  AttractorPlayMode playMode = AttractorPlayMode::OnForever;  // once on: forever, toggling, or for a while
  bool bulletCanEnable = false;                  // a bullet switches it on
  bool bulletCanDisable = false;                 // a bullet switches it off
  bool dynamicCanEnable = false;                 // a dynamic prop striking it switches it on
  bool dynamicCanDisable = false;                // ... or off
  bool bulletsCanPermanentlyDeactivate = false;  // a bullet breaks it for good
  bool bombsCanPermanentlyDeactivate = false;    // a blast breaks it for good
  bool characterCanDeactivate = false;           // a lured character switches it off
  void Reflect(engine::FieldVisitor& v);
};

// The player and his weapons.
struct PlayerSettings {
  float katanaMinimumUnequipDuration = 0.5f;  // s after a slash before another weapon is drawn [0, 10]
  float grenadeMaxFriction = 100;             // friction a grenade gets when it comes to rest [0, 1000]
  float grenadeMaxAngularDrag = 15;           // 1/s angular drag it gets at the same moment [0, 1000]
  float grenadeStopDuration = 2;              // s over which it is brought to rest [0, 60]
  std::vector<BulletSetting> bulletSettings;  // one per weapon, looked up by bulletType; at most 16
  bool useNewAimControlls = true;             // the virtual-stick aiming scheme (else the drag points at the target)
  float aimDeadzone = 0.2f;                   // u of drag on the aim plane below which the aim does not move [0, 10]
  float joystickCenterDistance = 1;           // u from the touch point, against the facing, to the stick's centre [0, 20]
  std::vector<AttractorData> attractorSettings;  // one per radio mesh; at most 64
  bool showBannerAds = true;                  // not read by the game
  bool showInterstitials = true;              // not read by the game

  // The first entry for the weapon, or null.
  const BulletSetting* GetBulletSetting(BulletType bulletType) const;
  // The first entry whose name matches the mesh name ignoring letter case, or null.
  const AttractorData* GetAttractorData(std::string_view meshName) const;
  void Reflect(engine::FieldVisitor& v);
};

// The cameras and the frame-rate switch.
struct CameraFocusSettings {
  float fieldOfViewOnStartup = 35;     // degrees, vertical field of view when a level loads [1, 179]
  float fieldOfView = 30;              // degrees after the start zoom [1, 179]
  float zoomInDelay = 1;               // s before the start zoom [0, 10]
  float zoomInDuration = 1;            // s of the start zoom [0, 10]
  engine::Vec3 cameraPosition{0, 0, 5.142f};    // u, main camera position at start-up [-1000, 1000] each
  engine::Vec3 cameraRotation{54.711f, 0, 0};   // degrees, its Euler angles (Z, then X, then Y) [-360, 360] each
  float cameraMinOrtho = 15;           // u, smallest orthographic half-height of the 2D follow camera [0.01, 1000]
  float cameraMaxOrtho = 15;           // u, largest [0.01, 1000]
  float cameraDampX = 0.5f;            // s the follow camera takes to catch up sideways [0, 10]
  float cameraDampY = 0.5f;            // s, the same upwards [0, 10]
  float cameraDampOrtho = 0.5f;        // s, the same for its size [0, 10]
  engine::Vec3 slowMotionDistanceMultiplier{0};  // u from the last target to the slow-motion camera [-100, 100] each
  float bombCameraShakeDuration = 0.2f;          // real s of a blast's camera shake [0, 10]
  float bombCameraShakePower = 0.1f;             // u of that shake's swing [0, 10]
  int averageOverFrames = 30;          // frames per frame-rate average [1, 600]
  int minimumFPS = 45;                 // frames per s below which shadows switch off [1, 240]
  int averagesBeforeChanging = 5;      // averages in a row past the threshold before switching [1, 100]
  void Reflect(engine::FieldVisitor& v);
};

struct SoundSettings {
  float lowpassTransitionDuration = 0.5f;  // real s of a mixer-state cross-fade [0, 10]
  float slowMotionImpactDelay = 0.5f;      // real s after the replay starts before its impact sound [0, 10]
  void Reflect(engine::FieldVisitor& v);
};

// The game's physics tunables (the engine has its own world settings).
struct PhysicsSettings {
  float gravityMultipler = 5;      // x the world's gravity, applied once at start-up [0, 100]
  float bombExplosionForce = 1000;  // force of a blast at its centre, over one step [0, 1000000]
  void Reflect(engine::FieldVisitor& v);
};

// A named physics preset of dynamic, destructible and spinning props. In the file the material is
// named (physicMaterialName, a path under "PhysicsMaterial/"); Init resolves it.
struct DynamicPhysicsSettings {
  std::string settingName;   // the name props choose it by; at most 64 bytes
  std::shared_ptr<engine::PhysicsMaterial> physicMaterial;
  std::string physicMaterialName;  // "Wood" for PhysicsMaterial/Wood; at most 64 bytes
  float moveForce = 0;       // force over one step a bullet gives the prop, at the bullet's height [0, 100000]
  float mass = 0;            // mass units (a crate is 1.5, a heavy pillar 8) [0, 10000]
  float drag = 0;            // 1/s; not read by the game [0, 1000]
  float angularDrag = 0;     // 1/s, how fast its spin dies [0, 1000]
  void Reflect(engine::FieldVisitor& v);
};

template <class T>
class GameSettingsBase : public SingletonAssetCustom<T> {
 public:
  std::string filePath;  // authoring path of the text copy; the game neither reads nor writes it
  void Init() override {}
};

class GameSettings : public GameSettingsBase<GameSettings> {
  TRICKSHOT_TYPE(GameSettings)
 public:
  InGameSettings ingame;
  PlayerSettings player;
  CameraFocusSettings cameraFocus;
  SoundSettings sound;
  PhysicsSettings physics;
  std::vector<DynamicPhysicsSettings> dynamicPhysicsSettings;

  // Resolves the physic materials by name; safe to run twice.
  void Init() override;
  // Fills the attractor list from the mesh library's radio names and names every bullet setting.
  void OnValueChanged() override;
  void Reflect(engine::FieldVisitor& v) override;

  static InGameSettings& InGame();
  static PlayerSettings& Player();
  static CameraFocusSettings& CameraFocus();
  static SoundSettings& Sound();
  static PhysicsSettings& Physics();
  // The first preset with exactly this name, or null.
  static const DynamicPhysicsSettings* GetDynamicPhysicsSettings(std::string_view aName);
  static std::vector<std::string> GetDynamicPhysicsSettingsNames();
  // The first preset's name; empty (with a warning) when there is none.
  static std::string GetDefaultDynamicPhysicsName();
  // Names of the radio meshes, used by OnValueChanged (the mesh library installs this).
  static inline std::function<std::vector<std::string>()> attractorMeshNames;

 private:
  static GameSettings& Current();
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::HapticPattern, "Selection", "Success", "Warning", "Failure", "LightImpact",
                     "MediumImpact", "HeavyImpact", "None")
TRICKSHOT_ENUM_NAMES(trickshot::AttractorPlayMode, "OnForever", "Toggle", "EnableForXSeconds")
