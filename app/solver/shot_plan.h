// A shot the player makes, as the script of the app's scripted input says it, and the ways each
// weapon is aimed. A plan of shots is written out as a --script file: per shot, "at Nf" (the frame
// of the aim), "aim YAW DIST", "wait 4f" (past the aim lag) and "fire".
#pragma once

#include "src/player/bullet_type.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trickshot::solver {

// What a weapon's aim is made of: the yaw always; the drag distance when it throws (the throw
// goes farther with a longer drag); the katana cuts close by, so only its yaw counts, coarsely.
enum class AimKind { Straight, Thrown, Melee };
AimKind AimKindOf(BulletType type);

struct Shot {
  static constexpr float kDefaultDistance = 2;  // the aim command's default drag
  static constexpr int kHoldFrames = 4;         // from the aim to the release: past the three-sample aim lag

  float yaw = 0;                      // degrees, 0 = +Z, 90 = +X
  float distance = kDefaultDistance;  // drag length in world units
  int64_t frame = 0;                  // frame of the aim command; the release comes kHoldFrames later

  // The same shot as the script file says it: yaw to a thousandth of a degree, distance to a
  // hundredth of a unit, so a shot read back from its file is this shot exactly.
  Shot Rounded() const;
  // "at 48f\naim 12.345 2.00\nwait 4f\nfire\n".
  std::string Script() const;
  bool operator==(const Shot&) const = default;
};

// The script of a whole plan, each shot after the one before.
std::string PlanScript(const std::vector<Shot>& shots);

// A yaw in (-180, 180].
float NormalizedYaw(float yaw);

}  // namespace trickshot::solver
