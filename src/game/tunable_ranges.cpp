/*
 * Holds the limits of numbers, texts and lists in the game's data, one table per owner type, and
 * hands them to the engine under that type's name. A row gives a field path, a lowest and a
 * highest value and the unit. In a path, [] stands for an element of a list, while the list's own
 * name bounds its count: player.bulletSettings takes 0 to 16 entries, and
 * player.bulletSettings[].speed limits the speed in an entry. The tables are local to this source
 * file, so a new one has an effect only once RegisterTunableRanges registers it.
 */
#include "src/game/tunable_ranges.h"

namespace trickshot {

namespace {

using engine::FieldRange;

// Names, ids and resource paths: long enough for any authored name, short enough for a label.
constexpr double kNameBytes = 64;

// The settings asset. Units: seconds of game time unless "real seconds"; world units (u) for
// lengths; degrees for angles; one physics step is 0.02 s.
const FieldRange kGameSettings[] = {
    {"filePath", 0, 4096, "bytes"},
    // ingame
    {"ingame.onReleaseAimFrameDelay", 0, 60, "aim samples"},
    {"ingame.characterWalkSpeedLimits", 0, 50, "u/s"},
    {"ingame.bossWalkSpeedLimits", 0, 50, "u/s"},
    {"ingame.characterOutlineFadeInTime", 0, 10, "s"},
    {"ingame.characterOutlineFadeOutTime", 0, 10, "s"},
    {"ingame.characterOutlineTargetAlpha", 0, 1, "opacity"},
    {"ingame.characterKillVelocity", 0, 100, "u/s"},
    {"ingame.slowMotionDelayAfterWin", 0, 10, "real s"},
    {"ingame.slowMotionDelayBeforeWinUI", 0, 10, "real s"},
    {"ingame.slowMotionMultiplier", 0.01, 1, "time scale"},
    {"ingame.slowMotionDuration", 0, 60, "s"},
    {"ingame.slowMotionPreRecordBufferFrames", 0, 200, "physics steps"},
    {"ingame.minimumLoseVelocity", 0, 10000, "(u/s)^2"},
    {"ingame.minimumLoseAngularVelocity", 0, 10000, "(rad/s)^2"},
    {"ingame.TwoStarsMultiplier", 1, 10, "x the three-star count"},
    {"ingame.weaponUnlockDelay", 0, 10, "real s"},
    {"ingame.weaponUnlockAnimationCurve.keys", 0, 64, "keys"},
    {"ingame.weaponUnlockSpeed", 0, 100, "bar lengths per s"},
    {"ingame.deactivateAtYPos", -1000, 1000, "u"},
    {"ingame.resuceTextFadeTime", 0, 10, "s"},
    {"ingame.fadeStartDelay", 0, 10, "s"},
    {"ingame.decalMultiplier", 0, 10, "x"},
    {"ingame.bulletKillPlayerGameOverDelay", 0, 10, "s"},
    {"ingame.bossFlashDuration", 0, 10, "s"},
    {"ingame.weaponUnlockPercentStop", 0, 1, "of the bar"},
    {"ingame.levelWhereUnlockWeaponBarStops", 1, 10000, "levels"},
    // player
    {"player.katanaMinimumUnequipDuration", 0, 10, "s"},
    {"player.grenadeMaxFriction", 0, 1000, "friction"},
    {"player.grenadeMaxAngularDrag", 0, 1000, "1/s"},
    {"player.grenadeStopDuration", 0, 60, "s"},
    {"player.bulletSettings", 0, 16, "entries"},
    {"player.bulletSettings[].name", 0, kNameBytes, "bytes"},
    {"player.bulletSettings[].maxDistance", 0, 1000, "u"},
    {"player.bulletSettings[].maxBounces", 0, 16, "ricochets"},
    {"player.bulletSettings[].speed", 0, 1000, "u/s"},
    {"player.bulletSettings[].hitForce", 0, 100000, "force over one step"},
    {"player.bulletSettings[].hitForceBoss", 0, 100000, "force over one step"},
    {"player.bulletSettings[].bulletsPrShot", 0, 32, "projectiles"},
    {"player.bulletSettings[].angleSpread", 0, 90, "degrees"},
    {"player.bulletSettings[].delayBetweenShots", 0, 10, "s"},
    {"player.bulletSettings[].explodeRadius", 0, 50, "u"},
    {"player.bulletSettings[].trajectoryApex", 0, 50, "u"},
    {"player.bulletSettings[].throwStrengthMultiplier", 0, 100, "x"},
    {"player.bulletSettings[].exploadDelay", 0, 30, "s"},
    {"player.aimDeadzone", 0, 10, "u of drag"},
    {"player.joystickCenterDistance", 0, 20, "u"},
    {"player.attractorSettings", 0, 64, "entries"},
    {"player.attractorSettings[].name", 0, kNameBytes, "bytes"},
    // cameraFocus
    {"cameraFocus.fieldOfViewOnStartup", 1, 179, "degrees"},
    {"cameraFocus.fieldOfView", 1, 179, "degrees"},
    {"cameraFocus.zoomInDelay", 0, 10, "s"},
    {"cameraFocus.zoomInDuration", 0, 10, "s"},
    {"cameraFocus.cameraPosition", -1000, 1000, "u"},
    {"cameraFocus.cameraRotation", -360, 360, "degrees"},
    {"cameraFocus.cameraMinOrtho", 0.01, 1000, "u"},
    {"cameraFocus.cameraMaxOrtho", 0.01, 1000, "u"},
    {"cameraFocus.cameraDampX", 0, 10, "s"},
    {"cameraFocus.cameraDampY", 0, 10, "s"},
    {"cameraFocus.cameraDampOrtho", 0, 10, "s"},
    {"cameraFocus.slowMotionDistanceMultiplier", -100, 100, "u"},
    {"cameraFocus.bombCameraShakeDuration", 0, 10, "real s"},
    {"cameraFocus.bombCameraShakePower", 0, 10, "u"},
    {"cameraFocus.averageOverFrames", 1, 600, "frames"},
    {"cameraFocus.minimumFPS", 1, 240, "frames per s"},
    {"cameraFocus.averagesBeforeChanging", 1, 100, "averages"},
    // sound
    {"sound.lowpassTransitionDuration", 0, 10, "real s"},
    {"sound.slowMotionImpactDelay", 0, 10, "real s"},
    // physics
    {"physics.gravityMultipler", 0, 100, "x gravity"},
    {"physics.bombExplosionForce", 0, 1000000, "force"},
    // dynamicPhysicsSettings
    {"dynamicPhysicsSettings", 0, 64, "presets"},
    {"dynamicPhysicsSettings[].settingName", 0, kNameBytes, "bytes"},
    {"dynamicPhysicsSettings[].physicMaterialName", 0, kNameBytes, "bytes"},
    {"dynamicPhysicsSettings[].moveForce", 0, 100000, "force over one step"},
    {"dynamicPhysicsSettings[].mass", 0, 10000, "mass units"},
    {"dynamicPhysicsSettings[].drag", 0, 1000, "1/s"},
    {"dynamicPhysicsSettings[].angularDrag", 0, 1000, "1/s"},
};

// The text data ("TextData"): captions are laid out every frame they show.
const FieldRange kTextData[] = {
    {"textData", 0, 1000, "texts"},
    {"textData[].name", 0, kNameBytes, "bytes"},
    {"textData[].text", 0, 2048, "bytes"},
    {"alertData", 0, 100, "alerts"},
    {"alertData[].name", 0, kNameBytes, "bytes"},
    {"alertData[].header", 0, 2048, "bytes"},
    {"alertData[].body", 0, 2048, "bytes"},
    {"alertData[].buttons", 0, 4, "buttons"},
    {"alertData[].buttons[]", 0, 2048, "bytes"},
};

// A level's root. The shot list is capped as a whole too (kMaxLevelShots, Level::CheckBullets).
const FieldRange kLevel[] = {
    {"groupName", 0, kNameBytes, "bytes"},
    {"saveName", 0, kNameBytes, "bytes"},
    {"amountOfBullets", 0, kMaxLevelShots, "shots"},
    {"amountOfBullets3Stars", 0, kMaxLevelShots, "shots"},
    {"themeName", 0, kNameBytes, "bytes"},
    {"cameraDistance", 0, 200, "u"},
    {"levelBulletTypes", 0, 20, "shot groups"},
    {"levelBulletTypes[].amountOfBullets", 0, kMaxLevelShots, "shots"},
};

// Text rows limit the length in bytes, not characters. With kNameBytes at 64, a meshName of 64
// ASCII letters fits, but one of 22 Chinese characters at three UTF-8 bytes each takes 66 and does
// not. The palette index starts at -1, so code that reads selectedColorIndex must expect a value
// that is no array position.
const FieldRange kBaseObject[] = {
    {"meshName", 0, kNameBytes, "bytes"},
    {"selectedColorIndex", -1, 63, "palette index"},
};

// Each row tests one value against constants, so relations between fields are not covered: a
// bossHealth of 80 with a bossHealthMax of 50 satisfies both rows. Zero lies within both waypoint
// durations, so code that divides by walkToNextDuration has to handle it itself, and an empty
// waypoint list is in range too. bossScale starts at 0.1, which rules out a boss of no size or a
// mirrored one.
const FieldRange kCharacter[] = {
    {"waypoints", 0, 64, "waypoints"},
    {"waypoints[].position", -1000, 1000, "u"},
    {"waypoints[].idleDuration", 0, 3600, "s"},
    {"waypoints[].walkToNextDuration", 0, 3600, "s"},
    {"bossHealthMax", 0, 100, "hits"},
    {"bossHealth", 0, 100, "hits"},
    {"bossScale", 0.1, 10, "x"},
};

const FieldRange kDynamicObjectController[] = {
    {"physicsSettingName", 0, kNameBytes, "bytes"},
    {"moveForce", 0, 100000, "force over one step"},
};

// A radio: its times, its lure and its standing spots.
const FieldRange kAttractorController[] = {
    {"characterDeactivatesDuration", 0, 3600, "s"},
    {"enableForXSecDuration", 0, 3600, "s"},
    {"triggerRadius", 0, 100, "u"},
    {"interactionPoints", 0, 32, "points"},
    {"interactionPoints[].position", -100, 100, "u from the radio"},
};

// A spinner: its preset and its axis (any length; only its direction counts).
const FieldRange kSpinningObject[] = {
    {"physicsSettingName", 0, kNameBytes, "bytes"},
    {"moveForce", 0, 100000, "force over one step"},
    {"spinAxis", -1000, 1000, "axis units"},
};

// A pick-up's flight into the shot that collects it, and the props it switches.
const FieldRange kSwitchPickup[] = {
    {"duration", 0, 60, "s"},
    {"velocityDampening", 0, 1, "x per frame"},
    {"targets", 0, 64, "props"},
};

}  // namespace

// The string ties a table to its owner type, and the paths in the table start from that owner.
void RegisterTunableRanges() {
  // Several lower bounds here keep a value off zero, such as 0.01 for slowMotionMultiplier and 1
  // for averageOverFrames and minimumFPS. The lose limits are squares: the top of 10000 for
  // minimumLoseVelocity stands for 100 u/s. Fields of view stop at 1 and 179 degrees because the
  // tangent of half the angle is 0 at 0 degrees and has no value at 180.
  engine::RegisterFieldRanges("GameSettings", kGameSettings);
  engine::RegisterFieldRanges("TextData", kTextData);
  // By its rows alone a level could have 20 groups of 50 shots, 1000 in all, since a row sees one
  // group at a time. That is why the total needs a separate cap.
  engine::RegisterFieldRanges("Level", kLevel);
  engine::RegisterFieldRanges("BaseObject", kBaseObject);
  engine::RegisterFieldRanges("Character", kCharacter);
  engine::RegisterFieldRanges("DynamicObjectController", kDynamicObjectController);
  engine::RegisterFieldRanges("AttractorController", kAttractorController);
  engine::RegisterFieldRanges("SpinningObject", kSpinningObject);
  // velocityDampening is a factor per frame, and with its top at 1 repeated multiplication cannot
  // make the speed grow.
  engine::RegisterFieldRanges("SwitchPickup", kSwitchPickup);
}

}  // namespace trickshot
