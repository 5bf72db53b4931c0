// AimScan: the aims worth trying for the next shot, found from the level's geometry without
// running the game. A straight shot's path (the same ShotPath the aim line and the bullets use,
// one per pellet) changes only at geometric events: where a ray starts to miss a wall's corner or
// to cross a character, so the yaws fall into intervals over which the path meets the same props
// in the same order. One aim per interval stands for it; intervals that meet only walls and floors
// cannot kill or move anything and are left out, and intervals passing near a walking target are
// sampled more densely, since the target moves while the bullet flies. Thrown shots are a
// grid of yaws and drag distances kept where the predicted arc lands near something; the katana
// cuts close by, so a coarse ring of yaws does.
#pragma once

#include "app/solver/shot_plan.h"
#include "engine/core/math.h"

#include <vector>

namespace trickshot {
class PlayerController;
}

namespace trickshot::solver {

class LevelHost;

// The player's figure turned to `yaw`, as an aim turns it: where the weapon's shots leave from.
class Muzzle {
 public:
  Muzzle(const PlayerController& player, BulletType type);
  engine::Vec3 At(float yaw) const;

 private:
  engine::Vec3 position_{0}, euler_{0}, offset_{0};
};

struct AimCandidate {
  float yaw = 0;
  float distance = Shot::kDefaultDistance;
  float from = 0, to = 0;  // the yaw interval (degrees) this aim stands for
  bool promising = false;  // its path meets something a shot can kill or move
};

struct AimScanSettings {
  float yawStep = 0.1f;      // the geometric scan's step over the full circle
  float nearMover = 1.2f;    // a path this close to a walking target may meet it while the bullet flies
  float moverStep = 1.0f;    // the sampling step inside intervals near a walking target
  float thrownYawStep = 3.0f;
  float thrownDistanceStep = 0.5f;
  float thrownDistanceMax = 7.0f;
  float meleeYawStep = 15.0f;
};

class AimScan {
 public:
  // The aims for the weapon of the level's next shot, in the level's state now.
  static std::vector<AimCandidate> Candidates(const LevelHost& host, const AimScanSettings& settings);
};

}  // namespace trickshot::solver
