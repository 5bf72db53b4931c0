/*
 * Predicts flights by casting rays into the scene as it stands, without moving anything. GetPath
 * walks the straight stretches between ricochets. PredictFlight sweeps those stretches under a
 * second layer mask, collects the characters on the way and asks GetPath for a fresh path when the
 * sweep strikes something other than a body. Both take their turns from BounceDirection, so
 * corners behave alike in them. Throws are separate: GetThrowDirection gives the launch velocity
 * and GetThrowPath steps it under gravity until a ray hits.
 */
#include "src/player/shot_path.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "src/game/layer_manager.h"
#include "src/characters/character.h"
#include "src/objects/base_object.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

namespace {
// A prop this close to a ricochet point meets the struck one there. Rays that start this near a
// shape do not see it (its rounded edges included), so a corner is found by this reach instead.
constexpr float kCornerReach = 0.06f;
}  // namespace

engine::Vec3 ShotPath::BounceDirection(const engine::Vec3& point, const engine::Vec3& incoming,
                                       const engine::Vec3& normal, const engine::Collider* struck,
                                       uint32_t layerMask) {
  const engine::Vec3 flatNormal(normal.x, 0, normal.z);
  // The flat normal has no y, so the mirror turns only x and z and the shot keeps its vertical
  // part.
  const engine::Vec3 mirrored = engine::math::Reflect(incoming, flatNormal);
  for (engine::Collider* other : engine::Physics::OverlapSphere(point, kCornerReach, layerMask)) {
    if (other == struck) continue;
    // Points from the other prop's surface to the shot. Example: incoming (0.6,0,0.8) on a face
    // with normal (0,0,-1) mirrors to (0.6,0,-0.8). A door 0.03 away on the +x side gives away
    // (-0.03,0,0), the dot product is -0.018, and the shot returns along (-0.6,0,-0.8).
    engine::Vec3 away = point - other->ClosestPoint(point);
    away.y = 0;
    if (!(glm::length(away) > 1e-6f)) continue;  // inside it, or a shape without a nearest point
    // Mirrored into a prop that meets the struck one: a corner, which sends the shot back the way it
    // came, as a bounce off each face would.
    if (glm::dot(mirrored, away) < 0) return engine::Vec3(-incoming.x, mirrored.y, -incoming.z);
  }
  return mirrored;
}

