#include "app/solver/aim_scan.h"

#include "app/solver/level_host.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/objects/base_object.h"
#include "src/objects/proximity_trigger.h"
#include "src/player/katana_colliders.h"
#include "src/player/player_controller.h"
#include "src/player/shot_path.h"
#include "engine/physics/collider.h"
#include "engine/physics2d/collider2d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace trickshot::solver {

using engine::Vec3;

namespace {

constexpr float kFallbackDistance = 60;  // a weapon setting without a range

Vec3 Direction(float yawDegrees) {
  const float r = glm::radians(yawDegrees);
  return {std::sin(r), 0, std::cos(r)};
}

float FlatDistanceToSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const engine::Vec2 P(p.x, p.z), A(a.x, a.z), B(b.x, b.z);
  const engine::Vec2 ab = B - A;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(P - A, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(P - (A + ab * t));
}

BaseObject* PropOf(const engine::RaycastHit& hit) {
  if (!hit.collider) return nullptr;
  engine::SceneObject& node = hit.rigidbody ? hit.rigidbody->sceneObject() : hit.collider->sceneObject();
  return node.GetComponentInParent<BaseObject>();
}

// A prop that a shot can kill, move, break, press or set off (walls, floors and the player
// himself are not, nor a shield: shots bounce off it, and only a button switches it).
bool Affectable(const BaseObject* prop) {
  return prop && prop->objectType != ObjectType::StaticObject && prop->objectType != ObjectType::Floor &&
         prop->objectType != ObjectType::Player && prop->objectType != ObjectType::Shield;
}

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

// The proximity box of a flat piece that has not fired yet, as the corners of its outline on the
// floor (x, z), grown by half the width of a shot's flat stand-in.
struct ProximityBox {
  uintptr_t id;
  std::array<engine::Vec2, 4> corners;
};

constexpr float kStandInHalfWidth = 0.1f;

std::vector<ProximityBox> ProximityBoxes(const LevelHost& host) {
  std::vector<ProximityBox> boxes;
  const GameController* controller = host.controller();
  const Level* level = controller ? controller->GetLevel() : nullptr;
  if (!level) return boxes;
  for (ProximityTrigger* trigger : level->sceneObject().GetComponentsInChildren<ProximityTrigger>()) {
    const engine::BoxCollider2D* box = trigger->GetComponent<engine::BoxCollider2D>();
    if (!box) continue;
    const engine::Vec2 half = box->size() * 0.5f + engine::Vec2(kStandInHalfWidth);
    const engine::Transform& t = trigger->transform();
    ProximityBox out{reinterpret_cast<uintptr_t>(trigger), {}};
    const engine::Vec2 signs[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      const Vec3 w = t.TransformPoint(Vec3(half.x * signs[i].x, half.y * signs[i].y, 0));
      out.corners[size_t(i)] = {w.x, w.z};
    }
    boxes.push_back(out);
  }
  return boxes;
}

float Cross(engine::Vec2 a, engine::Vec2 b) { return a.x * b.y - a.y * b.x; }

bool Inside(const std::array<engine::Vec2, 4>& quad, engine::Vec2 p) {
  bool positive = false, negative = false;
  for (size_t i = 0; i < 4; ++i) {
    const float c = Cross(quad[(i + 1) % 4] - quad[i], p - quad[i]);
    positive = positive || c > 0;
    negative = negative || c < 0;
  }
  return !(positive && negative);
}

bool SegmentsCross(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Vec2 d) {
  const float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
  const float d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Whether the flat stretch from `a` to `b` (world points) enters the box.
bool Crosses(const ProximityBox& box, const Vec3& a, const Vec3& b) {
  const engine::Vec2 A(a.x, a.z), B(b.x, b.z);
  if (Inside(box.corners, A) || Inside(box.corners, B)) return true;
  for (size_t i = 0; i < 4; ++i)
    if (SegmentsCross(A, B, box.corners[i], box.corners[(i + 1) % 4])) return true;
  return false;
}

// What a straight shot at `yaw` meets, prop by prop, pellet by pellet: equal lists, equal paths.
struct PathSignature {
  std::vector<uintptr_t> items;
  bool promising = false;
  bool nearMover = false;
};

PathSignature SignatureOf(float yaw, const Muzzle& muzzle, const BulletSetting& setting,
                          const std::vector<Mover>& movers, const std::vector<ProximityBox>& boxes,
                          const AimScanSettings& s) {
  LayerManager* layers = LayerManager::Instance();
  const uint32_t pathMask = ShotPath::PathMask();
  const uint32_t bulletMask = ShotPath::SweepMask();
  // What sets a rocket off: walls and props alike (not the player's own figure).
  const uint32_t rocketMask = layers ? ~(layers->RPGBoxCastIgnoreLayer() | (1u << layers->playerLayer)) : engine::kAllLayers;
  const bool explodes = setting.explodeRadius > 0;
  const int bounces = explodes ? 1 : std::max(1, setting.maxBounces);
  const float range = setting.maxDistance > 0 ? setting.maxDistance : kFallbackDistance;
  const int pellets = std::max(1, setting.bulletsPrShot);
  const Vec3 from = muzzle.At(yaw);
  PathSignature sig;
  auto add = [&](uintptr_t id) {
    if (sig.items.empty() || sig.items.back() != id) sig.items.push_back(id);
  };
  for (int i = 0; i < pellets; ++i) {
    const float f = pellets >= 2 ? float(i) / float(pellets - 1) : 0.0f;
    const float pelletYaw = yaw + setting.angleSpread * 2 * f - setting.angleSpread;
    std::vector<Vec3> normals;
    std::vector<Vec3> path = ShotPath::GetPath(from, Direction(pelletYaw), pathMask, normals, range, bounces);
    if (explodes && path.size() >= 2) {
      // A rocket goes off on the first thing its flight meets, a prop before the wall as well.
      const Vec3 d = path[1] - path[0];
      const float length = glm::length(d);
      if (length > 1e-4f) {
        float nearest = length;
        for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(path[0], d / length, length, rocketMask))
          if (hit.distance < nearest) {
            nearest = hit.distance;
            path[1] = hit.point;
          }
      }
      path.resize(2);
    }
    for (size_t k = 0; k + 1 < path.size(); ++k) {
      const Vec3 d = path[k + 1] - path[k];
      const float length = glm::length(d);
      if (length < 1e-4f) continue;
      std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(path[k], d / length, length + 0.01f, bulletMask);
      std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
      for (const engine::RaycastHit& hit : hits) {
        BaseObject* prop = PropOf(hit);
        add(prop ? reinterpret_cast<uintptr_t>(prop) : reinterpret_cast<uintptr_t>(hit.collider));
        if (Affectable(prop)) sig.promising = true;
      }
      for (const ProximityBox& box : boxes)
        if (Crosses(box, path[k], path[k + 1])) {
          add(box.id);
          sig.promising = true;
        }
      for (const Mover& m : movers)
        if (FlatDistanceToSegment(m.position, path[k], path[k + 1]) < s.nearMover) {
          add(reinterpret_cast<uintptr_t>(m.prop) | 1u);  // props are aligned: the low bit tags "near"
          sig.promising = sig.nearMover = true;
        }
    }
    if (explodes && path.size() >= 2) {
      // The blast stands up to a unit short of what the rocket meets.
      const Vec3 ahead = path[1] - path[0];
      const float length = glm::length(ahead);
      const Vec3 centre = length > 1 ? path[1] - ahead / length : path[0];
      std::vector<uintptr_t> reached;
      for (engine::Collider* c : engine::Physics::OverlapSphere(centre, setting.explodeRadius, bulletMask))
        if (BaseObject* prop = c->sceneObject().GetComponentInParent<BaseObject>(); Affectable(prop))
          reached.push_back(reinterpret_cast<uintptr_t>(prop));
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      for (uintptr_t r : reached) add(r);
      if (!reached.empty()) sig.promising = true;
    }
    sig.items.push_back(0);  // pellets apart
  }
  return sig;
}

std::vector<AimCandidate> StraightCandidates(const LevelHost& host, const PlayerController& player,
                                             const BulletSetting& setting, const AimScanSettings& s) {
  const Muzzle muzzle(player, setting.bulletType);
  const std::vector<Mover> movers = Movers(host);
  const std::vector<ProximityBox> boxes = ProximityBoxes(host);
  const int n = std::max(8, int(std::lround(360.0f / s.yawStep)));
  const float step = 360.0f / float(n);
  struct Run {
    int first, count;
    PathSignature sig;
  };
  std::vector<Run> runs;
  for (int j = 0; j < n; ++j) {
    PathSignature sig = SignatureOf(-180.0f + step * (float(j) + 0.5f), muzzle, setting, movers, boxes, s);
    if (!runs.empty() && runs.back().sig.items == sig.items) ++runs.back().count;
    else runs.push_back({j, 1, std::move(sig)});
  }
  // The circle closes: the last run and the first are one when they meet the same things.
  if (runs.size() > 1 && runs.front().sig.items == runs.back().sig.items) {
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
  const float reach = std::max(setting.explodeRadius, 1.0f) + 1.0f;
  std::vector<AimCandidate> out;
  for (float yaw = -180.0f + s.thrownYawStep / 2; yaw < 180.0f; yaw += s.thrownYawStep)
    for (float distance = s.thrownDistanceStep; distance <= s.thrownDistanceMax + 1e-3f; distance += s.thrownDistanceStep) {
      const std::vector<Vec3> arc = ShotPath::GetThrowPath(setting, muzzle.At(yaw), Direction(yaw), distance);
      if (arc.empty()) continue;
      AimCandidate c;
      c.yaw = yaw;
      c.distance = distance;
      c.from = yaw - s.thrownYawStep / 2;
      c.to = yaw + s.thrownYawStep / 2;
      for (engine::Collider* hit : engine::Physics::OverlapSphere(arc.back(), reach, mask))
        if (Affectable(hit->sceneObject().GetComponentInParent<BaseObject>())) c.promising = true;
      for (const Mover& m : movers)
        if (glm::length(m.position - arc.back()) < reach + s.nearMover) c.promising = true;
      out.push_back(c);
    }
  return out;
}

// How far a prop reaches out from its position on the floor: its colliders' bounds, flat.
float FlatRadius(const BaseObject& prop, const Vec3& at) {
  float radius = 0;
  for (const engine::Collider* c : prop.sceneObject().GetComponentsInChildren<engine::Collider>()) {
    if (c->isTrigger()) continue;
    const auto [lo, hi] = c->bounds();
    for (const float x : {lo.x, hi.x})
      for (const float z : {lo.z, hi.z}) radius = std::max(radius, glm::length(engine::Vec2(x - at.x, z - at.z)));
  }
  return radius;
}

// Yaws a and b apart, in (-180, 180].
float YawDifference(float a, float b) { return NormalizedYaw(a - b); }

}  // namespace

MeleeReach::MeleeReach(const PlayerController& player) {
  const engine::Transform& figure = player.transform();
  pivot_ = figure.position();
  const KatanaColliders* blade = player.katanaColliders.get();
  if (!blade) return;
  for (const engine::BoxCollider* box : blade->sceneObject().GetComponentsInChildren<engine::BoxCollider>(true)) {
    if (!box->isTrigger()) continue;  // the trigger finds the characters; the solid box is inside it
    const Vec3 centre = glm::inverse(figure.rotation()) * (box->transform().TransformPoint(box->center()) - pivot_);
    const Vec3 size = box->size() * box->transform().lossyScale();
    near_ = centre.z - size.z / 2;
    far_ = centre.z + size.z / 2;
    halfWidth_ = size.x / 2;
    return;
  }
}

bool MeleeReach::Covers(float yaw, const Vec3& p, float radius) const {
  const float r = glm::radians(yaw);
  const float dx = p.x - pivot_.x, dz = p.z - pivot_.z;
  const float side = dx * std::cos(r) - dz * std::sin(r);
  const float ahead = dx * std::sin(r) + dz * std::cos(r);
  return std::fabs(side) <= halfWidth_ + radius && ahead >= near_ - radius && ahead <= far_ + radius;
}

bool MeleeReach::Reachable(const Vec3& p, float radius) const { return Covers(BearingTo(p), p, radius); }

float MeleeReach::BearingTo(const Vec3& p) const {
  return glm::degrees(std::atan2(p.x - pivot_.x, p.z - pivot_.z));
}

std::vector<InReach> AimScan::MeleeInReach(const LevelHost& host) {
  std::vector<InReach> out;
  const PlayerController* player = host.player();
  if (!player) return out;
  const MeleeReach reach(*player);
  for (BaseObject* prop : host.Props()) {
    InReach r;
    r.id = reinterpret_cast<uintptr_t>(prop);
    if (const Character* c = prop->GetComponent<Character>()) {
      if (c->HasBeenHit()) continue;
      r.kind = c->characterType == Character::CharacterTypeEnum::Hostage ? InReach::Kind::Hostage : InReach::Kind::Target;
      r.position = c->rb ? c->rb->position() : prop->transform().position();
      const engine::CapsuleCollider* capsule = c->box.get();
      r.radius = capsule ? capsule->radius() * capsule->transform().lossyScale().x : 0.3f;
    } else if (Affectable(prop)) {
      r.kind = InReach::Kind::Prop;
      r.position = prop->transform().position();
      r.radius = FlatRadius(*prop, r.position);
    } else {
      continue;
    }
    if (!reach.Reachable(r.position, r.radius)) continue;
    r.bearing = reach.BearingTo(r.position);
    out.push_back(r);
  }
  return out;
}

std::vector<AimCandidate> AimScan::MeleeAims(const LevelHost& host, const std::vector<InReach>& inReach,
                                             const AimScanSettings& s) {
  const PlayerController* player = host.player();
  if (!player) return {};
  const MeleeReach reach(*player);
  constexpr float kSame = 1.0f;       // aims closer than this are one
  constexpr float kHalfSpan = 15.0f;  // the most of the circle one aim stands for, each side
  std::vector<float> yaws;
  const bool hostageNear =
      std::any_of(inReach.begin(), inReach.end(), [](const InReach& r) { return r.kind == InReach::Kind::Hostage; });
  for (size_t i = 0; i < inReach.size(); ++i) {
    const InReach& a = inReach[i];
    if (a.kind == InReach::Kind::Hostage) continue;
    yaws.push_back(a.bearing);
    if (hostageNear) {
      yaws.push_back(a.bearing - s.meleeSpread);
      yaws.push_back(a.bearing + s.meleeSpread);
    }
    for (size_t j = i + 1; j < inReach.size(); ++j) {
      const InReach& b = inReach[j];
      if (b.kind == InReach::Kind::Hostage) continue;
      const float between = a.bearing + YawDifference(b.bearing, a.bearing) / 2;
      if (reach.Covers(between, a.position, a.radius) && reach.Covers(between, b.position, b.radius))
        yaws.push_back(between);
    }
  }
  for (float& y : yaws) y = NormalizedYaw(y);
  std::sort(yaws.begin(), yaws.end());
  std::vector<float> kept;
  for (float y : yaws)
    if (kept.empty() || y - kept.back() >= kSame) kept.push_back(y);
  if (kept.size() > 1 && kept.front() + 360 - kept.back() < kSame) kept.pop_back();
  std::vector<AimCandidate> out;
  for (size_t i = 0; i < kept.size(); ++i) {
    AimCandidate c;
    c.yaw = kept[i];
    c.from = c.yaw - kHalfSpan;
    c.to = c.yaw + kHalfSpan;
    if (kept.size() > 1) {
      const float before = kept[(i + kept.size() - 1) % kept.size()], after = kept[(i + 1) % kept.size()];
      c.from = std::max(c.from, c.yaw - std::fabs(YawDifference(c.yaw, before)) / 2);
      c.to = std::min(c.to, c.yaw + std::fabs(YawDifference(after, c.yaw)) / 2);
    }
    c.promising = true;
    out.push_back(c);
  }
  return out;
}

Muzzle::Muzzle(const PlayerController& player, BulletType type) {
  const engine::Transform& t = player.transform();
  position_ = t.position();
  euler_ = t.eulerAngles();
  Vec3 spawn = player.startPoint ? player.startPoint->transform().position() : position_;
  for (const PlayerController::WeaponVisual& v : player.weaponVisuals)
    if (v.bulletType == type && v.projectileSpawn) spawn = v.projectileSpawn->transform().position();
  offset_ = glm::inverse(t.rotation()) * (spawn - position_);
}

Vec3 Muzzle::At(float yaw) const { return position_ + engine::math::Euler(euler_.x, yaw, euler_.z) * offset_; }

std::vector<AimCandidate> AimScan::Candidates(const LevelHost& host, const AimScanSettings& settings) {
  const PlayerController* player = host.player();
  const GameController* controller = host.controller();
  if (!player || !controller) return {};
  const BulletType type = controller->CurrentBulletType();
  const BulletSetting* setting = GameSettings::Player().GetBulletSetting(type);
  if (!setting) return {};
  switch (AimKindOf(type)) {
    case AimKind::Thrown: return ThrownCandidates(host, *player, *setting, settings);
    case AimKind::Melee: return MeleeAims(host, MeleeInReach(host), settings);
    case AimKind::Straight: break;
  }
  return StraightCandidates(host, *player, *setting, settings);
}

}  // namespace trickshot::solver
