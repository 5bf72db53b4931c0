// The inside of PhysicsWorld, shared by its source files and by no one else: the records kept per
// body, collider and joint, the Bullet objects of one world, and the operations the files call on
// each other. What each file acts on:
//   physics_world.cpp     the world: settings, the step, the order rules that keep it deterministic
//   physics_bodies.cpp    bodies: creation, kind, mass, poses, velocities, forces, sleep, rebuilds
//   physics_shapes.cpp    colliders and the Bullet shapes made from them
//   physics_queries.cpp   rays, box casts and sphere overlaps
//   physics_contacts.cpp  the pair filter, material combining and the step's contact events
//   physics_joints.cpp    joints and their constraints
// Records live in slot lists (engine/core/slots.h) and refer to each other by index, never by
// pointer, so that every walk over them runs in index order.
#pragma once

#include "engine/core/log.h"
#include "engine/core/slots.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

using bt::ToBt;
using bt::ToPose;
using bt::ToQuat;
using bt::ToVec;

// Markers in btCollisionObject::userIndex2 telling our objects from foreign ones.
constexpr int kObjectBody = 0x5B0D;
constexpr int kObjectTrigger = 0x5B0E;
// Marker in btCollisionShape::userIndex for collider shapes (userIndex2 holds the collider index).
constexpr int kShapeCollider = 0x5C01;

constexpr float kMaxQueryDistance = 1e6f;   // m: longest ray or sweep
constexpr float kRayStartTolerance = 1e-4f; // m: hits nearer than this belong to a collider at the origin
constexpr float kConvexMargin = 0.01f;      // m: Bullet's outward margin on convex hulls
constexpr float kBoxMargin = 0.04f;         // m: Bullet's inner margin on boxes (less on thin ones)
constexpr float kMinExtent = 0.0005f;       // m: smallest half extent or radius accepted

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// Poses from callers are checked whole: a non-finite rotation is refused like a non-finite
// position (a zero quaternion still reads as no rotation).
inline bool Finite(const Pose& p) { return Finite(p.position) && Finite(p.rotation); }

// The surface values the combine callbacks read, one per collider and one per body (its first
// solid collider's).
struct Surface {
  float friction = 0.6f;
  float bounce = 0.0f;
  CombineMode frictionCombine = CombineMode::Average;
  CombineMode bounceCombine = CombineMode::Average;
  bool operator==(const Surface&) const = default;
};

inline Surface ToSurface(const PhysicsMaterialDesc& m) {
  return Surface{std::max(0.0f, m.dynamicFriction), std::clamp(m.bounciness, 0.0f, 1.0f), m.frictionCombine,
                 m.bounceCombine};
}

// Bullet's process-wide material hooks (physics_contacts.cpp); every world installs them.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b);
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b);
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                    int, int);

// --- records ---

struct ColliderRec {
  uint32_t generation = 0;
  bool alive = false;
  uint32_t body = 0;
  ColliderDesc desc;
  Surface surface;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> dynamicHull;  // a triangle mesh on a dynamic body acts as its hull
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<int> meshIndices;
  std::vector<btScalar> meshVertices;
  std::unique_ptr<btCollisionObject> triggerObject;
  bool triggerInWorld = false;
  int childIndex = -1;
};

struct BodyRec {
  uint32_t generation = 0;
  bool alive = false;
  BodyDesc desc;
  bool enabled = true;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  btTransform com = btTransform::getIdentity();  // centre-of-mass frame in the body frame
  btVector3 unitInertia{1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};
  std::vector<uint32_t> colliders;
  std::vector<uint32_t> solids;    // compound child index -> collider index
  std::vector<uint32_t> triggers;  // enabled trigger colliders
  std::vector<uint32_t> joints;
  bool dirty = true;
  bool inWorld = false;
  Surface surface;
  uint32_t queryLayers = 0;        // layer bits of the enabled solid colliders
  Pose prevPose;
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;
  btVector3 preStepVelocity{0, 0, 0};
  float sleepLinear = 0;
  float sleepAngular = 0;
  bool continuousWarned = false;
};

struct JointRec {
  uint32_t generation = 0;
  bool alive = false;
  JointDesc desc;
  btTransform frameA = btTransform::getIdentity();  // in A's body frame
  btTransform frameB = btTransform::getIdentity();  // in B's body frame (world frame when B is none)
  std::unique_ptr<btTypedConstraint> constraint;
  bool inWorld = false;
  bool broken = false;
};

