// A shot the player makes, as the script of the app's scripted input says it, and the ways each
// weapon is aimed. A plan of shots is written out as a --script file: per shot, "at Nf" (the frame
// of the aim), "aim YAW DIST", "wait Hf" (the hold: 4 frames, past the aim lag, or longer for a
// katana held while enemies come into reach) and "fire".
#pragma once

#include "src/player/bullet_type.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trickshot::solver {

// What a weapon's aim is made of: the yaw always; the drag distance when it throws (the throw
// goes farther with a longer drag); the katana cuts close by, so its yaw counts coarsely and the
// moment of the release much more.
enum class AimKind { Straight, Thrown, Melee };
AimKind AimKindOf(BulletType type);

struct Shot {
  static constexpr float kDefaultDistance = 2;  // the aim command's default drag
  static constexpr int kHoldFrames = 4;         // from the aim to the release: past the three-sample aim lag

  float yaw = 0;                      // degrees, 0 = +Z, 90 = +X
  float distance = kDefaultDistance;  // drag length in world units
  int64_t frame = 0;                  // frame of the aim command (the press)
  int64_t hold = kHoldFrames;         // frames from the press to the release, at least kHoldFrames

  int64_t ReleaseFrame() const { return frame + hold; }

  // The same shot as the script file says it: yaw to a thousandth of a degree, distance to a
  // hundredth of a unit, so a shot read back from its file is this shot exactly.
  Shot Rounded() const;
  // "at 48f\naim 12.345 2.00\nwait 4f\nfire\n".
  std::string Script() const;
  // The press alone, held until another script releases it: "at 48f\naim 12.345 2.00\n".
  std::string Press() const;
  bool operator==(const Shot&) const = default;
};

// The script of a whole plan, each shot after the one before.
std::string PlanScript(const std::vector<Shot>& shots);

// A yaw in (-180, 180].
float NormalizedYaw(float yaw);

}  // namespace trickshot::solver
