// The recipes of the sound effects: one function per sound name, each rendering variant
// `variant` (0-based) from the random source it is given. Levels are rough; the catalogue brings
// every clip to its loudness class afterwards.
#pragma once

#include "tools/sounds/dsp.h"

namespace trickshot::soundgen::effects {

Samples PopupOpen(Rng& rng, int variant);
Samples PopupClose(Rng& rng, int variant);
Samples Fail(Rng& rng, int variant);
Samples Success(Rng& rng, int variant);
Samples StartLevel(Rng& rng, int variant);
Samples ButtonTap(Rng& rng, int variant);
Samples MenuClick(Rng& rng, int variant);
Samples ButtonToggle(Rng& rng, int variant);
Samples BombExplosion(Rng& rng, int variant);
Samples GrenadeExplosion(Rng& rng, int variant);
Samples RpgExplosion(Rng& rng, int variant);
Samples BossDead(Rng& rng, int variant);
Samples BossDeadWoosh(Rng& rng, int variant);
Samples BossLaugh(Rng& rng, int variant);
Samples BossHit(Rng& rng, int variant);
Samples DestructableHit(Rng& rng, int variant);
Samples EnemyHit(Rng& rng, int variant);
Samples EnemyHitVoice(Rng& rng, int variant);
Samples BloodSplat(Rng& rng, int variant);
Samples PistolShot(Rng& rng, int variant);
Samples ShotgunShot(Rng& rng, int variant);
Samples RpgLaunch(Rng& rng, int variant);
Samples Ricochet(Rng& rng, int variant);
Samples SlowMotionImpact(Rng& rng, int variant);
Samples SlowMotionWoosh(Rng& rng, int variant);
Samples Domino(Rng& rng, int variant);
Samples Aim(Rng& rng, int variant);
Samples DynamicSmash(Rng& rng, int variant);
Samples RadioStatic(Rng& rng, int variant);
Samples GrenadeEquip(Rng& rng, int variant);
Samples GrenadeThrow(Rng& rng, int variant);
// Exactly `kGrenadeTimerSeconds` long: beeps that speed up and end with the fuse.
inline constexpr float kGrenadeTimerSeconds = 2.0f;
Samples GrenadeTimer(Rng& rng, int variant);
Samples KatanaEquip(Rng& rng, int variant);
Samples KatanaSlash(Rng& rng, int variant);
Samples PistolEquip(Rng& rng, int variant);
Samples RpgEquip(Rng& rng, int variant);
Samples ShotgunReload(Rng& rng, int variant);
// A force field forming (a rising shimmer) and dissolving (the same falling, with a fizz).
Samples ShieldOn(Rng& rng, int variant);
Samples ShieldOff(Rng& rng, int variant);

}  // namespace trickshot::soundgen::effects
