// Shot paths decided before a shot is fired: the straight path with ricochets that every bullet
// follows, and the ballistic arc of a thrown grenade. The player controller exposes them as its
// GetPath, GetThrowDirection and GetThrowPath.
#pragma once

#include "engine/core/math.h"
#include "src/game/game_settings.h"

#include <cstdint>
#include <vector>

namespace trickshot {

class ShotPath {
 public:
  // The path from `start` along `aimDirection`: the start, then every ricochet point, then the end.
  // `normals` gets the zero vector, then each ricochet's normal with y set to 0 (not renormalised).
  // Rays test the layers of `layerMask`; a prop whose BaseObject kills bullets ends the path.
  static std::vector<engine::Vec3> GetPath(const engine::Vec3& start, const engine::Vec3& aimDirection,
                                           uint32_t layerMask, std::vector<engine::Vec3>& normals, float maxDistance,
                                           int maxBounces);
  // The launch velocity of a throw: the horizontal direction times the strength, and the vertical
  // speed that reaches the setting's apex.
  static engine::Vec3 GetThrowDirection(const BulletSetting& setting, const engine::Vec3& direction, float force);
  // Up to 100 points of the predicted arc, one per physics step, ending at the first hit.
  static std::vector<engine::Vec3> GetThrowPath(const BulletSetting& setting, const engine::Vec3& pos,
                                                const engine::Vec3& direction, float force);
  // The vertical speed that reaches `jumpHeight`: sqrt(|2 x height x gravity|).
  static float CalculateJumpSpeed(float jumpHeight, float gravity);
};

}  // namespace trickshot
