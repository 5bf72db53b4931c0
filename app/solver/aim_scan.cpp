/*
 * Builds the list of aims to try for the next shot by querying the physics world as it stands,
 * without firing anything. The current weapon picks one of three ways: straight shots sweep the
 * full circle and merge neighbouring yaws whose paths meet the same things, thrown shots walk a
 * grid of yaws and distances, and melee takes a plain ring of yaws. Aims that meet nothing
 * affectable stay in the list with `promising` false, so callers have to read that flag. Object
 * addresses serve as identities within a scan, so signatures mean nothing once the level's objects
 * change.
 */
#include "app/solver/aim_scan.h"

#include "app/solver/level_host.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/objects/base_object.h"
#include "src/player/player_controller.h"
#include "src/player/shot_path.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace trickshot::solver {

using engine::Vec3;

namespace {

constexpr float kFallbackDistance = 60;  // a weapon setting without a range

// Yaw 0 points along +z and 90 along +x; the result is a flat unit vector.
Vec3 Direction(float yawDegrees) {
  const float r = glm::radians(yawDegrees);
  return {std::sin(r), 0, std::cos(r)};
}

// Height is ignored. Clamping t keeps the nearest point on the segment, and a zero-length segment
// falls back to a. For p (3, 4), a (0, 0) and b (0, 10) in x and z, t is 0.4 and the distance 3.
float FlatDistanceToSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const engine::Vec2 P(p.x, p.z), A(a.x, a.z), B(b.x, b.z);
  const engine::Vec2 ab = B - A;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(P - A, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(P - (A + ab * t));
}

// Looks upward from the rigidbody's node when there is one, so a hit on any collider of a body
// resolves to the same prop. Null means plain geometry without a prop.
BaseObject* PropOf(const engine::RaycastHit& hit) {
  if (!hit.collider) return nullptr;
  engine::SceneObject& node = hit.rigidbody ? hit.rigidbody->sceneObject() : hit.collider->sceneObject();
  return node.GetComponentInParent<BaseObject>();
}

// A prop that a shot can kill or move (walls, floors and the player himself are not).
bool Affectable(const BaseObject* prop) {
  return prop && prop->objectType != ObjectType::StaticObject && prop->objectType != ObjectType::Floor &&
         prop->objectType != ObjectType::Player;
}

// The position is a snapshot taken when the scan starts.
struct Mover {
  const BaseObject* prop;
  Vec3 position;
};

// The targets that walk a route: where a shot meets them depends on when it is fired. (A walking
// hostage matters only where a path meets him, which the path's own list of props says.)
std::vector<Mover> Movers(const LevelHost& host) {
  std::vector<Mover> movers;
  for (BaseObject* prop : host.Props()) {
    const Character* c = prop->GetComponent<Character>();
    if (c && !c->HasBeenHit() && c->shouldMove && c->waypoints.size() >= 2 &&
        c->characterType == Character::CharacterTypeEnum::Target)
      movers.push_back({prop, prop->transform().position()});
  }
  return movers;
}

// What a straight shot at `yaw` meets, prop by prop, pellet by pellet: equal lists, equal paths.
struct PathSignature {
  // Addresses of props, or of colliders that belong to no prop, in the order met; an odd value
  // marks a mover passed nearby and 0 ends a pellet.
  std::vector<uintptr_t> items;
  bool promising = false;
  bool nearMover = false;
};

PathSignature SignatureOf(float yaw, const Muzzle& muzzle, const BulletSetting& setting,
                          const std::vector<Mover>& movers, const AimScanSettings& s) {
  LayerManager* layers = LayerManager::Instance();
  // The layer manager lists layers to ignore, so the masks are inverted. The gun mask shapes the
  // path and the bullet mask decides what is met along it.
  const uint32_t gunMask = layers ? ~layers->GunRayCastIgnoreLayers() : engine::kAllLayers;
  const uint32_t bulletMask = layers ? ~layers->BulletRayCastIgnoreLayers() : engine::kAllLayers;
  const bool explodes = setting.explodeRadius > 0;
  const int bounces = explodes ? 1 : std::max(1, setting.maxBounces);
  const float range = setting.maxDistance > 0 ? setting.maxDistance : kFallbackDistance;
  const int pellets = std::max(1, setting.bulletsPrShot);
  const Vec3 from = muzzle.At(yaw);
  PathSignature sig;
  // Consecutive repeats collapse, so a prop with several colliders in a row counts once: A, A, B,
  // A becomes A, B, A.
  auto add = [&](uintptr_t id) {
    if (sig.items.empty() || sig.items.back() != id) sig.items.push_back(id);
  };
  for (int i = 0; i < pellets; ++i) {
    // Spreads pellets evenly from -angleSpread to +angleSpread: three pellets with a spread of 10
    // fly at yaw - 10, yaw and yaw + 10. The test avoids dividing by zero for one pellet.
    const float f = pellets >= 2 ? float(i) / float(pellets - 1) : 0.0f;
    const float pelletYaw = yaw + setting.angleSpread * 2 * f - setting.angleSpread;
    std::vector<Vec3> normals;
    const std::vector<Vec3> path = ShotPath::GetPath(from, Direction(pelletYaw), gunMask, normals, range, bounces);
    for (size_t k = 0; k + 1 < path.size(); ++k) {
      const Vec3 d = path[k + 1] - path[k];
      const float length = glm::length(d);
      // Too short a leg has no usable direction, and the division below needs a length.
      if (length < 1e-4f) continue;
      // The extra 0.01 lets the surface that ends the leg count as a hit. Sorting matters because
      // signatures compare by order.
      std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(path[k], d / length, length + 0.01f, bulletMask);
      std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
      for (const engine::RaycastHit& hit : hits) {
        BaseObject* prop = PropOf(hit);
        add(prop ? reinterpret_cast<uintptr_t>(prop) : reinterpret_cast<uintptr_t>(hit.collider));
        if (Affectable(prop)) sig.promising = true;
      }
      for (const Mover& m : movers)
        if (FlatDistanceToSegment(m.position, path[k], path[k + 1]) < s.nearMover) {
          add(reinterpret_cast<uintptr_t>(m.prop) | 1u);  // props are aligned: the low bit tags "near"
          sig.promising = sig.nearMover = true;
        }
    }
    // The blast is taken at the path's last point. Sorting and removing repeats turns the overlap
    // into a set, so the query's order cannot make equal blasts look different.
    if (explodes && path.size() >= 2) {
      std::vector<uintptr_t> reached;
      for (engine::Collider* c : engine::Physics::OverlapSphere(path.back(), setting.explodeRadius, bulletMask))
        if (BaseObject* prop = c->sceneObject().GetComponentInParent<BaseObject>(); Affectable(prop))
          reached.push_back(reinterpret_cast<uintptr_t>(prop));
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      for (uintptr_t r : reached) add(r);
      if (!reached.empty()) sig.promising = true;
    }
    // Pushed directly, so `add` cannot merge the last prop of one pellet with the first of the
    // next.
    sig.items.push_back(0);  // pellets apart
  }
  return sig;
}

std::vector<AimCandidate> StraightCandidates(const LevelHost& host, const PlayerController& player,
                                             const BulletSetting& setting, const AimScanSettings& s) {
  const Muzzle muzzle(player, setting.bulletType);
  const std::vector<Mover> movers = Movers(host);
  // The step is recomputed from a whole number of samples so that they close the circle exactly: a
  // yawStep of 0.7 gives 514 samples about 0.7004 apart.
  const int n = std::max(8, int(std::lround(360.0f / s.yawStep)));
  const float step = 360.0f / float(n);
  struct Run {
    int first, count;
    PathSignature sig;
  };
  std::vector<Run> runs;
  for (int j = 0; j < n; ++j) {
    // Each sample sits in the middle of its cell; with a step of 0.1 the first is -179.95.
    PathSignature sig = SignatureOf(-180.0f + step * (float(j) + 0.5f), muzzle, setting, movers, s);
    if (!runs.empty() && runs.back().sig.items == sig.items) ++runs.back().count;
    else runs.push_back({j, 1, std::move(sig)});
  }
  // The circle closes: the last run and the first are one when they meet the same things.
  if (runs.size() > 1 && runs.front().sig.items == runs.back().sig.items) {
    // The merged run starts at a negative index. With 3600 samples, a last run of 10 and a first
    // run of 5 become first -10, count 15, or -181 to -179.5 degrees, so `from` can lie below
    // -180.
    runs.front().first = runs.back().first - n;
    runs.front().count += runs.back().count;
    runs.pop_back();
  }
  std::vector<AimCandidate> out;
  for (const Run& r : runs) {
    AimCandidate c;
    c.from = -180.0f + step * float(r.first);
    c.to = c.from + step * float(r.count);
    c.promising = r.sig.promising;
    c.yaw = NormalizedYaw((c.from + c.to) / 2);
    out.push_back(c);
    // Near a walker the interval says little: where the bullet meets him depends on when.
    if (r.sig.nearMover && c.to - c.from > s.moverStep)
      for (float y = c.from + s.moverStep / 2; y < c.to; y += s.moverStep) {
        // Extras keep the interval's bounds and flag and come on top of its midpoint: 10 to 12
        // degrees with a moverStep of 1 yields 11, then 10.5 and 11.5.
        AimCandidate extra = c;
        extra.yaw = NormalizedYaw(y);
        out.push_back(extra);
      }
  }
  return out;
}

std::vector<AimCandidate> ThrownCandidates(const LevelHost& host, const PlayerController& player,
                                           const BulletSetting& setting, const AimScanSettings& s) {
  const Muzzle muzzle(player, setting.bulletType);
  const std::vector<Mover> movers = Movers(host);
  LayerManager* layers = LayerManager::Instance();
  const uint32_t mask = layers ? ~layers->BulletRayCastIgnoreLayers() : engine::kAllLayers;
  // At least 2 even for a small blast; a radius of 3 gives 4.
  const float reach = std::max(setting.explodeRadius, 1.0f) + 1.0f;
  std::vector<AimCandidate> out;
  // Yaws are cell centres, distances start at one step. With the default settings that is 120 yaws
  // by 14 distances. The 1e-3 keeps the last distance when the float sum drifts slightly above the
  // maximum.
  for (float yaw = -180.0f + s.thrownYawStep / 2; yaw < 180.0f; yaw += s.thrownYawStep)
    for (float distance = s.thrownDistanceStep; distance <= s.thrownDistanceMax + 1e-3f; distance += s.thrownDistanceStep) {
      const std::vector<Vec3> arc = ShotPath::GetThrowPath(setting, muzzle.At(yaw), Direction(yaw), distance);
      // The landing point is read with back(), which needs a non-empty arc.
      if (arc.empty()) continue;
      AimCandidate c;
      c.yaw = yaw;
      c.distance = distance;
      c.from = yaw - s.thrownYawStep / 2;
      c.to = yaw + s.thrownYawStep / 2;
      for (engine::Collider* hit : engine::Physics::OverlapSphere(arc.back(), reach, mask))
        if (Affectable(hit->sceneObject().GetComponentInParent<BaseObject>())) c.promising = true;
      // Movers get extra reach, since they may walk towards the landing point during the flight.
      // This distance includes height, unlike the one for straight shots.
      for (const Mover& m : movers)
        if (glm::length(m.position - arc.back()) < reach + s.nearMover) c.promising = true;
      out.push_back(c);
    }
  return out;
}

// No geometry is checked, so every aim is promising. A step of 15 gives 24 yaws, from -172.5 to
// 172.5.
std::vector<AimCandidate> MeleeCandidates(const AimScanSettings& s) {
  std::vector<AimCandidate> out;
  for (float yaw = -180.0f + s.meleeYawStep / 2; yaw < 180.0f; yaw += s.meleeYawStep)
    out.push_back({yaw, Shot::kDefaultDistance, yaw - s.meleeYawStep / 2, yaw + s.meleeYawStep / 2, true});
  return out;
}

}  // namespace