std::vector<engine::Vec3> ShotPath::GetPath(const engine::Vec3& start, const engine::Vec3& aimDirection,
                                            uint32_t layerMask, std::vector<engine::Vec3>& normals,
                                            float maxDistance, int maxBounces) {
  std::vector<engine::Vec3> path{start};
  // Normals match the path by index for the start and the ricochets only. An end point in open air
  // adds none, so this list can be shorter than the path.
  normals.assign(1, engine::Vec3(0));
  if (maxBounces <= 0) return path;
  engine::Vec3 from = start;
  engine::Vec3 direction = aimDirection;
  float remaining = maxDistance;
  for (int bounce = 0; bounce < maxBounces; ++bounce) {
    std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(from, direction, remaining, layerMask);
    // A miss changes neither the position nor the direction, so with maxBounces 3 a clear shot
    // gives the start and then the same end point three times.
    if (hits.empty()) {
      path.push_back(from + direction * remaining);  // repeated on every remaining bounce
      continue;
    }
    const engine::RaycastHit& nearest =
        *std::min_element(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    if (nearest.distance > remaining) {
      path.push_back(from + direction * remaining);
      return path;
    }
    // The limit covers the whole path: with 10 left and a hit 4 away, the next ray reaches 6.
    remaining -= glm::length(nearest.point - from);
    path.push_back(nearest.point);
    engine::Vec3 normal = nearest.normal;
    normal.y = 0;
    normals.push_back(normal);
    direction = BounceDirection(nearest.point, direction, normal, nearest.collider, layerMask);
    from = nearest.point;
    if (nearest.collider)
      if (auto* prop = nearest.collider->sceneObject().GetComponentInParent<BaseObject>(true);
          prop && prop->killBulletOnHit)
        return path;
  }
  // Once the last allowed bounce is used, the path stops at that ricochet point, even with
  // distance left.
  return path;
}

uint32_t ShotPath::PathMask() {
  LayerManager* layers = LayerManager::Instance();
  if (!layers) return engine::kAllLayers;
  // GunRayCastIgnoreLayers is already a bit mask, while playerLayer is an index and has to be
  // shifted into one.
  return ~(layers->GunRayCastIgnoreLayers() | (1u << layers->playerLayer));
}

uint32_t ShotPath::SweepMask() {
  LayerManager* layers = LayerManager::Instance();
  return layers ? ~layers->BulletRayCastIgnoreLayers() : engine::kAllLayers;
}

PredictedFlight ShotPath::PredictFlight(const engine::Vec3& start, const engine::Vec3& direction,
                                        const BulletSetting& setting) {
  PredictedFlight flight;
  flight.points.push_back(start);
  LayerManager* layers = LayerManager::Instance();
  std::vector<engine::Vec3> normals;
  std::vector<engine::Vec3> path = GetPath(start, direction, PathMask(), normals, setting.maxDistance, setting.maxBounces);
  float travelled = 0;
  // Each leg is a path the bullet flies until its sweep meets a prop it ricochets off; legs only
  // shorten, and the cap keeps two props facing each other from looping.
  for (int leg = 0; leg < 32; ++leg) {
    bool ricochet = false;
    for (size_t k = 1; k < path.size() && !ricochet; ++k) {
      const engine::Vec3 a = path[k - 1], b = path[k];
      const float length = glm::length(b - a);
      // Skips the repeated end points of GetPath, which would otherwise divide by zero below.
      if (length < 1e-5f) continue;
      const engine::Vec3 d = (b - a) / length;
      std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(a, d, length, SweepMask());
      // Nearest first, so characters are listed in flight order and nothing behind the first
      // ricochet or surviving boss counts.
      std::sort(hits.begin(), hits.end(), [](auto& x, auto& y) { return x.distance < y.distance; });
      for (const engine::RaycastHit& hit : hits) {
        if (!hit.collider) continue;
        engine::SceneObject& node = hit.rigidbody ? hit.rigidbody->sceneObject() : hit.collider->sceneObject();
        if (BaseObject* prop = node.GetComponentInParent<BaseObject>();
            prop && prop->objectType == ObjectType::Character)
          if (Character* c = prop->characterObj.get(); c && !c->HasBeenHit()) {
            // One character can be met again, through another collider or after a ricochet, but is
            // listed once.
            if (std::find(flight.characters.begin(), flight.characters.end(), c) == flight.characters.end())
              flight.characters.push_back(c);
            if (c->IsBoss() && c->bossHealth > 1) {  // it absorbs the hit and stops the bullet
              flight.points.push_back(hit.point);
              return flight;
            }
          }
        const int layer = node.layer();
        if (layers && (layer == layers->characterLayer || layer == layers->characterPart || layer == layers->playerLayer))
          continue;  // bodies are passed through
        engine::Vec3 reflected = BounceDirection(hit.point, d, hit.normal, hit.collider, PathMask());
        reflected.y = 0;
        // Only the part of the segment flown before the hit counts. With maxDistance 20, 5 flown
        // earlier and a hit 3 into this segment, the new path gets 12.
        travelled += glm::length(hit.point - a);
        flight.points.push_back(hit.point);
        // The new path starts at the hit point, already stored above, which is why k starts at 1.
        // With maxBounces 5, a hit on segment 1 leaves 3 bounces, and one on segment 3 gets the
        // minimum of 2. Since k restarts with each leg, bounces of earlier legs are not deducted.
        path = GetPath(hit.point, engine::math::SafeNormalize(reflected), PathMask(), normals,
                       std::max(0.0f, setting.maxDistance - travelled), std::max(2, setting.maxBounces - int(k) - 1));
        ricochet = true;
        break;
      }
      if (!ricochet) {
        travelled += length;
        flight.points.push_back(b);
      }
    }
    if (!ricochet) break;
  }
  return flight;
}

float ShotPath::CalculateJumpSpeed(float jumpHeight, float gravity) {
  // Gravity's y is negative for a downward pull, hence the absolute value: height 1.25 and gravity
  // -10 give the root of 25, a speed of 5.
  return std::sqrt(std::fabs(2.0f * jumpHeight * gravity));
}

engine::Vec3 ShotPath::GetThrowDirection(const BulletSetting& setting, const engine::Vec3& direction, float force) {
  engine::Vec3 flat(direction.x, 0, direction.z);
  // Force scales the horizontal part alone, so a stronger throw goes farther but rises no higher.
  flat = engine::math::SafeNormalize(flat) * (setting.throwStrengthMultiplier * force);
  float vertical = CalculateJumpSpeed(setting.trajectoryApex, engine::Physics::gravity().y);
  return {flat.x, vertical, flat.z};
}

std::vector<engine::Vec3> ShotPath::GetThrowPath(const BulletSetting& setting, const engine::Vec3& pos,
                                                 const engine::Vec3& direction, float force) {
  std::vector<engine::Vec3> points;
  engine::Vec3 v = GetThrowDirection(setting, direction, force);
  engine::Vec3 p = pos;
  const float dt = engine::Time::fixedDeltaTime();
  const engine::Vec3 g = engine::Physics::gravity();
  uint32_t mask = engine::kAllLayers;
  if (LayerManager* layers = LayerManager::Instance()) mask &= ~(1u << layers->triggerLayer);
  for (int step = 0; step < 100; ++step) {
    // Velocity is updated before position, so the first point already includes one step of
    // gravity. The start position itself is not in the list.
    v += g * dt;
    engine::Vec3 next = p + v * dt;
    // The ray looks three steps ahead: at speed 10 with a step of 0.02 the point moves 0.2 and the
    // ray covers 0.6. The arc can therefore jump straight to a hit up to three steps away.
    float length = glm::length(v) * dt * 3;
    if (auto hit = engine::Physics::Raycast(p, engine::math::SafeNormalize(v), length, mask)) {
      engine::Log::Detail("rh {}", hit->collider ? hit->collider->sceneObject().name() : std::string());
      points.push_back(hit->point);
      return points;
    }
    points.push_back(next);
    p = next;
  }
  return points;
}

}  // namespace trickshot
