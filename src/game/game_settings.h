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

struct InGameSettings {
  float onReleaseAimFrameDelay = 3;
  engine::Vec2 characterWalkSpeedLimits{1, 4};
  engine::Vec2 bossWalkSpeedLimits{0.25f, 3};
  float characterOutlineFadeInTime = 0.5f;
  float characterOutlineFadeOutTime = 0.5f;
  float characterOutlineTargetAlpha = 0.5f;
  float characterKillVelocity = 0.4f;
  float slowMotionDelayAfterWin = 1;      // real seconds
  float slowMotionDelayBeforeWinUI = 1;   // real seconds
  float slowMotionMultiplier = 0.05f;     // time scale of the replay
  float slowMotionDuration = 1;
  int slowMotionPreRecordBufferFrames = 15;  // physics steps
  float minimumLoseVelocity = 2;         // squared speed
  float minimumLoseAngularVelocity = 2;  // squared angular speed
  float TwoStarsMultiplier = 1.2f;
  float weaponUnlockDelay = 0;
  engine::AnimationCurve weaponUnlockAnimationCurve;
  float weaponUnlockSpeed = 0;
  float deactivateAtYPos = -30;
  bool showBlood = true;
  float resuceTextFadeTime = 1;
  float fadeStartDelay = 1;
  float decalMultiplier = 0.5f;
  bool bombsCanKillBossOnSingleExplosion = true;
  bool shouldBulletKillPlayer = false;
  float bulletKillPlayerGameOverDelay = 1;
  float bossFlashDuration = 0.5f;
  engine::Color currentBulletIconColor{1, 0, 0, 1};
  float weaponUnlockPercentStop = 0.95f;
  int levelWhereUnlockWeaponBarStops = 100;
  void Reflect(engine::FieldVisitor& v);
};

struct BulletSetting {
  std::string name;
  BulletType bulletType = BulletType::Bullet;
  float maxDistance = 0;
  int maxBounces = 0;
  float speed = 0;
  float hitForce = 0;
  float hitForceBoss = 0;
  int bulletsPrShot = 0;
  float angleSpread = 0;
  float delayBetweenShots = 0;
  bool explodeOnImpact = false;
  float explodeRadius = 0;
  float trajectoryApex = 2;
  float throwStrengthMultiplier = 2;
  float exploadDelay = 2;
  HapticPattern haptic = HapticPattern::MediumImpact;
  HapticPattern riccochetHaptic = HapticPattern::LightImpact;
  void Reflect(engine::FieldVisitor& v);
};

struct AttractorData {
  std::string name;  // the radio's mesh name
  AttractorPlayMode playMode = AttractorPlayMode::OnForever;
  bool bulletCanEnable = false;
  bool bulletCanDisable = false;
  bool dynamicCanEnable = false;
  bool dynamicCanDisable = false;
  bool bulletsCanPermanentlyDeactivate = false;
  bool bombsCanPermanentlyDeactivate = false;
  bool characterCanDeactivate = false;
  void Reflect(engine::FieldVisitor& v);
};

struct PlayerSettings {
  float katanaMinimumUnequipDuration = 0.5f;
  float grenadeMaxFriction = 100;
  float grenadeMaxAngularDrag = 15;
  float grenadeStopDuration = 2;
  std::vector<BulletSetting> bulletSettings;
  bool useNewAimControlls = true;
  float aimDeadzone = 0.2f;
  float joystickCenterDistance = 1;
  std::vector<AttractorData> attractorSettings;
  bool showBannerAds = true;
  bool showInterstitials = true;

  // The first entry for the weapon, or null.
  const BulletSetting* GetBulletSetting(BulletType bulletType) const;
  // The first entry whose name matches the mesh name ignoring letter case, or null.
  const AttractorData* GetAttractorData(std::string_view meshName) const;
  void Reflect(engine::FieldVisitor& v);
};

struct CameraFocusSettings {
  float fieldOfViewOnStartup = 35;
  float fieldOfView = 30;
  float zoomInDelay = 1;
  float zoomInDuration = 1;
  engine::Vec3 cameraPosition{0, 0, 5.142f};
  engine::Vec3 cameraRotation{54.711f, 0, 0};
  float cameraMinOrtho = 15;
  float cameraMaxOrtho = 15;
  float cameraDampX = 0.5f;
  float cameraDampY = 0.5f;
  float cameraDampOrtho = 0.5f;
  engine::Vec3 slowMotionDistanceMultiplier{0};
  float bombCameraShakeDuration = 0.2f;
  float bombCameraShakePower = 0.1f;
  int averageOverFrames = 30;
  int minimumFPS = 45;
  int averagesBeforeChanging = 5;
  void Reflect(engine::FieldVisitor& v);
};

struct SoundSettings {
  float lowpassTransitionDuration = 0.5f;
  float slowMotionImpactDelay = 0.5f;
  void Reflect(engine::FieldVisitor& v);
};

struct PhysicsSettings {
  float gravityMultipler = 5;
  float bombExplosionForce = 1000;
  void Reflect(engine::FieldVisitor& v);
};

// A named physics preset of dynamic, destructible and spinning props. In the file the material is
// named (physicMaterialName, a path under "PhysicsMaterial/"); Init resolves it.
struct DynamicPhysicsSettings {
  std::string settingName;
  std::shared_ptr<engine::PhysicsMaterial> physicMaterial;
  std::string physicMaterialName;
  float moveForce = 0;
  float mass = 0;
  float drag = 0;
  float angularDrag = 0;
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
