// Physics2DSystem: the engine system that mirrors Rigidbody2D and Collider2D components into a
// Physics2DWorld, steps it once per fixed step, writes poses back (x, y and the z angle of each
// object), interpolates them for rendering and delivers trigger, then collision callbacks.
// Physics2D: static queries on the current engine's 2D system.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/physics_layers.h"
#include "engine/physics2d/collision2d.h"
#include "engine/physics2d/physics2d_world.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Collider2D;
class Rigidbody2D;

class Physics2DSystem : public EngineSystem {
 public:
  Physics2DSystem(Engine& engine, const Physics2DSettings& settings = {});
  ~Physics2DSystem() override;

  int order() const override { return -90; }  // after the 3D system, before rendering and audio
  void PhysicsStep(float stepSeconds) override;
  void PreRender(float interpolation) override;

  Physics2DWorld& world() { return world_; }
  // Brings the world up to date with the scene (teleports, layers, added or changed colliders).
  // Every step and every query does it first.
  void SyncTransforms();

  // --- queries, in scene terms ---
  std::optional<RaycastHit2D> Raycast(const Vec2& origin, const Vec2& direction, float distance, uint32_t layerMask,
                                      QueryTriggers triggers);
  std::vector<Collider2D*> OverlapCircleAll(const Vec2& center, float radius, uint32_t layerMask,
                                            QueryTriggers triggers);
  Collider2D* OverlapPoint(const Vec2& point, uint32_t layerMask, QueryTriggers triggers);

  // --- used by the components ---
  void Register(Rigidbody2D& body);
  // A disabled body leaves the world until enabled again; a destroyed one is removed.
  void Unregister(Rigidbody2D& body, bool destroyed);
  void Register(Collider2D& collider);
  void Unregister(Collider2D& collider);
  // Marks the attachment of colliders to bodies for re-checking (a body or collider came or went).
  void StructureChanged() { structureDirty_ = true; }
  Body2DId EnsureBody(Rigidbody2D& body);
  void ApplySettings(Rigidbody2D& body);
  // Restarts interpolation at the body's current pose (after a teleport).
  void ResetInterpolation(Rigidbody2D& body);

 private:
  void Discover();
  void SyncBody(Rigidbody2D& body);
  void SyncCollider(Collider2D& collider);
  void DetachCollider(Collider2D& collider);
  void DestroyBodyOf(Rigidbody2D& body);
  void WriteBack(const std::vector<Rigidbody2D*>& awakeBefore);
  void Dispatch();

  Engine& engine_;
  Physics2DWorld world_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  bool discovered_ = false;
  bool structureDirty_ = true;
};

// Queries and settings on the current engine's 2D physics system (empty results without one).
class Physics2D : public LayerFacade<Physics2D> {
 public:
  static constexpr const char* kName = "Physics2D";
  static constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << 2);  // all but "Ignore Raycast"

  // The nearest collider along the ray (a collider containing the origin is not reported).
  static std::optional<RaycastHit2D> Raycast(const Vec2& origin, const Vec2& direction, float distance = 1e6f,
                                             uint32_t layerMask = kDefaultRaycastLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
  // The first collider overlapping the circle, in collider order (null when none).
  static Collider2D* OverlapCircle(const Vec2& center, float radius, uint32_t layerMask = kAllLayers,
                                   QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider overlapping the circle, in collider order.
  static std::vector<Collider2D*> OverlapCircleAll(const Vec2& center, float radius, uint32_t layerMask = kAllLayers,
                                                   QueryTriggers triggers = QueryTriggers::Collide);
  // The first collider containing the point, in collider order (null when none).
  static Collider2D* OverlapPoint(const Vec2& point, uint32_t layerMask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::Collide);

  static Vec2 gravity();
  static void SetGravity(const Vec2& gravity);
  // Layer names and the collision matrix: LayerFacade.
  static void SyncTransforms();
  static Physics2DSystem* System();
};

// Registers the 2D physics component types for data files and copies.
void RegisterPhysics2DTypes();

}  // namespace engine