// The spawn point falls back from the weapon's own visual to startPoint, then to the player's
// position. If several visuals match the type, the last one wins.
Muzzle::Muzzle(const PlayerController& player, BulletType type) {
  const engine::Transform& t = player.transform();
  position_ = t.position();
  euler_ = t.eulerAngles();
  Vec3 spawn = player.startPoint ? player.startPoint->transform().position() : position_;
  for (const PlayerController::WeaponVisual& v : player.weaponVisuals)
    if (v.bulletType == type && v.projectileSpawn) spawn = v.projectileSpawn->transform().position();
  // Undoing the current rotation stores the offset in the player's local frame, so `At` can turn
  // it to any yaw.
  offset_ = glm::inverse(t.rotation()) * (spawn - position_);
}

// Only the yaw is replaced; the player's present pitch and roll are kept.
Vec3 Muzzle::At(float yaw) const { return position_ + engine::math::Euler(euler_.x, yaw, euler_.z) * offset_; }

// An empty list means there is no player, no controller or no setting for the current weapon.
std::vector<AimCandidate> AimScan::Candidates(const LevelHost& host, const AimScanSettings& settings) {
  const PlayerController* player = host.player();
  const GameController* controller = host.controller();
  if (!player || !controller) return {};
  const BulletType type = controller->CurrentBulletType();
  const BulletSetting* setting = GameSettings::Player().GetBulletSetting(type);
  if (!setting) return {};
  switch (AimKindOf(type)) {
    case AimKind::Thrown: return ThrownCandidates(host, *player, *setting, settings);
    case AimKind::Melee: return MeleeCandidates(settings);
    case AimKind::Straight: break;
  }
  return StraightCandidates(host, *player, *setting, settings);
}

}  // namespace trickshot::solver
