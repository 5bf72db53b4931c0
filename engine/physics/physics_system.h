// PhysicsSystem: the engine system that mirrors Rigidbody, Collider and Joint components into a
// PhysicsWorld, steps it once per fixed step, writes poses back, interpolates them for rendering
// and delivers trigger, then collision callbacks. Physics: static queries on the current engine's
// system.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/physics_layers.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/physics_world.h"

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class Collider;
class Joint;
class Rigidbody;

class PhysicsSystem : public EngineSystem {
 public:
  PhysicsSystem(Engine& engine, const PhysicsWorldSettings& settings = {});
  ~PhysicsSystem() override;

  int order() const override { return -100; }  // before rendering and audio within each phase
  FramePhase phase() const override { return FramePhase::Physics; }
  void PhysicsStep(float stepSeconds) override;
  void PreRender(float interpolation) override;
  void SceneUnloading() override;

  // The world this system mirrors the scene into; lives as long as the system.
  PhysicsWorld& world() { return world_; }
  // Brings the world up to date with the scene (teleports, layers, added or changed colliders).
  // Every step and every query does it first.
  void SyncTransforms();

  // --- queries, in scene terms ---
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    uint32_t layerMask, QueryTriggers triggers);
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     uint32_t layerMask, QueryTriggers triggers);
  std::vector<RaycastHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                     const Vec3& direction, float maxDistance, uint32_t layerMask,
                                     QueryTriggers triggers);
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask, QueryTriggers triggers);

  // --- used by the components ---
  void Register(Rigidbody& body);
  // A disabled body leaves the world until enabled again; a destroyed one is removed.
  void Unregister(Rigidbody& body, bool destroyed);
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Joint& joint);
  void Unregister(Joint& joint);
  // Marks the attachment of colliders to bodies for re-checking (a body or collider came or went).
  void StructureChanged() { structureDirty_ = true; }
  // A collider's own fields changed (size, centre): the next sync re-reads the colliders.
  void ColliderChanged() { collidersDirty_ = true; }
  BodyId EnsureBody(Rigidbody& body);
  void ApplySettings(Rigidbody& body);

 private:
  void Discover();
  void SyncBody(Rigidbody& body);
  void SyncCollider(Collider& collider);
  void SyncJoint(Joint& joint);
  void DetachCollider(Collider& collider);
  void DestroyBodyOf(Rigidbody& body);
  void WriteBack();
  void Dispatch();
  // The hooks that the components on the collider's object or its body's object override (kept
  // per collider until a component comes, goes or changes its hooks).
  static uint8_t ReceiverHooks(Collider& c, const Rigidbody* body);
  void CollectReceivers(Collider& c, Rigidbody* body, uint8_t hooks);
  RaycastHit ToHit(const QueryHit& hit) const;

  Engine& engine_;
  PhysicsWorld world_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;
  std::vector<Joint*> joints_;
  bool discovered_ = false;
  bool structureDirty_ = true;
  bool collidersDirty_ = true;
  bool dispatching_ = false;
  // What the last sync saw; a sync finding all three unchanged (and nothing dirty) has no pose,
  // layer or shape to re-read.
  uint64_t syncedTransforms_ = 0;
  uint64_t syncedLayers_ = 0;
  // The hierarchy the colliders' bodies were found in: while no transform got another parent and
  // nothing came or went, an attached collider's body is the one it has.
  uint64_t syncedHierarchy_ = 0;
  // Whether the last dispatch found no listening component, and the component count then: a step
  // that repeats its contacts to the same components has nothing to deliver either.
  bool lastDispatchSilent_ = false;
  uint64_t dispatchedComponents_ = 0;
  std::vector<Handle<Component>> receivers_;
  // The write-back's list of moving bodies, kept between steps.
  struct Moving {
    int depth;
    size_t order;
    Rigidbody* rb;
  };
  std::vector<Moving> moving_;
  // Every material the colliders use, with its values when last read: material fields are set
  // directly, so each step compares these (one per material, not one per collider).
  struct MaterialWatch {
    std::shared_ptr<const PhysicsMaterial> material;
    PhysicsMaterialDesc seen;
  };
  std::vector<MaterialWatch> materials_;
  void SyncMaterials();
};

// Queries and settings on the current engine's physics system (empty results without one).
class Physics : public LayerFacade<Physics> {
 public:
  static constexpr const char* kName = "Physics";
  static constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << 2);  // all but "Ignore Raycast"

  static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                           uint32_t layerMask = kDefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                            uint32_t layerMask = kDefaultRaycastLayers,
                                            QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<RaycastHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                            const Quat& orientation = Quat(1, 0, 0, 0), float maxDistance = 1e6f,
                                            uint32_t layerMask = kDefaultRaycastLayers,
                                            QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);

  static Vec3 gravity();
  static void SetGravity(const Vec3& gravity);
  // Layer names and the collision matrix: LayerFacade.
  static void SyncTransforms();
  static PhysicsSystem* System();
};

// Registers the physics component types for data files and copies.
void RegisterPhysicsTypes();

}  // namespace engine
