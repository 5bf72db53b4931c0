// Physics2DSystem: the engine system that mirrors Rigidbody2D and Collider2D components into a
// Physics2DWorld, steps it once per fixed step, writes poses back (the position on the flat plane
// and the angle about its normal; the world x-y plane and the z angle unless the settings name
// another plane), interpolates them for rendering and delivers trigger, then collision callbacks.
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
  FramePhase phase() const override { return FramePhase::Physics; }
  void PhysicsStep(float stepSeconds) override;
  void PreRender(float interpolation) override;

  Physics2DWorld& world() { return world_; }

  // --- the flat plane (Physics2DSettings::plane) ---
  const Quat& plane() const { return plane_; }
  // A world point in the plane's frame: x and y on the plane, z its depth off it.
  Vec3 ToPlane(const Vec3& world) const;
  Vec3 FromPlane(const Vec3& planePoint) const;
  // A world rotation in the plane's frame (its Euler z is the flat angle), and back.
  Quat ToPlane(const Quat& world) const;
  Quat FromPlane(const Quat& planeRotation) const;
  // The flat pose an object's body reads: its position on the plane and its angle, degrees.
  Vec2 FlatPosition(const Transform& t) const;
  float FlatAngle(const Transform& t) const;
  // Writes a flat pose to an object, keeping its depth off the plane and its tilt out of it.
  void WriteFlatPose(Transform& t, const Vec2& position, float angleDegrees) const;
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
  Quat plane_{1.0f, 0.0f, 0.0f, 0.0f};
  Quat planeInverse_{1.0f, 0.0f, 0.0f, 0.0f};
  // The plane's axes as matrix columns, snapped to exact 0 and 1 for planes along the world axes,
  // so positions keep their depth exactly through any number of write-backs.
  Mat3 planeBasis_{1.0f};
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
  // World points in the flat plane's frame (x, y on the plane, z the depth) and back; the world
  // x-y plane without a system.
  static Vec3 WorldToPlane(const Vec3& world);
  static Vec3 PlaneToWorld(const Vec3& planePoint);
  static Quat WorldToPlane(const Quat& world);
  static Quat PlaneToWorld(const Quat& planeRotation);
  // Layer names and the collision matrix: LayerFacade.
  static void SyncTransforms();
  static Physics2DSystem* System();
};

// Registers the 2D physics component types for data files and copies.
void RegisterPhysics2DTypes();

}  // namespace engine
