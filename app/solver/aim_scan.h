// AimScan: the aims worth trying for the next shot, found from the level's geometry without
// running the game. A straight shot's path (the same ShotPath the aim line and the bullets use,
// one per pellet) changes only at geometric events: where a ray starts to miss a wall's corner or
// to cross a character, so the yaws fall into intervals over which the path meets the same props
// in the same order. One aim per interval stands for it; intervals that meet only walls and floors
// cannot kill or move anything and are left out, and intervals passing near a walking target are
// sampled more densely, since the target moves while the bullet flies. A path that crosses the
// proximity box of a flat piece sets the piece off, so the boxes it crosses are part of what it
// meets. A rocket's blast stands where its flight first meets a wall or a prop. Thrown shots are a
// grid of yaws and drag distances kept where the predicted arc lands near something. The katana
// cuts what is within its blade's box when it is released, so its aims are the yaws that face
// the characters and props in reach then (and, between two, the yaw that takes both).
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

// The katana's reach around the player's figure: the box of the blade's trigger, ahead of the
// figure and as wide to each side, read from the figure's own parts.
class MeleeReach {
 public:
  explicit MeleeReach(const PlayerController& player);
  // Whether a body of `radius` standing at `p` is inside the box with the figure turned to `yaw`.
  bool Covers(float yaw, const engine::Vec3& p, float radius) const;
  // Whether the box covers it at some yaw: facing it.
  bool Reachable(const engine::Vec3& p, float radius) const;
  // The yaw that faces `p`.
  float BearingTo(const engine::Vec3& p) const;

 private:
  engine::Vec3 pivot_{0};
  float near_ = 0, far_ = 1.8f, halfWidth_ = 1.8f;  // the blade's box in the figure's frame
};

// A prop the katana could cut now, and the yaw that faces it.
struct InReach {
  uintptr_t id = 0;  // the prop, to tell it apart from others
  engine::Vec3 position{0};
  float radius = 0;  // how far it reaches out from its position, flat
  float bearing = 0;
  enum class Kind { Target, Hostage, Prop } kind = Kind::Target;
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
  float meleeSpread = 30.0f;  // the aims either side of a target when a hostage is in reach too
};

class AimScan {
 public:
  // The aims for the weapon of the level's next shot, in the level's state now.
  static std::vector<AimCandidate> Candidates(const LevelHost& host, const AimScanSettings& settings);
  // What the katana can reach now (characters standing, props a cut or a touch can move).
  static std::vector<InReach> MeleeInReach(const LevelHost& host);
  // The katana's aims for what is in reach: each target faced, two targets taken at once where
  // one yaw covers both, and aims turned aside from a target when a hostage is in reach. The aims
  // split the circle's nearby yaws between them.
  static std::vector<AimCandidate> MeleeAims(const LevelHost& host, const std::vector<InReach>& inReach,
                                             const AimScanSettings& settings);
};

}  // namespace trickshot::solver
