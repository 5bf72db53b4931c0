// Shot paths decided before a shot is fired: the straight path with ricochets that every bullet
// follows, and the ballistic arc of a thrown grenade. The player controller exposes them as its
// GetPath, GetThrowDirection and GetThrowPath.
#pragma once

#include "engine/core/math.h"
#include "src/game/game_settings.h"

#include <cstdint>
#include <vector>

namespace trickshot {

class Character;
}  // namespace trickshot
namespace engine {
class Collider;
}
namespace trickshot {

// Where a fired bullet will go: the points it turns at (ricochets off walls and off props its
// sweep meets) and the characters it passes through, as far as the scene stands still.
struct PredictedFlight {
  std::vector<engine::Vec3> points;
  std::vector<Character*> characters;  // in the order they are hit; a surviving boss ends the flight
};

class ShotPath {
 public:
  // The layers shot paths bounce on: those outside LayerManager::GunRayCastIgnoreLayers, less the
  // player's own layer (bullets pass through the player's body as through characters).
  static uint32_t PathMask();
  // The layers a flying bullet's sweep meets (outside BulletRayCastIgnoreLayers).
  static uint32_t SweepMask();
  // The flight of a bullet fired from `start` along `direction` with `setting`, step by step as
  // Bullet flies it: the path of GetPath, each segment swept for what the bullet would meet there.
  static PredictedFlight PredictFlight(const engine::Vec3& start, const engine::Vec3& direction,
                                       const BulletSetting& setting);
  // The path from `start` along `aimDirection`: the start, then every ricochet point, then the end.
  // `normals` gets the zero vector, then each ricochet's normal with y set to 0 (not renormalised).
  // Rays test the layers of `layerMask`; a prop whose BaseObject kills bullets ends the path.
  static std::vector<engine::Vec3> GetPath(const engine::Vec3& start, const engine::Vec3& aimDirection,
                                           uint32_t layerMask, std::vector<engine::Vec3>& normals, float maxDistance,
                                           int maxBounces);
  // The direction a shot leaves `point` in after striking `struck` there along `incoming`: mirrored
  // in the struck face's flat `normal`, or, where that would send it into another prop of
  // `layerMask` meeting the struck one at that point (a door closed against a wall), back the way
  // it came.
  static engine::Vec3 BounceDirection(const engine::Vec3& point, const engine::Vec3& incoming,
                                      const engine::Vec3& normal, const engine::Collider* struck, uint32_t layerMask);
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
