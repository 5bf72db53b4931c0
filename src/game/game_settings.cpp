/*
 * Holds the game's tuning values and hands them out through static accessors. The Reflect methods
 * pair each value with a text key, and the one in GameSettings reaches the groups as fields of its
 * own. The accessors go through Current, which falls back to default values, so callers get a
 * reference without a null check. Init turns material names into loaded materials, and
 * OnValueChanged brings the editable lists back in line with the data they describe. The lookups
 * return pointers into vectors, which hold only until the list in question changes.
 */
#include "src/game/game_settings.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "src/foundation/text_compare.h"

#include <algorithm>

namespace trickshot {


// The strings are the keys a visitor sees. Odd spellings such as "resuceTextFadeTime" have to
// stay: data kept under the old key would no longer be matched if only the string changed.
void InGameSettings::Reflect(engine::FieldVisitor& v) {
  v.Field("onReleaseAimFrameDelay", onReleaseAimFrameDelay);
  v.Field("characterWalkSpeedLimits", characterWalkSpeedLimits);
  v.Field("bossWalkSpeedLimits", bossWalkSpeedLimits);
  v.Field("characterOutlineFadeInTime", characterOutlineFadeInTime);
  v.Field("characterOutlineFadeOutTime", characterOutlineFadeOutTime);
  v.Field("characterOutlineTargetAlpha", characterOutlineTargetAlpha);
  v.Field("characterKillVelocity", characterKillVelocity);
  v.Field("slowMotionDelayAfterWin", slowMotionDelayAfterWin);
  v.Field("slowMotionDelayBeforeWinUI", slowMotionDelayBeforeWinUI);
  v.Field("slowMotionMultiplier", slowMotionMultiplier);
  v.Field("slowMotionDuration", slowMotionDuration);
  v.Field("slowMotionPreRecordBufferFrames", slowMotionPreRecordBufferFrames);
  v.Field("minimumLoseVelocity", minimumLoseVelocity);
  v.Field("minimumLoseAngularVelocity", minimumLoseAngularVelocity);
  v.Field("TwoStarsMultiplier", TwoStarsMultiplier);
  v.Field("weaponUnlockDelay", weaponUnlockDelay);
  v.Field("weaponUnlockAnimationCurve", weaponUnlockAnimationCurve);
  v.Field("weaponUnlockSpeed", weaponUnlockSpeed);
  v.Field("deactivateAtYPos", deactivateAtYPos);
  v.Field("showBlood", showBlood);
  v.Field("resuceTextFadeTime", resuceTextFadeTime);
  v.Field("fadeStartDelay", fadeStartDelay);
  v.Field("decalMultiplier", decalMultiplier);
  v.Field("bombsCanKillBossOnSingleExplosion", bombsCanKillBossOnSingleExplosion);
  v.Field("shouldBulletKillPlayer", shouldBulletKillPlayer);
  v.Field("bulletKillPlayerGameOverDelay", bulletKillPlayerGameOverDelay);
  v.Field("bossFlashDuration", bossFlashDuration);
  v.Field("currentBulletIconColor", currentBulletIconColor);
  v.Field("weaponUnlockPercentStop", weaponUnlockPercentStop);
  v.Field("levelWhereUnlockWeaponBarStops", levelWhereUnlockWeaponBarStops);
}

void BulletSetting::Reflect(engine::FieldVisitor& v) {
  // Only a label: OnValueChanged rewrites it from bulletType, and GetBulletSetting searches by
  // type, so a name typed in by hand does not last.
  v.Field("name", name);
  v.Field("bulletType", bulletType);
  v.Field("maxDistance", maxDistance);
  v.Field("maxBounces", maxBounces);
  v.Field("speed", speed);
  v.Field("hitForce", hitForce);
  v.Field("hitForceBoss", hitForceBoss);
  v.Field("bulletsPrShot", bulletsPrShot);
  v.Field("angleSpread", angleSpread);
  v.Field("delayBetweenShots", delayBetweenShots);
  v.Field("explodeOnImpact", explodeOnImpact);
  v.Field("explodeRadius", explodeRadius);
  v.Field("trajectoryApex", trajectoryApex);
  v.Field("throwStrengthMultiplier", throwStrengthMultiplier);
  v.Field("exploadDelay", exploadDelay);
  v.Field("haptic", haptic);
  v.Field("riccochetHaptic", riccochetHaptic);
}

void AttractorData::Reflect(engine::FieldVisitor& v) {
  // The key that ties the entry to a mesh; GetAttractorData looks it up and OnValueChanged adds
  // and removes entries by it.
  v.Field("name", name);
  v.Field("playMode", playMode);
  v.Field("bulletCanEnable", bulletCanEnable);
  v.Field("bulletCanDisable", bulletCanDisable);
  v.Field("dynamicCanEnable", dynamicCanEnable);
  v.Field("dynamicCanDisable", dynamicCanDisable);
  v.Field("bulletsCanPermanentlyDeactivate", bulletsCanPermanentlyDeactivate);
  v.Field("bombsCanPermanentlyDeactivate", bombsCanPermanentlyDeactivate);
  v.Field("characterCanDeactivate", characterCanDeactivate);
}

const BulletSetting* PlayerSettings::GetBulletSetting(BulletType type) const {
  // The first match wins, so a second entry for the same type has no effect. A type without an
  // entry gives null, which the caller must handle.
  for (const BulletSetting& s : bulletSettings)
    if (s.bulletType == type) return &s;
  return nullptr;
}

const AttractorData* PlayerSettings::GetAttractorData(std::string_view meshName) const {
  // Letter case is ignored, so "Wheel" and "wheel" find the same entry.
  for (const AttractorData& a : attractorSettings)
    if (EqualsIgnoreCase(a.name, meshName)) return &a;
  return nullptr;
}

// bulletSettings and attractorSettings are lists whose elements have a Reflect of their own, so a
// new value for a single bullet or attractor belongs there and not here.
void PlayerSettings::Reflect(engine::FieldVisitor& v) {
  v.Field("katanaMinimumUnequipDuration", katanaMinimumUnequipDuration);
  v.Field("grenadeMaxFriction", grenadeMaxFriction);
  v.Field("grenadeMaxAngularDrag", grenadeMaxAngularDrag);
  v.Field("grenadeStopDuration", grenadeStopDuration);
  v.Field("bulletSettings", bulletSettings);
  v.Field("useNewAimControlls", useNewAimControlls);
  v.Field("aimDeadzone", aimDeadzone);
  v.Field("joystickCenterDistance", joystickCenterDistance);
  v.Field("attractorSettings", attractorSettings);
  v.Field("showBannerAds", showBannerAds);
  v.Field("showInterstitials", showInterstitials);
}

void CameraFocusSettings::Reflect(engine::FieldVisitor& v) {
  // The first two values are the ends of the camera zoom: GameManager sets the start-up one on
  // each load and animates to the other after zoomInDelay, over zoomInDuration.
  v.Field("fieldOfViewOnStartup", fieldOfViewOnStartup);
  v.Field("fieldOfView", fieldOfView);
  v.Field("zoomInDelay", zoomInDelay);
  v.Field("zoomInDuration", zoomInDuration);
  v.Field("cameraPosition", cameraPosition);
  v.Field("cameraRotation", cameraRotation);
  v.Field("cameraMinOrtho", cameraMinOrtho);
  v.Field("cameraMaxOrtho", cameraMaxOrtho);
  v.Field("cameraDampX", cameraDampX);
  v.Field("cameraDampY", cameraDampY);
  v.Field("cameraDampOrtho", cameraDampOrtho);
  v.Field("slowMotionDistanceMultiplier", slowMotionDistanceMultiplier);
  v.Field("bombCameraShakeDuration", bombCameraShakeDuration);
  v.Field("bombCameraShakePower", bombCameraShakePower);
  // These last three become the thresholds of the frame-rate monitor. GameManager::Awake copies
  // them once, so a later change does not reach the monitor by itself.
  v.Field("averageOverFrames", averageOverFrames);
  v.Field("minimumFPS", minimumFPS);
  v.Field("averagesBeforeChanging", averagesBeforeChanging);
}

void SoundSettings::Reflect(engine::FieldVisitor& v) {
  v.Field("lowpassTransitionDuration", lowpassTransitionDuration);
  v.Field("slowMotionImpactDelay", slowMotionImpactDelay);
}

void PhysicsSettings::Reflect(engine::FieldVisitor& v) {
  // GameManager::Awake multiplies the world's gravity by this once, so a new value acts on the
  // world only from the next start.
  v.Field("gravityMultipler", gravityMultipler);
  v.Field("bombExplosionForce", bombExplosionForce);
}

void DynamicPhysicsSettings::Reflect(engine::FieldVisitor& v) {
  v.Field("settingName", settingName);
  // Only the material's name is visited. The loaded physicMaterial is left out and is filled in
  // from this name by Init.
  v.Field("physicMaterialName", physicMaterialName);
  v.Field("moveForce", moveForce);
  v.Field("mass", mass);
  v.Field("drag", drag);
  v.Field("angularDrag", angularDrag);
}

void GameSettings::Reflect(engine::FieldVisitor& v) {
  v.Field("filePath", filePath);
  v.Field("ingame", ingame);
  v.Field("player", player);
  v.Field("cameraFocus", cameraFocus);
  v.Field("sound", sound);
  v.Field("physics", physics);
  v.Field("dynamicPhysicsSettings", dynamicPhysicsSettings);
}

// May run more than once, and GameManager::Awake does call it again. Presets that already have
// their material are skipped, so a repeat costs little and replaces nothing.
void GameSettings::Init() {
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  for (DynamicPhysicsSettings& preset : dynamicPhysicsSettings) {
    if (preset.physicMaterialName.empty() || preset.physicMaterial || !store) continue;
    // The name "Ice" would load "PhysicsMaterial/Ice". If a load yields nothing the pointer stays
    // empty, and the next Init tries again.
    preset.physicMaterial = store->Load<engine::PhysicsMaterial>("PhysicsMaterial/" + preset.physicMaterialName);
  }
}

void GameSettings::OnValueChanged() {
  // The source of mesh names is a function that may be unset; the attractor list is then left as
  // it is instead of being emptied.
  if (attractorMeshNames) {
    std::vector<std::string> meshes = attractorMeshNames();
    for (const std::string& mesh : meshes)
      if (!player.GetAttractorData(mesh)) {
        // Only meshes without an entry get one, with default values, so settings already tuned for
        // other meshes are kept.
        AttractorData data;
        data.name = mesh;
        player.attractorSettings.push_back(data);
      }
    auto& list = player.attractorSettings;
    // Walks backwards because erasing shifts the later elements down. With four entries, erasing
    // index 2 moves the old 3 into its place, and the walk goes on at 1 without skipping any. The
    // test before the decrement ends the loop at 0 without the unsigned index wrapping round.
    for (size_t i = list.size(); i-- > 0;)
      if (std::find(meshes.begin(), meshes.end(), list[i].name) == meshes.end()) list.erase(list.begin() + long(i));
  }
  for (BulletSetting& s : player.bulletSettings) s.name = std::string(BulletTypeName(s.bulletType));
}

GameSettings& GameSettings::Current() {
  if (GameSettings* s = Instance()) return *s;
  // Made on first need and shared from then on, so a value written through one accessor is seen by
  // the others.
  static GameSettings defaults;  // a missing asset was reported; play on with new-record values
  return defaults;
}

// These five return references to the live settings, not copies: writing through one changes the
// value for the whole game.
InGameSettings& GameSettings::InGame() { return Current().ingame; }
PlayerSettings& GameSettings::Player() { return Current().player; }
CameraFocusSettings& GameSettings::CameraFocus() { return Current().cameraFocus; }
SoundSettings& GameSettings::Sound() { return Current().sound; }
PhysicsSettings& GameSettings::Physics() { return Current().physics; }

const DynamicPhysicsSettings* GameSettings::GetDynamicPhysicsSettings(std::string_view aName) {
  // The name must match exactly, letter case included, unlike the attractor lookup. An unknown
  // name gives null.
  for (const DynamicPhysicsSettings& s : Current().dynamicPhysicsSettings)
    if (s.settingName == aName) return &s;
  return nullptr;
}

// Keeps the order of the list and any repeated names, so position i here is preset i there.
std::vector<std::string> GameSettings::GetDynamicPhysicsSettingsNames() {
  std::vector<std::string> names;
  for (const DynamicPhysicsSettings& s : Current().dynamicPhysicsSettings) names.push_back(s.settingName);
  return names;
}

std::string GameSettings::GetDefaultDynamicPhysicsName() {
  const auto& list = Current().dynamicPhysicsSettings;
  // Calling front() on an empty vector is undefined, so that case returns an empty name with a
  // warning. Otherwise the first preset is the default, which gives the order of the list a
  // meaning.
  if (list.empty()) {
    engine::Log::Warning("GameSettings has no dynamic physics presets");
    return {};
  }
  return list.front().settingName;
}

}  // namespace trickshot