// A touching pair in one step (collider indices a < b).
struct PairKey {
  int kind = 0;  // 0 trigger, 1 solid: triggers sort first
  uint32_t a = 0, ga = 0, b = 0, gb = 0;
  auto operator<=>(const PairKey&) const = default;
};

// Named apart from the input module's engine::Touch: two classes of one name in one namespace
// break the one-definition rule once both modules are linked (their vectors share code).
struct TouchingPair {
  PairKey key;
  BodyId bodyA, bodyB;
  uint32_t firstPoint = 0, pointCount = 0;
  btVector3 impulse{0, 0, 0};
  btVector3 relativeVelocity{0, 0, 0};
};

struct PhysicsWorld::Impl {
  // Refuses pairs on layers that do not collide, within one body, and of two non-dynamic solids.
  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };
  // Query result callbacks (physics_queries.cpp).
  struct RayCollector;
  struct OverlapCollector;
  struct SweepCollector;

  PhysicsWorldSettings settings;
  LayerTable layers;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<JointRec>> joints;
  std::vector<uint32_t> freeBodies, freeColliders, freeJoints;
  std::vector<uint32_t> dirtyBodies;
  size_t liveBodies = 0, liveColliders = 0;
  int64_t steps = 0;

  std::vector<TouchingPair> touches;
  std::vector<ContactPoint> scratchPoints;
  std::vector<TouchingPair> previous;  // last step's pairs, sorted by key
  std::vector<TouchingPair> current;   // scratch for the merge walk
  std::vector<const TouchingPair*> parts;
  std::vector<ContactEvent> events;
  std::vector<ContactPoint> points;
  // A step at rest (every object in Bullet's world asleep or static before it, and velocities as
  // the last step left them) leaves every manifold as it was, so its contacts are the last step's;
  // `readManifolds` is the manifold list they were read from.
  bool stepAtRest = false;
  bool contactsRepeated = false;
  std::vector<const btPersistentManifold*> readManifolds;
  // Every object's box as it is now, in the world's object order, kept for queries until an
  // object moves, changes shape or enters or leaves the world (QueryBoxesChanged).
  std::vector<std::pair<btVector3, btVector3>> queryBoxes;
  bool queryBoxesStale = true;
  size_t awakeBodies = 0;  // bodies that did not read as asleep after the last step
  size_t triggersInWorld = 0;  // trigger objects in Bullet's world (never asleep)

  explicit Impl(const PhysicsWorldSettings& s);
  ~Impl();

  // --- lookups ---
  BodyRec* Body(BodyId id) const {
    if (id.index >= bodies.size()) return nullptr;
    BodyRec* b = bodies[id.index].get();
    return (b && b->alive && b->generation == id.generation) ? b : nullptr;
  }
  ColliderRec* Collider(ColliderId id) const {
    if (id.index >= colliders.size()) return nullptr;
    ColliderRec* c = colliders[id.index].get();
    return (c && c->alive && c->generation == id.generation) ? c : nullptr;
  }
  JointRec* Joint(JointId id) const {
    if (id.index >= joints.size()) return nullptr;
    JointRec* j = joints[id.index].get();
    return (j && j->alive && j->generation == id.generation) ? j : nullptr;
  }
  BodyId IdOf(uint32_t bodyIndex) const { return BodyId{bodyIndex, bodies[bodyIndex]->generation}; }
  ColliderId ColliderIdOf(uint32_t index) const { return ColliderId{index, colliders[index]->generation}; }
  uint32_t IndexOf(const ColliderRec& c) const { return uint32_t(c.triggerObject->getUserIndex3()); }

  // The body for a mutating call, built first so the call acts on its current shape.
  BodyRec* Warned(BodyId id, const char* what) {
    FlushDirty();
    BodyRec* b = Body(id);
    if (!b) Log::Warning("physics: {} on a body that does not exist", what);
    return b;
  }

  // --- poses ---
  static Pose ObjectPose(const BodyRec& b) { return ToPose(b.rb->getWorldTransform() * b.com.inverse()); }
  static btTransform ObjectTransform(const BodyRec& b) { return b.rb->getWorldTransform() * b.com.inverse(); }
  btTransform ColliderWorld(const ColliderRec& c) const {
    return ObjectTransform(*bodies[c.body]) * ToBt(c.desc.localPose);
  }

  bool IsDynamic(const BodyRec& b) const { return b.desc.kind == BodyKind::Dynamic; }

  int GroupOf(const BodyRec& b) const {
    return b.solids.empty() ? 0 : int(1u << std::clamp(b.desc.layer, 0, 31));
  }
  int MaskOfLayer(int layer) const { return int(layers.CollisionMask(std::clamp(layer, 0, 31))); }

  // --- rebuilds (physics_world.cpp) ---
  void QueryBoxesChanged() { queryBoxesStale = true; }
  void MarkDirty(uint32_t index) {
    QueryBoxesChanged();
    BodyRec& b = *bodies[index];
    if (!b.dirty) {
      b.dirty = true;
      dirtyBodies.push_back(index);
    }
  }
  void FlushDirty();
  // Before a query: pending rebuilds are made. The broadphase is not touched (see
  // physics_queries.cpp): its boxes are brought up to date by the step alone.
  void FlushForQuery();

  // --- shapes (physics_shapes.cpp) ---
  std::unique_ptr<btCollisionShape> MakeShape(ColliderRec& c, const ShapeDesc& s);
  static std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vec3>& vertices);
  // The shape a collider contributes to its body (triangle meshes act as hulls on dynamic bodies).
  btCollisionShape* SolidShape(ColliderRec& c, const BodyRec& b);
  void TagShape(btCollisionShape& s, ColliderRec& c);

  // --- bodies (physics_bodies.cpp) ---
  void RemoveFromWorld(BodyRec& b);
  void AddToWorld(uint32_t index);
  // Re-forms the body's shape, mass properties and world membership from its colliders.
  void Rebuild(uint32_t index);
  void RefreshMixedMaterials(BodyRec& b);
  // Mass, flags, gravity, damping, factors and activation for the body's kind.
  void ApplyKind(BodyRec& b);
  void ApplyGravity(BodyRec& b);
  void ApplyFreeze(BodyRec& b);
  // Swept-sphere CCD for dynamic bodies whose shape is one convex collider.
  void ApplyContinuous(BodyRec& b);
  // Sets an object's filter and re-forms its pairs.
  void Refilter(btCollisionObject* o, int group, int mask);
  void RefilterBody(BodyRec& b);
  void SyncTriggers(BodyRec& b);

  // --- joints (physics_joints.cpp) ---
  void AttachJoint(JointRec& j);
  void DetachJoint(JointRec& j);
  void ApplyJointFrames(JointRec& j);

  // --- queries (physics_queries.cpp) ---
  // Maps a hit on a body's compound (child index, or -1 when unknown) to the collider.
  ColliderRec* SolidCollider(const BodyRec& b, int child) const;
  ColliderRec* ColliderOfObject(const btCollisionObject* o, int child) const;
  ColliderRec* ColliderOfWrap(const btCollisionObjectWrapper* w) const;
  static int ChildOf(const btCollisionWorld::LocalShapeInfo* info) {
    return (info && info->m_shapePart == -1) ? info->m_triangleIndex : -1;
  }
  bool ObjectMayHit(const btCollisionObject* o, uint32_t mask, bool triggers) const;
  bool ColliderMatches(const ColliderRec& c, uint32_t mask, bool triggers) const;
  QueryHit MakeHit(const ColliderRec& c, const btVector3& point, const btVector3& normal, float distance) const;
  bool ValidRay(const Vec3& origin, const Vec3& direction, float& maxDistance, btVector3& dir) const;
  std::vector<QueryHit> Ray(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t mask,
                              QueryTriggers triggers, bool all);
  // Calls `visit(object)` for every object of the world, in the world's order, that may meet the
  // query (mask and trigger choice) and whose box, as it is now, overlaps [lo, hi] (`ray` given:
  // that the segment crosses).
  template <class Visit>
  void ForEachCandidate(const btVector3& lo, const btVector3& hi, uint32_t mask, bool triggers, const btVector3* rayFrom,
                        const btVector3* rayTo, Visit&& visit);
  // Contacts of `probe` (a shape at a pose) with every candidate object.
  void ContactTest(btCollisionObject& probe, uint32_t mask, bool triggers, btCollisionWorld::ContactResultCallback& out);

  // --- contacts (physics_contacts.cpp) ---
  btVector3 VelocityBeforeStep(uint32_t bodyIndex) const { return bodies[bodyIndex]->preStepVelocity; }
  // Drops remembered pairs of a collider so no exit is reported for it.
  void ForgetPairs(uint32_t colliderIndex);
  void GatherContacts();
  // True when Bullet's manifold list is the one the last contacts were read from.
  bool SameManifolds() const;
  // The last step's contacts again: pairs that stay, none entering or leaving.
  void RepeatContacts();
};

}  // namespace engine
