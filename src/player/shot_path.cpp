#include "src/player/shot_path.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "src/game/layer_manager.h"
#include "src/objects/base_object.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

std::vector<engine::Vec3> ShotPath::GetPath(const engine::Vec3& start, const engine::Vec3& aimDirection,
                                            uint32_t layerMask, std::vector<engine::Vec3>& normals,
                                            float maxDistance, int maxBounces) {
  std::vector<engine::Vec3> path{start};
  normals.assign(1, engine::Vec3(0));
  if (maxBounces <= 0) return path;
  engine::Vec3 from = start;
  engine::Vec3 direction = aimDirection;
  float remaining = maxDistance;
  for (int bounce = 0; bounce < maxBounces; ++bounce) {
    std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(from, direction, remaining, layerMask);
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
    remaining -= glm::length(nearest.point - from);
    path.push_back(nearest.point);
    engine::Vec3 normal = nearest.normal;
    normal.y = 0;
    normals.push_back(normal);
    direction = engine::math::Reflect(direction, normal);
    from = nearest.point;
    if (nearest.collider)
      if (auto* prop = nearest.collider->sceneObject().GetComponentInParent<BaseObject>(true);
          prop && prop->killBulletOnHit)
        return path;
  }
  return path;
}

float ShotPath::CalculateJumpSpeed(float jumpHeight, float gravity) {
  return std::sqrt(std::fabs(2.0f * jumpHeight * gravity));
}

engine::Vec3 ShotPath::GetThrowDirection(const BulletSetting& setting, const engine::Vec3& direction, float force) {
  engine::Vec3 flat(direction.x, 0, direction.z);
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
    v += g * dt;
    engine::Vec3 next = p + v * dt;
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
