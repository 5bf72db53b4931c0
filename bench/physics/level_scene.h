// A shipped level's physics scene, taken from the game itself: the level is played headless by its
// solution through the app's own loop, and once it has loaded, every solid collider our world holds
// is read back (its body's kind, pose, mass, drag, layer and surface; the collider's shape and frame
// in the body) together with the world's settings, layer matrix and joints. Each shot the player
// fires is kept as a ray (the bullet's first stretch of path) and the step it left at, and each
// kinematic body that turns dynamic (a character let go as a ragdoll) as the step and pose it did.
#pragma once

#include "bench/physics/bench_scenes.h"

#include <string>

namespace bench {

// What the replay leaves out of the level, counted when the scene was taken.
struct LevelLeftOut {
  int triggers = 0;          // trigger colliders: they report overlaps and push nothing
  int joints = 0;            // joints to a body the replay does not hold
  int frozenBodies = 0;      // bodies with frozen axes (replayed free)
  int continuousBodies = 0;  // bodies with continuous collision (replayed discrete)
  int mixedSurfaces = 0;     // bodies whose colliders have different surfaces (the first one's is used)
};

struct LevelScene {
  SceneDesc scene;
  LevelLeftOut leftOut;
  int framesPlayed = 0;
  std::string error;  // empty when the scene was taken
};

// Plays the level of funnel C named `name` ("L13") from the repository root (or
// TRICKSHOT_SOURCE_DIR) and takes its scene; each shot's ray carries `shotImpulse` N s.
LevelScene TakeLevelScene(const std::string& name, float shotImpulse);

}  // namespace bench
