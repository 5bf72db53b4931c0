#include "engine/physics/physics_world.h"

#include "engine/core/slots.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_convert.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace engine {

using bt::ToBt;
using bt::ToPose;
using bt::ToQuat;
using bt::ToVec;

namespace {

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

// The surface values the combine callbacks read, one per collider and one per body (its first
// solid collider's).
struct Surface {
  float friction = 0.6f;
  float bounce = 0.0f;
  CombineMode frictionCombine = CombineMode::Average;
  CombineMode bounceCombine = CombineMode::Average;
  bool operator==(const Surface&) const = default;
};

Surface ToSurface(const PhysicsMaterialDesc& m) {
  return Surface{std::max(0.0f, m.dynamicFriction), std::clamp(m.bounciness, 0.0f, 1.0f), m.frictionCombine,
                 m.bounceCombine};
}

float Combine(float a, CombineMode ma, float b, CombineMode mb) {
  switch (std::max(ma, mb)) {
    case CombineMode::Average: return 0.5f * (a + b);
    case CombineMode::Minimum: return std::min(a, b);
    case CombineMode::Multiply: return a * b;
    case CombineMode::Maximum: return std::max(a, b);
  }
  return 0.5f * (a + b);
}

const Surface* SurfaceOf(const btCollisionObject* o) {
  const int kind = o->getUserIndex2();
  if (kind != kObjectBody && kind != kObjectTrigger) return nullptr;
  return static_cast<const Surface*>(o->getUserPointer());
}

// Replaces Bullet's product rules for our objects; foreign objects keep Bullet's rule.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
  const Surface* sa = SurfaceOf(a);
  const Surface* sb = SurfaceOf(b);
  if (!sa || !sb) return std::clamp(a->getFriction() * b->getFriction(), btScalar(-10), btScalar(10));
  return Combine(sa->friction, sa->frictionCombine, sb->friction, sb->frictionCombine);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  const Surface* sa = SurfaceOf(a);
  const Surface* sb = SurfaceOf(b);
  if (!sa || !sb) return a->getRestitution() * b->getRestitution();
  return Combine(sa->bounce, sa->bounceCombine, sb->bounce, sb->bounceCombine);
}

const Surface* SurfaceOfWrap(const btCollisionObjectWrapper* w) {
  for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent)
    if (p->getCollisionShape()->getUserIndex() == kShapeCollider)
      return static_cast<const Surface*>(p->getCollisionShape()->getUserPointer());
  return SurfaceOf(w->getCollisionObject());
}

// Per-collider materials for bodies whose colliders differ (only those carry the flag).
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                    int, int) {
  const Surface* a = SurfaceOfWrap(w0);
  const Surface* b = SurfaceOfWrap(w1);
  if (a && b) {
    cp.m_combinedFriction = Combine(a->friction, a->frictionCombine, b->friction, b->frictionCombine);
    cp.m_combinedRestitution = Combine(a->bounce, a->bounceCombine, b->bounce, b->bounceCombine);
  }
  return true;
}

float ShapeVolume(const ShapeDesc& s, const btCollisionShape* shape) {
  constexpr float kPi = 3.14159265f;
  switch (s.kind) {
    case ShapeKind::Box: return 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ShapeKind::Sphere: return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case ShapeKind::Capsule: {
      const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
      return kPi * s.radius * s.radius * cylinder + 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    }
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh: {
      btVector3 lo, hi;
      shape->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 d = hi - lo;
      return std::max(1e-9f, d.x() * d.y() * d.z() * 0.5f);
    }
  }
  return 1.0f;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An orthonormal frame whose columns are x, y, z.
btMatrix3x3 FrameFromColumns(const btVector3& x, const btVector3& y, const btVector3& z) {
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

btVector3 AnyPerpendicular(const btVector3& v) {
  const btVector3 helper = std::fabs(v.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
  return v.cross(helper).normalized();
}

}  // namespace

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
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
      if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
      auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
      auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
      const int ka = a->getUserIndex2();
      const int kb = b->getUserIndex2();
      const bool oursA = ka == kObjectBody || ka == kObjectTrigger;
      const bool oursB = kb == kObjectBody || kb == kObjectTrigger;
      if (!oursA || !oursB) return true;
      if (a->getUserIndex() == b->getUserIndex()) return false;
      if (ka == kObjectTrigger || kb == kObjectTrigger) return true;
      return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
    }
  };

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
  bool aabbsStale = false;
  int64_t steps = 0;

  std::vector<TouchingPair> touches;
  std::vector<ContactPoint> scratchPoints;
  std::vector<TouchingPair> previous;  // last step's pairs, sorted by key
  std::vector<ContactEvent> events;
  std::vector<ContactPoint> points;

  explicit Impl(const PhysicsWorldSettings& s) : settings(s) {
    if (!(settings.fixedStep > 0.0f)) {
      Log::Error("physics: fixed step {} s is not positive; using 0.02 s", settings.fixedStep);
      settings.fixedStep = 0.02f;
    }
    settings.solverIterations = std::max(1, settings.solverIterations);
    world.setGravity(ToBt(settings.gravity));
    world.getSolverInfo().m_numIterations = settings.solverIterations;
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    gDeactivationTime = settings.sleepTime;
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    gContactAddedCallback = &OnContactAdded;
  }

  ~Impl() {
    for (auto& j : joints)
      if (j && j->inWorld) world.removeConstraint(j->constraint.get());
    for (auto& b : bodies)
      if (b && b->inWorld) world.removeRigidBody(b->rb.get());
    for (auto& c : colliders)
      if (c && c->alive && c->triggerInWorld) world.removeCollisionObject(c->triggerObject.get());
  }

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

  // --- shapes ---
  std::unique_ptr<btCollisionShape> MakeShape(ColliderRec& c, const ShapeDesc& s) {
    std::unique_ptr<btCollisionShape> shape;
    switch (s.kind) {
      case ShapeKind::Box: {
        Vec3 h = s.halfExtents;
        if (!Finite(h) || h.x < kMinExtent || h.y < kMinExtent || h.z < kMinExtent) {
          Log::Warning("physics: box half extents ({}, {}, {}) below {} m; clamped", h.x, h.y, h.z, kMinExtent);
          h = glm::max(Finite(h) ? h : Vec3(kMinExtent), Vec3(kMinExtent));
        }
        auto box = std::make_unique<btBoxShape>(ToBt(h));
        box->setMargin(std::min(kBoxMargin, 0.2f * std::min({h.x, h.y, h.z})));
        shape = std::move(box);
        break;
      }
      case ShapeKind::Sphere: {
        float r = s.radius;
        if (!(r >= kMinExtent) || !std::isfinite(r)) {
          Log::Warning("physics: sphere radius {} below {} m; clamped", r, kMinExtent);
          r = kMinExtent;
        }
        shape = std::make_unique<btSphereShape>(r);
        break;
      }
      case ShapeKind::Capsule: {
        float r = s.radius;
        if (!(r >= kMinExtent) || !std::isfinite(r)) {
          Log::Warning("physics: capsule radius {} below {} m; clamped", r, kMinExtent);
          r = kMinExtent;
        }
        const float cylinder = std::isfinite(s.height) ? std::max(0.0f, s.height - 2.0f * r) : 0.0f;
        if (s.axis == 0)
          shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (s.axis == 2)
          shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else
          shape = std::make_unique<btCapsuleShape>(r, cylinder);
        break;
      }
      case ShapeKind::ConvexMesh: {
        shape = MakeHull(s.vertices);
        if (!shape) return nullptr;
        break;
      }
      case ShapeKind::TriangleMesh: {
        if (s.vertices.size() < 3 || s.indices.size() < 3 || s.indices.size() % 3 != 0) {
          Log::Error("physics: triangle mesh needs at least one triangle ({} corners, {} indices)",
                     s.vertices.size(), s.indices.size());
          return nullptr;
        }
        for (uint32_t i : s.indices)
          if (i >= s.vertices.size()) {
            Log::Error("physics: triangle mesh index {} out of range ({} corners)", i, s.vertices.size());
            return nullptr;
          }
        c.meshVertices.clear();
        c.meshIndices.assign(s.indices.begin(), s.indices.end());
        for (const Vec3& v : s.vertices) {
          if (!Finite(v)) {
            Log::Error("physics: triangle mesh has a non-finite corner");
            return nullptr;
          }
          c.meshVertices.insert(c.meshVertices.end(), {v.x, v.y, v.z});
        }
        c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            int(c.meshIndices.size() / 3), c.meshIndices.data(), int(3 * sizeof(int)), int(s.vertices.size()),
            c.meshVertices.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
        break;
      }
    }
    return shape;
  }

  static std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vec3>& vertices) {
    if (vertices.size() < 4) {
      Log::Error("physics: convex mesh needs at least 4 points, got {}", vertices.size());
      return nullptr;
    }
    auto hull = std::make_unique<btConvexHullShape>();
    for (const Vec3& v : vertices) {
      if (!Finite(v)) {
        Log::Error("physics: convex mesh has a non-finite point");
        return nullptr;
      }
      hull->addPoint(ToBt(v), false);
    }
    hull->recalcLocalAabb();
    btVector3 lo, hi;
    hull->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 size = hi - lo;
    if (size.x() < kMinExtent || size.y() < kMinExtent || size.z() < kMinExtent) {
      Log::Error("physics: convex mesh is flat ({} x {} x {} m)", size.x(), size.y(), size.z());
      return nullptr;
    }
    hull->setMargin(kConvexMargin);
    return hull;
  }

  // The shape a collider contributes to its body (triangle meshes act as hulls on dynamic bodies).
  btCollisionShape* SolidShape(ColliderRec& c, const BodyRec& b) {
    if (c.desc.shape.kind != ShapeKind::TriangleMesh || !IsDynamic(b)) return c.shape.get();
    if (!c.dynamicHull) {
      Log::Warning("physics: a triangle mesh collider on a dynamic body acts as its convex hull");
      c.dynamicHull = MakeHull(c.desc.shape.vertices);
      if (!c.dynamicHull) return c.shape.get();
      TagShape(*c.dynamicHull, c);
    }
    return c.dynamicHull.get();
  }

  void TagShape(btCollisionShape& s, ColliderRec& c) {
    s.setUserIndex(kShapeCollider);
    s.setUserIndex2(c.triggerObject->getUserIndex3());
    s.setUserPointer(&c.surface);
  }

  // --- world membership ---
  void RemoveFromWorld(BodyRec& b) {
    for (uint32_t j : b.joints) DetachJoint(*joints[j]);
    if (b.inWorld) {
      world.removeRigidBody(b.rb.get());
      b.inWorld = false;
    }
    for (uint32_t ci : b.colliders) {
      ColliderRec& c = *colliders[ci];
      if (c.triggerInWorld) {
        world.removeCollisionObject(c.triggerObject.get());
        c.triggerInWorld = false;
      }
    }
  }

  void AddToWorld(uint32_t index) {
    BodyRec& b = *bodies[index];
    if (!b.enabled) return;
    world.addRigidBody(b.rb.get(), GroupOf(b), MaskOfLayer(b.desc.layer));
    b.inWorld = true;
    const btTransform objectT = ObjectTransform(b);
    for (uint32_t ci : b.triggers) {
      ColliderRec& c = *colliders[ci];
      c.triggerObject->setWorldTransform(objectT * ToBt(c.desc.localPose));
      const int layer = std::clamp(c.desc.layer, 0, 31);
      world.addCollisionObject(c.triggerObject.get(), int(1u << layer), MaskOfLayer(layer));
      c.triggerInWorld = true;
    }
    for (uint32_t j : b.joints) AttachJoint(*joints[j]);
  }

  void MarkDirty(uint32_t index) {
    BodyRec& b = *bodies[index];
    if (!b.dirty) {
      b.dirty = true;
      dirtyBodies.push_back(index);
    }
  }

  void FlushDirty() {
    if (dirtyBodies.empty()) return;
    // Rebuilt in index order so the world's object order depends only on the calls made.
    std::vector<uint32_t> pending;
    pending.swap(dirtyBodies);
    std::sort(pending.begin(), pending.end());
    for (uint32_t index : pending)
      if (bodies[index] && bodies[index]->alive && bodies[index]->dirty) Rebuild(index);
  }

  void FlushForQuery() {
    FlushDirty();
    if (aabbsStale) {
      world.updateAabbs();
      aabbsStale = false;
    }
  }

  // Re-forms the body's shape, mass properties and world membership from its colliders.
  void Rebuild(uint32_t index) {
    BodyRec& b = *bodies[index];
    b.dirty = false;
    const btTransform objectT = ObjectTransform(b);
    RemoveFromWorld(b);

    b.solids.clear();
    b.triggers.clear();
    b.queryLayers = 0;
    for (uint32_t ci : b.colliders) {
      ColliderRec& c = *colliders[ci];
      c.childIndex = -1;
      if (!c.desc.enabled) continue;
      if (c.desc.isTrigger)
        b.triggers.push_back(ci);
      else {
        c.childIndex = int(b.solids.size());
        b.solids.push_back(ci);
        b.queryLayers |= 1u << std::clamp(c.desc.layer, 0, 31);
      }
    }

    btCollisionShape* shape = nullptr;
    const bool moving = b.desc.kind != BodyKind::Static;
    b.compound.reset();
    if (b.solids.empty()) {
      shape = b.empty.get();
      b.com = btTransform::getIdentity();
      if (b.desc.centerOfMass) b.com.setOrigin(ToBt(*b.desc.centerOfMass));
      b.unitInertia = btVector3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
    } else if (b.solids.size() == 1 && !(moving && b.desc.centerOfMass)) {
      ColliderRec& c = *colliders[b.solids[0]];
      shape = SolidShape(c, b);
      b.com = ToBt(c.desc.localPose);
      if (shape->isConvex())
        shape->calculateLocalInertia(1.0f, b.unitInertia);
      else
        b.unitInertia = btVector3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
    } else {
      btCompoundShape placed(false, int(b.solids.size()));
      std::vector<btScalar> masses;
      float volume = 0;
      for (uint32_t ci : b.solids) {
        ColliderRec& c = *colliders[ci];
        btCollisionShape* child = SolidShape(c, b);
        placed.addChildShape(ToBt(c.desc.localPose), child);
        masses.push_back(ShapeVolume(c.desc.shape, child));
        volume += masses.back();
      }
      for (btScalar& m : masses) m /= volume;
      b.com = btTransform::getIdentity();
      btVector3 inertia(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
      if (moving) {
        btTransform principal;
        placed.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        b.com = principal;
        if (b.desc.centerOfMass) {
          // Parallel-axis shift of the diagonal to the chosen point (principal axes kept).
          const btVector3 d = principal.getBasis().transpose() * (ToBt(*b.desc.centerOfMass) - principal.getOrigin());
          const btScalar d2 = d.length2();
          inertia += btVector3(d2 - d.x() * d.x(), d2 - d.y() * d.y(), d2 - d.z() * d.z());
          b.com.setOrigin(ToBt(*b.desc.centerOfMass));
        }
      }
      b.unitInertia = inertia;
      b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
      const btTransform toCom = b.com.inverse();
      for (uint32_t ci : b.solids) {
        ColliderRec& c = *colliders[ci];
        b.compound->addChildShape(toCom * ToBt(c.desc.localPose), SolidShape(c, b));
      }
      shape = b.compound.get();
    }

    btRigidBody& rb = *b.rb;
    rb.setCollisionShape(shape);
    ApplyKind(b);
    rb.setCenterOfMassTransform(objectT * b.com);
    rb.setInterpolationWorldTransform(objectT * b.com);

    // Material: the first solid collider's, per collider when they differ.
    b.surface = b.solids.empty() ? Surface{} : colliders[b.solids[0]]->surface;
    RefreshMixedMaterials(b);
    ApplyContinuous(b);
    AddToWorld(index);
  }

  void RefreshMixedMaterials(BodyRec& b) {
    bool mixed = false;
    for (uint32_t ci : b.solids) mixed |= !(colliders[ci]->surface == b.surface);
    int flags = b.rb->getCollisionFlags();
    if (mixed)
      flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    else
      flags &= ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    b.rb->setCollisionFlags(flags);
    b.rb->setFriction(b.surface.friction);
    b.rb->setRestitution(b.surface.bounce);
  }

  // Mass, flags, gravity, damping, factors and activation for the body's kind.
  void ApplyKind(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    switch (b.desc.kind) {
      case BodyKind::Static:
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        break;
      case BodyKind::Kinematic:
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
        break;
      case BodyKind::Dynamic:
        rb.setCollisionFlags(flags);
        rb.setMassProps(b.desc.mass, b.unitInertia * b.desc.mass);
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
        break;
    }
    rb.updateInertiaTensor();
    ApplyGravity(b);
    rb.setDamping(0, 0);  // our drag law runs before each step (see Step)
    ApplyFreeze(b);
    rb.setSleepingThresholds(b.sleepLinear, b.sleepAngular);
  }

  void ApplyGravity(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    if (b.desc.kind == BodyKind::Dynamic && b.desc.useGravity) {
      rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rb.setGravity(world.getGravity());
    } else {
      rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rb.setGravity(btVector3(0, 0, 0));
    }
  }

  void ApplyFreeze(BodyRec& b) {
    const uint32_t f = b.desc.freeze;
    b.rb->setLinearFactor(btVector3((f & kFreezePositionX) ? 0 : 1, (f & kFreezePositionY) ? 0 : 1,
                                    (f & kFreezePositionZ) ? 0 : 1));
    b.rb->setAngularFactor(btVector3((f & kFreezeRotationX) ? 0 : 1, (f & kFreezeRotationY) ? 0 : 1,
                                     (f & kFreezeRotationZ) ? 0 : 1));
  }

  // Swept-sphere CCD for dynamic bodies whose shape is one convex collider.
  void ApplyContinuous(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    btCollisionShape* shape = rb.getCollisionShape();
    if (b.desc.continuous && IsDynamic(b) && shape->isConvex()) {
      btVector3 lo, hi;
      shape->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 half = (hi - lo) * 0.5f;
      const float r = std::max(kMinExtent, std::min({half.x(), half.y(), half.z()}));
      rb.setCcdMotionThreshold(r);
      rb.setCcdSweptSphereRadius(r);
      return;
    }
    rb.setCcdMotionThreshold(0);
    rb.setCcdSweptSphereRadius(0);
    if (b.desc.continuous && IsDynamic(b) && !b.solids.empty() && !b.continuousWarned) {
      b.continuousWarned = true;
      Log::Warning("physics: continuous collision needs a body of one convex collider without a moved centre "
                   "of mass; this body ({} colliders) uses discrete collision",
                   b.solids.size());
    }
  }

  // Sets an object's filter and re-forms its pairs.
  void Refilter(btCollisionObject* o, int group, int mask) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    proxy->m_collisionFilterGroup = group;
    proxy->m_collisionFilterMask = mask;
    world.refreshBroadphaseProxy(o);
  }

  void RefilterBody(BodyRec& b) {
    if (b.inWorld) Refilter(b.rb.get(), GroupOf(b), MaskOfLayer(b.desc.layer));
    for (uint32_t ci : b.triggers) {
      ColliderRec& c = *colliders[ci];
      const int layer = std::clamp(c.desc.layer, 0, 31);
      if (c.triggerInWorld) Refilter(c.triggerObject.get(), int(1u << layer), MaskOfLayer(layer));
    }
  }

  void SyncTriggers(BodyRec& b) {
    if (b.triggers.empty()) return;
    const btTransform objectT = ObjectTransform(b);
    for (uint32_t ci : b.triggers) {
      ColliderRec& c = *colliders[ci];
      c.triggerObject->setWorldTransform(objectT * ToBt(c.desc.localPose));
      if (c.triggerInWorld) world.updateSingleAabb(c.triggerObject.get());
    }
  }

  // Drops remembered pairs of a collider so no exit is reported for it.
  void ForgetPairs(uint32_t colliderIndex) {
    std::erase_if(previous, [&](const TouchingPair& t) { return t.key.a == colliderIndex || t.key.b == colliderIndex; });
  }

  // --- joints ---
  void AttachJoint(JointRec& j) {
    if (j.inWorld || j.broken || !j.constraint) return;
    BodyRec* a = Body(j.desc.bodyA);
    BodyRec* b = j.desc.bodyB ? Body(j.desc.bodyB) : nullptr;
    if (!a || !a->inWorld || (j.desc.bodyB && (!b || !b->inWorld))) return;
    ApplyJointFrames(j);
    world.addConstraint(j.constraint.get(), !j.desc.enableCollision);
    j.inWorld = true;
  }

  void DetachJoint(JointRec& j) {
    if (!j.inWorld) return;
    world.removeConstraint(j.constraint.get());
    j.inWorld = false;
  }

  void ApplyJointFrames(JointRec& j) {
    BodyRec& a = *Body(j.desc.bodyA);
    BodyRec* b = j.desc.bodyB ? Body(j.desc.bodyB) : nullptr;
    const btTransform fa = a.com.inverse() * j.frameA;
    const btTransform fb = b ? b->com.inverse() * j.frameB : j.frameB;
    switch (j.desc.kind) {
      case JointKind::Hinge: static_cast<btHingeConstraint*>(j.constraint.get())->setFrames(fa, fb); break;
      case JointKind::ConeTwist: static_cast<btConeTwistConstraint*>(j.constraint.get())->setFrames(fa, fb); break;
      case JointKind::Fixed:
      case JointKind::Spring: static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get())->setFrames(fa, fb); break;
    }
  }

  // --- queries ---
  // Maps a hit on a body's compound (child index, or -1 when unknown) to the collider.
  ColliderRec* SolidCollider(const BodyRec& b, int child) const {
    if (b.solids.empty()) return nullptr;
    if (b.solids.size() == 1) return colliders[b.solids[0]].get();
    if (child >= 0 && child < int(b.solids.size())) return colliders[b.solids[size_t(child)]].get();
    // A triangle of a mesh child hides the child index: take the first mesh child.
    for (uint32_t ci : b.solids)
      if (colliders[ci]->desc.shape.kind == ShapeKind::TriangleMesh) return colliders[ci].get();
    return colliders[b.solids[0]].get();
  }

  ColliderRec* ColliderOfObject(const btCollisionObject* o, int child) const {
    const int kind = o->getUserIndex2();
    if (kind == kObjectTrigger) return colliders[size_t(o->getUserIndex3())].get();
    if (kind == kObjectBody) return SolidCollider(*bodies[size_t(o->getUserIndex())], child);
    return nullptr;
  }

  ColliderRec* ColliderOfWrap(const btCollisionObjectWrapper* w) const {
    for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent) {
      const btCollisionShape* s = p->getCollisionShape();
      if (s->getUserIndex() == kShapeCollider) return colliders[size_t(s->getUserIndex2())].get();
    }
    return ColliderOfObject(w->getCollisionObject(), -1);
  }

  static int ChildOf(const btCollisionWorld::LocalShapeInfo* info) {
    return (info && info->m_shapePart == -1) ? info->m_triangleIndex : -1;
  }

  bool ObjectMayHit(const btCollisionObject* o, uint32_t mask, bool triggers) const {
    const int kind = o->getUserIndex2();
    if (kind == kObjectTrigger) {
      if (!triggers) return false;
      const ColliderRec& c = *colliders[size_t(o->getUserIndex3())];
      return (mask >> std::clamp(c.desc.layer, 0, 31)) & 1u;
    }
    if (kind == kObjectBody) return (bodies[size_t(o->getUserIndex())]->queryLayers & mask) != 0;
    return false;
  }

  bool ColliderMatches(const ColliderRec& c, uint32_t mask, bool triggers) const {
    if (c.desc.isTrigger && !triggers) return false;
    return (mask >> std::clamp(c.desc.layer, 0, 31)) & 1u;
  }

  QueryHit MakeHit(const ColliderRec& c, const btVector3& point, const btVector3& normal, float distance) const {
    QueryHit hit;
    hit.point = ToVec(point);
    hit.normal = ToVec(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
    hit.collider = ColliderId{IndexOf(c), c.generation};
    hit.body = IdOf(c.body);
    return hit;
  }

  uint32_t IndexOf(const ColliderRec& c) const {
    return uint32_t(c.triggerObject->getUserIndex3());
  }

  // Collects ray hits, one per collider, honouring the mask, the trigger choice and the rule
  // that a collider at the origin is not reported (Bullet's convex ray tests never report a
  // shape containing the origin; hits at distance ~0 are the ones touching it).
  struct RayCollector : btCollisionWorld::RayResultCallback {
    const Impl& w;
    uint32_t mask;
    bool triggers;
    bool all;
    btVector3 from, to;
    float length;
    std::vector<QueryHit> hits;
    std::vector<uint32_t> skipped;  // colliders found to contain the origin

    RayCollector(const Impl& world, uint32_t m, bool t, bool a, const btVector3& f, const btVector3& e, float len)
        : w(world), mask(m), triggers(t), all(a), from(f), to(e), length(len) {
      m_flags = 0;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return w.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const ColliderRec* c = w.ColliderOfObject(r.m_collisionObject, ChildOf(r.m_localShapeInfo));
      if (!c || !w.ColliderMatches(*c, mask, triggers)) return m_closestHitFraction;
      const uint32_t index = w.IndexOf(*c);
      if (std::find(skipped.begin(), skipped.end(), index) != skipped.end()) return m_closestHitFraction;
      const float distance = r.m_hitFraction * length;
      if (distance <= kRayStartTolerance) {
        skipped.push_back(index);
        std::erase_if(hits, [&](const QueryHit& h) { return h.collider.index == index; });
        return m_closestHitFraction;
      }
      const btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      const btVector3 point = from.lerp(to, r.m_hitFraction);
      QueryHit hit = w.MakeHit(*c, point, normal, distance);
      if (all) {
        auto it = std::find_if(hits.begin(), hits.end(), [&](const QueryHit& h) { return h.collider == hit.collider; });
        if (it == hits.end())
          hits.push_back(hit);
        else if (hit.distance < it->distance)
          *it = hit;
        return m_closestHitFraction;
      }
      if (hits.empty() || hit.distance < hits[0].distance) {
        hits.assign(1, hit);
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
      }
      return m_closestHitFraction;
    }
  };

  bool ValidRay(const Vec3& origin, const Vec3& direction, float& maxDistance, btVector3& dir) const {
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
      Log::Warning("physics: query with a non-finite origin, direction or distance");
      return false;
    }
    const float len = glm::length(direction);
    if (!(len > 1e-12f)) {
      Log::Warning("physics: query with a zero direction");
      return false;
    }
    dir = ToBt(direction / len);
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    return maxDistance >= 0.0f;
  }

  std::vector<QueryHit> Ray(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t mask,
                              QueryTriggers triggers, bool all) {
    btVector3 dir;
    if (!ValidRay(origin, direction, maxDistance, dir) || maxDistance <= 0.0f) return {};
    FlushForQuery();
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + dir * maxDistance;
    RayCollector collector(*this, mask, triggers == QueryTriggers::Collide, all, from, to, maxDistance);
    world.rayTest(from, to, collector);
    return std::move(collector.hits);
  }

  // Colliders overlapping a probe shape at a pose (distance <= 0), each once.
  struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const Impl& w;
    const btCollisionObject* probe;
    uint32_t mask;
    bool triggers;
    std::vector<std::pair<uint32_t, btVector3>> found;  // collider index, a point of the overlap

    OverlapCollector(const Impl& world, const btCollisionObject* p, uint32_t m, bool t)
        : w(world), probe(p), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return w.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      if (cp.getDistance() > 0) return 0;
      const bool probeIsFirst = w0->getCollisionObject() == probe;
      const ColliderRec* c = w.ColliderOfWrap(probeIsFirst ? w1 : w0);
      if (!c || !w.ColliderMatches(*c, mask, triggers)) return 0;
      const uint32_t index = w.IndexOf(*c);
      for (auto& f : found)
        if (f.first == index) return 0;
      found.emplace_back(index, probeIsFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA());
      return 0;
    }
  };

  struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const Impl& w;
    uint32_t mask;
    bool triggers;
    float length;
    std::vector<QueryHit> hits;

    SweepCollector(const Impl& world, uint32_t m, bool t, float len) : w(world), mask(m), triggers(t), length(len) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return w.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const ColliderRec* c = w.ColliderOfObject(r.m_hitCollisionObject, ChildOf(r.m_localShapeInfo));
      if (!c || !w.ColliderMatches(*c, mask, triggers)) return m_closestHitFraction;
      const btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      QueryHit hit = w.MakeHit(*c, r.m_hitPointLocal, normal, r.m_hitFraction * length);
      auto it = std::find_if(hits.begin(), hits.end(), [&](const QueryHit& h) { return h.collider == hit.collider; });
      if (it == hits.end())
        hits.push_back(hit);
      else if (hit.distance < it->distance)
        *it = hit;
      return m_closestHitFraction;
    }
  };

  // --- contacts ---
  btVector3 VelocityBeforeStep(uint32_t bodyIndex) const { return bodies[bodyIndex]->preStepVelocity; }

  void GatherContacts() {
    touches.clear();
    scratchPoints.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int count = m->getNumContacts();
      if (count == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      const int k0 = o0->getUserIndex2();
      const int k1 = o1->getUserIndex2();
      if ((k0 != kObjectBody && k0 != kObjectTrigger) || (k1 != kObjectBody && k1 != kObjectTrigger)) continue;
      bool touching = false;
      for (int p = 0; p < count && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= settings.contactOffset;
      if (!touching) continue;
      const btManifoldPoint& first = m->getContactPoint(0);
      ColliderRec* c0 = ColliderOfObject(o0, k0 == kObjectBody && bodies[size_t(o0->getUserIndex())]->compound ? first.m_index0 : -1);
      ColliderRec* c1 = ColliderOfObject(o1, k1 == kObjectBody && bodies[size_t(o1->getUserIndex())]->compound ? first.m_index1 : -1);
      if (!c0 || !c1) continue;
      uint32_t i0 = IndexOf(*c0), i1 = IndexOf(*c1);
      const bool swap = i0 > i1;
      if (swap) {
        std::swap(i0, i1);
        std::swap(c0, c1);
      }
      TouchingPair t;
      t.key.kind = (k0 == kObjectTrigger || k1 == kObjectTrigger) ? 0 : 1;
      t.key.a = i0;
      t.key.ga = c0->generation;
      t.key.b = i1;
      t.key.gb = c1->generation;
      t.bodyA = IdOf(c0->body);
      t.bodyB = IdOf(c1->body);
      t.relativeVelocity = VelocityBeforeStep(c1->body) - VelocityBeforeStep(c0->body);
      if (t.key.kind == 1) {
        t.firstPoint = uint32_t(scratchPoints.size());
        const float sign = swap ? -1.0f : 1.0f;  // Bullet's normal points from body1 towards body0
        for (int p = 0; p < count; ++p) {
          const btManifoldPoint& pt = m->getContactPoint(p);
          const btVector3 normal = pt.m_normalWorldOnB * sign;
          ContactPoint cp;
          cp.point = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
          cp.normal = ToVec(normal);
          cp.separation = pt.getDistance();
          cp.impulse = pt.getAppliedImpulse();
          scratchPoints.push_back(cp);
          t.impulse += normal * pt.getAppliedImpulse();
        }
        t.pointCount = uint32_t(count);
      }
      touches.push_back(t);
    }
    std::sort(touches.begin(), touches.end(), [](const TouchingPair& x, const TouchingPair& y) {
      return std::tie(x.key, x.firstPoint) < std::tie(y.key, y.firstPoint);
    });

    // Merge walk against the last step's pairs: new ones enter, kept ones stay, lost ones exit.
    events.clear();
    points.clear();
    std::vector<TouchingPair> current;
    current.reserve(touches.size());
    size_t pi = 0;
    auto emit = [&](const TouchingPair& t, ContactPhase phase, const std::vector<const TouchingPair*>& parts) {
      ContactEvent e;
      e.phase = phase;
      e.trigger = t.key.kind == 0;
      e.colliderA = ColliderId{t.key.a, t.key.ga};
      e.colliderB = ColliderId{t.key.b, t.key.gb};
      e.bodyA = t.bodyA;
      e.bodyB = t.bodyB;
      e.firstPoint = uint32_t(points.size());
      btVector3 impulse(0, 0, 0);
      for (const TouchingPair* part : parts) {
        points.insert(points.end(), scratchPoints.begin() + part->firstPoint,
                      scratchPoints.begin() + part->firstPoint + part->pointCount);
        impulse += part->impulse;
      }
      e.pointCount = uint32_t(points.size()) - e.firstPoint;
      e.impulse = ToVec(impulse);
      e.relativeVelocity = ToVec(t.relativeVelocity);
      events.push_back(e);
    };
    std::vector<const TouchingPair*> parts;
    for (size_t ti = 0; ti < touches.size();) {
      parts.clear();
      const TouchingPair& t = touches[ti];
      size_t end = ti;
      while (end < touches.size() && touches[end].key == t.key) parts.push_back(&touches[end++]);
      while (pi < previous.size() && previous[pi].key < t.key) emit(previous[pi++], ContactPhase::Exit, {});
      const bool stays = pi < previous.size() && previous[pi].key == t.key;
      if (stays) ++pi;
      emit(t, stays ? ContactPhase::Stay : ContactPhase::Enter, parts);
      current.push_back(t);
      ti = end;
    }
    while (pi < previous.size()) emit(previous[pi++], ContactPhase::Exit, {});
    previous.swap(current);
  }
};

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld(const PhysicsWorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

const PhysicsWorldSettings& PhysicsWorld::settings() const { return impl_->settings; }
Vec3 PhysicsWorld::gravity() const { return ToVec(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  if (!Finite(gravity)) {
    Log::Warning("physics: gravity must be finite");
    return;
  }
  impl_->world.setGravity(ToBt(gravity));
  for (auto& b : impl_->bodies)
    if (b && b->alive) impl_->ApplyGravity(*b);
}

LayerTable& PhysicsWorld::layers() { return impl_->layers; }
const LayerTable& PhysicsWorld::layers() const { return impl_->layers; }

void PhysicsWorld::ApplyLayerMatrix() {
  impl_->FlushDirty();
  for (auto& b : impl_->bodies)
    if (b && b->alive) impl_->RefilterBody(*b);
}

void PhysicsWorld::Step() {
  Impl& w = *impl_;
  w.FlushDirty();
  const float dt = w.settings.fixedStep;
  for (auto& bp : w.bodies) {
    if (!bp || !bp->alive || !bp->inWorld || bp->desc.kind == BodyKind::Static) continue;
    BodyRec& b = *bp;
    if (b.desc.interpolate) b.prevPose = Impl::ObjectPose(b);
    if (b.movePosition || b.moveRotation) {
      btTransform target = Impl::ObjectTransform(b);
      if (b.movePosition) target.setOrigin(ToBt(*b.movePosition));
      if (b.moveRotation) target.setRotation(ToBt(*b.moveRotation));
      b.movePosition.reset();
      b.moveRotation.reset();
      if (b.desc.kind == BodyKind::Kinematic) {
        // Bullet derives the push velocity from the previous pose to this one.
        b.rb->setWorldTransform(target * b.com);
      } else {
        b.rb->setCenterOfMassTransform(target * b.com);
        b.rb->activate(true);
      }
    }
    if (b.desc.kind == BodyKind::Dynamic && b.rb->isActive()) {
      // Drag law: v *= 1 / (1 + step x drag), applied to the velocity the step starts with.
      if (b.desc.drag > 0) b.rb->setLinearVelocity(b.rb->getLinearVelocity() / (1.0f + dt * b.desc.drag));
      if (b.desc.angularDrag > 0)
        b.rb->setAngularVelocity(b.rb->getAngularVelocity() / (1.0f + dt * b.desc.angularDrag));
    }
    b.preStepVelocity = b.rb->getLinearVelocity();
  }
  w.world.stepSimulation(w.settings.fixedStep, 0, w.settings.fixedStep);
  ++w.steps;
  w.aabbsStale = true;
  for (auto& bp : w.bodies)
    if (bp && bp->alive && bp->inWorld && bp->desc.kind != BodyKind::Static && bp->rb->isActive())
      w.SyncTriggers(*bp);
  for (auto& jp : w.joints)
    if (jp && jp->alive && jp->inWorld && !jp->constraint->isEnabled()) {
      jp->broken = true;
      w.DetachJoint(*jp);
    }
  w.GatherContacts();
}

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

BodyId PhysicsWorld::CreateBody(const BodyDesc& descIn) {
  Impl& w = *impl_;
  BodyDesc desc = descIn;
  if (!Finite(desc.pose.position)) {
    Log::Error("physics: body pose is not finite; body not created");
    return {};
  }
  if (desc.kind == BodyKind::Dynamic && !(desc.mass > 0.0f && std::isfinite(desc.mass))) {
    Log::Warning("physics: mass {} is not positive; using 1 kg", desc.mass);
    desc.mass = 1.0f;
  }
  if (desc.layer < 0 || desc.layer > 31) {
    Log::Warning("physics: body layer {} outside 0..31; using 0", desc.layer);
    desc.layer = 0;
  }
  desc.drag = std::max(0.0f, desc.drag);
  desc.angularDrag = std::max(0.0f, desc.angularDrag);
  const uint32_t index = TakeSlot(w.bodies, w.freeBodies);
  BodyRec& b = *w.bodies[index];
  b.alive = true;
  b.desc = desc;
  b.sleepLinear = w.settings.sleepLinearSpeed;
  b.sleepAngular = w.settings.sleepAngularSpeed;
  b.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(desc.kind == BodyKind::Dynamic ? desc.mass : 0.0f, nullptr,
                                                b.empty.get(), btVector3(0, 0, 0));
  info.m_startWorldTransform = ToBt(desc.pose);
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(int(index));
  b.rb->setUserIndex2(kObjectBody);
  b.rb->setUserPointer(&b.surface);
  b.prevPose = desc.pose;
  b.dirty = false;
  w.MarkDirty(index);
  ++w.liveBodies;
  return BodyId{index, b.generation};
}

void PhysicsWorld::DestroyBody(BodyId id) {
  Impl& w = *impl_;
  BodyRec* b = w.Body(id);
  if (!b) return;
  for (uint32_t j : std::vector<uint32_t>(b->joints)) DestroyJoint(JointId{j, w.joints[j]->generation});
  w.RemoveFromWorld(*b);
  for (uint32_t ci : b->colliders) {
    ColliderRec& c = *w.colliders[ci];
    w.ForgetPairs(ci);
    c.alive = false;
    c.shape.reset();
    c.dynamicHull.reset();
    c.meshArray.reset();
    c.triggerObject.reset();
    w.freeColliders.push_back(ci);
    --w.liveColliders;
  }
  b->colliders.clear();
  b->rb.reset();
  b->compound.reset();
  b->alive = false;
  w.freeBodies.push_back(id.index);
  --w.liveBodies;
}

bool PhysicsWorld::IsValid(BodyId body) const { return impl_->Body(body) != nullptr; }

void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetBodyEnabled");
  if (!b || b->enabled == enabled) return;
  b->enabled = enabled;
  w.FlushDirty();
  if (enabled) {
    w.AddToWorld(id.index);
    w.SyncTriggers(*b);
    b->prevPose = Impl::ObjectPose(*b);
    if (w.IsDynamic(*b)) b->rb->activate(true);
  } else {
    w.RemoveFromWorld(*b);
  }
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->enabled;
}

void* PhysicsWorld::BodyUser(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.user : nullptr;
}

BodyKind PhysicsWorld::Kind(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.kind : BodyKind::Static;
}

void PhysicsWorld::SetKind(BodyId id, BodyKind kind) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetKind");
  if (!b || b->desc.kind == kind) return;
  if (b->desc.kind == BodyKind::Static || kind == BodyKind::Static) {
    Log::Warning("physics: a body cannot switch to or from static");
    return;
  }
  const bool rebuildShape = [&] {
    for (uint32_t ci : b->solids)
      if (w.colliders[ci]->desc.shape.kind == ShapeKind::TriangleMesh) return true;
    return false;
  }();
  b->desc.kind = kind;
  if (kind == BodyKind::Kinematic) {
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  b->movePosition.reset();
  b->moveRotation.reset();
  if (rebuildShape) {
    w.MarkDirty(id.index);
    w.FlushDirty();
    return;
  }
  w.ApplyKind(*b);
  w.ApplyContinuous(*b);
  // Re-form pairs: kinematic solids do not pair with static ones.
  w.RefilterBody(*b);
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetLayer");
  if (!b) return;
  if (layer < 0 || layer > 31) {
    Log::Warning("physics: layer {} outside 0..31", layer);
    return;
  }
  if (b->desc.layer == layer) return;
  b->desc.layer = layer;
  w.FlushDirty();
  w.RefilterBody(*b);
}

int PhysicsWorld::Layer(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.layer : 0;
}

float PhysicsWorld::Mass(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.mass : 0.0f;
}

void PhysicsWorld::SetMass(BodyId id, float kg) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetMass");
  if (!b) return;
  if (!(kg > 0.0f) || !std::isfinite(kg)) {
    Log::Warning("physics: mass {} is not positive; unchanged", kg);
    return;
  }
  b->desc.mass = kg;
  if (b->desc.kind == BodyKind::Dynamic) {
    b->rb->setMassProps(kg, b->unitInertia * kg);
    b->rb->updateInertiaTensor();
    w.ApplyGravity(*b);
  }
}

float PhysicsWorld::Drag(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.drag : 0.0f;
}

void PhysicsWorld::SetDrag(BodyId id, float perSecond) {
  BodyRec* b = impl_->Warned(id, "SetDrag");
  if (!b) return;
  b->desc.drag = std::max(0.0f, perSecond);
}

float PhysicsWorld::AngularDrag(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.angularDrag : 0.0f;
}

void PhysicsWorld::SetAngularDrag(BodyId id, float perSecond) {
  BodyRec* b = impl_->Warned(id, "SetAngularDrag");
  if (!b) return;
  b->desc.angularDrag = std::max(0.0f, perSecond);
}

bool PhysicsWorld::UseGravity(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->desc.useGravity;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool on) {
  BodyRec* b = impl_->Warned(id, "SetUseGravity");
  if (!b) return;
  b->desc.useGravity = on;
  impl_->ApplyGravity(*b);
  if (on && impl_->IsDynamic(*b)) b->rb->activate(true);
}

bool PhysicsWorld::Interpolates(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->desc.interpolate;
}

void PhysicsWorld::SetInterpolate(BodyId id, bool on) {
  BodyRec* b = impl_->Warned(id, "SetInterpolate");
  if (!b) return;
  b->desc.interpolate = on;
  b->prevPose = Impl::ObjectPose(*b);
}

bool PhysicsWorld::Continuous(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->desc.continuous;
}

void PhysicsWorld::SetContinuous(BodyId id, bool on) {
  BodyRec* b = impl_->Warned(id, "SetContinuous");
  if (!b) return;
  b->desc.continuous = on;
  impl_->FlushDirty();
  impl_->ApplyContinuous(*b);
}

uint32_t PhysicsWorld::Freeze(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.freeze : 0u;
}

void PhysicsWorld::SetFreeze(BodyId id, uint32_t flags) {
  BodyRec* b = impl_->Warned(id, "SetFreeze");
  if (!b) return;
  b->desc.freeze = flags & kFreezeAll;
  impl_->ApplyFreeze(*b);
  // Frozen axes stop at once, not only for new forces.
  b->rb->setLinearVelocity(b->rb->getLinearVelocity() * b->rb->getLinearFactor());
  b->rb->setAngularVelocity(b->rb->getAngularVelocity() * b->rb->getAngularFactor());
}

void PhysicsWorld::SetCenterOfMass(BodyId id, std::optional<Vec3> local) {
  BodyRec* b = impl_->Warned(id, "SetCenterOfMass");
  if (!b) return;
  if (local && !Finite(*local)) {
    Log::Warning("physics: centre of mass must be finite");
    return;
  }
  b->desc.centerOfMass = local;
  impl_->MarkDirty(id.index);
  impl_->FlushDirty();
}

Vec3 PhysicsWorld::LocalCenterOfMass(BodyId id) const {
  impl_->FlushDirty();
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->com.getOrigin()) : Vec3(0.0f);
}

Vec3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
  impl_->FlushDirty();
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->rb->getCenterOfMassPosition()) : Vec3(0.0f);
}

Pose PhysicsWorld::GetPose(BodyId id) const {
  impl_->FlushDirty();
  BodyRec* b = impl_->Body(id);
  return b ? Impl::ObjectPose(*b) : Pose{};
}

void PhysicsWorld::SetPose(BodyId id, const Pose& pose) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetPose");
  if (!b) return;
  if (!Finite(pose.position)) {
    Log::Warning("physics: pose is not finite; unchanged");
    return;
  }
  w.FlushDirty();
  const btTransform t = ToBt(pose) * b->com;
  b->rb->setCenterOfMassTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  b->movePosition.reset();
  b->moveRotation.reset();
  b->prevPose = Impl::ObjectPose(*b);
  if (w.IsDynamic(*b)) b->rb->activate(true);
  if (b->inWorld) w.world.updateSingleAabb(b->rb.get());
  w.SyncTriggers(*b);
}

void PhysicsWorld::SetKinematicTarget(BodyId id, const Pose& pose) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetKinematicTarget");
  if (!b) return;
  if (b->desc.kind != BodyKind::Kinematic) {
    SetPose(id, pose);
    return;
  }
  if (!Finite(pose.position)) {
    Log::Warning("physics: pose is not finite; unchanged");
    return;
  }
  b->rb->setWorldTransform(ToBt(pose) * b->com);
  b->movePosition.reset();
  b->moveRotation.reset();
  if (b->inWorld) w.world.updateSingleAabb(b->rb.get());
  w.SyncTriggers(*b);
}

void PhysicsWorld::MovePosition(BodyId id, const Vec3& position) {
  BodyRec* b = impl_->Warned(id, "MovePosition");
  if (!b) return;
  if (!Finite(position)) {
    Log::Warning("physics: MovePosition target is not finite");
    return;
  }
  if (b->desc.kind == BodyKind::Static) {
    Log::Warning("physics: MovePosition on a static body; use SetPose");
    return;
  }
  b->movePosition = position;
}

void PhysicsWorld::MoveRotation(BodyId id, const Quat& rotation) {
  BodyRec* b = impl_->Warned(id, "MoveRotation");
  if (!b) return;
  if (b->desc.kind == BodyKind::Static) {
    Log::Warning("physics: MoveRotation on a static body; use SetPose");
    return;
  }
  b->moveRotation = ToQuat(ToBt(rotation));
}

Pose PhysicsWorld::InterpolatedPose(BodyId id, float alpha) const {
  BodyRec* b = impl_->Body(id);
  if (!b) return {};
  const Pose now = Impl::ObjectPose(*b);
  if (!b->desc.interpolate) return now;
  const float t = std::clamp(alpha, 0.0f, 1.0f);
  return Pose{glm::mix(b->prevPose.position, now.position, t), glm::slerp(b->prevPose.rotation, now.rotation, t)};
}

Vec3 PhysicsWorld::LinearVelocity(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->rb->getLinearVelocity()) : Vec3(0.0f);
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->rb->getAngularVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const Vec3& v) {
  BodyRec* b = impl_->Warned(id, "SetLinearVelocity");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(v)) {
    Log::Warning("physics: velocity is not finite; unchanged");
    return;
  }
  b->rb->setLinearVelocity(ToBt(v) * b->rb->getLinearFactor());
  if (glm::dot(v, v) > 0.0f) b->rb->activate(true);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vec3& av) {
  BodyRec* b = impl_->Warned(id, "SetAngularVelocity");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(av)) {
    Log::Warning("physics: angular velocity is not finite; unchanged");
    return;
  }
  b->rb->setAngularVelocity(ToBt(av) * b->rb->getAngularFactor());
  if (glm::dot(av, av) > 0.0f) b->rb->activate(true);
}

Vec3 PhysicsWorld::PointVelocity(BodyId id, const Vec3& worldPoint) const {
  BodyRec* b = impl_->Body(id);
  if (!b) return Vec3(0.0f);
  return ToVec(b->rb->getVelocityInLocalPoint(ToBt(worldPoint) - b->rb->getCenterOfMassPosition()));
}

void PhysicsWorld::AddForce(BodyId id, const Vec3& force, ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddForce");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(force)) {
    Log::Warning("physics: force is not finite; ignored");
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(f); break;
    case ForceMode::Acceleration: rb.applyCentralForce(f * b->desc.mass); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: rb.applyCentralImpulse(f * b->desc.mass); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, const Vec3& torque, ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddTorque");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(torque)) {
    Log::Warning("physics: torque is not finite; ignored");
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
      rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor() * impl_->settings.fixedStep);
      break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddForceAtPosition");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(force) || !Finite(worldPoint)) {
    Log::Warning("physics: force or point is not finite; ignored");
    return;
  }
  impl_->FlushDirty();
  btRigidBody& rb = *b->rb;
  const btVector3 rel = ToBt(worldPoint) - rb.getCenterOfMassPosition();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyForce(f, rel); break;
    case ForceMode::Acceleration: rb.applyForce(f * b->desc.mass, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * b->desc.mass, rel); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddExplosionForce(BodyId id, float force, const Vec3& center, float radius, float upwardsModifier,
                                     ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddExplosionForce");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!(radius > 0.0f) || !std::isfinite(force) || !Finite(center) || !std::isfinite(upwardsModifier)) {
    Log::Warning("physics: explosion needs a positive radius and finite values (radius {})", radius);
    return;
  }
  const Vec3 com = WorldCenterOfMass(id);
  const float d = glm::length(com - center);
  if (d >= radius) return;
  const Vec3 from = center - Vec3(0, upwardsModifier, 0);
  const Vec3 away = com - from;
  const float len = glm::length(away);
  const Vec3 dir = len > 1e-6f ? away / len : Vec3(0, 1, 0);
  AddForce(id, dir * (force * (1.0f - d / radius)), mode);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  if (!b || !b->enabled) return true;
  if (b->desc.kind == BodyKind::Static) return true;
  if (b->desc.kind == BodyKind::Kinematic) return false;
  return b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
  BodyRec* b = impl_->Warned(id, "WakeUp");
  if (b && impl_->IsDynamic(*b)) b->rb->activate(true);
}

void PhysicsWorld::Sleep(BodyId id) {
  BodyRec* b = impl_->Warned(id, "Sleep");
  if (!b || !impl_->IsDynamic(*b)) return;
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::SetSleepThresholds(BodyId id, float linearSpeed, float angularSpeed) {
  BodyRec* b = impl_->Warned(id, "SetSleepThresholds");
  if (!b) return;
  b->sleepLinear = std::max(0.0f, linearSpeed);
  b->sleepAngular = std::max(0.0f, angularSpeed);
  b->rb->setSleepingThresholds(b->sleepLinear, b->sleepAngular);
}

ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDesc& descIn) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(bodyId, "AddCollider");
  if (!b) return {};
  ColliderDesc desc = descIn;
  if (!Finite(desc.localPose.position)) {
    Log::Error("physics: collider pose is not finite; collider not added");
    return {};
  }
  if (desc.layer < 0 || desc.layer > 31) {
    Log::Warning("physics: collider layer {} outside 0..31; using 0", desc.layer);
    desc.layer = 0;
  }
  desc.localPose.rotation = ToQuat(ToBt(desc.localPose.rotation));
  const uint32_t index = TakeSlot(w.colliders, w.freeColliders);
  ColliderRec& c = *w.colliders[index];
  c.shape = w.MakeShape(c, desc.shape);
  if (!c.shape) {
    c.alive = false;
    w.freeColliders.push_back(index);
    return {};
  }
  c.alive = true;
  c.body = bodyId.index;
  c.desc = desc;
  c.surface = ToSurface(desc.material);
  for (btCollisionShape* s : {c.shape.get(), c.dynamicHull.get()}) {
    if (!s) continue;
    s->setUserIndex(kShapeCollider);
    s->setUserIndex2(int(index));
    s->setUserPointer(&c.surface);
  }
  c.triggerObject = std::make_unique<btCollisionObject>();
  c.triggerObject->setCollisionShape(c.shape.get());
  c.triggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
  c.triggerObject->forceActivationState(DISABLE_DEACTIVATION);
  c.triggerObject->setUserIndex(int(bodyId.index));
  c.triggerObject->setUserIndex2(kObjectTrigger);
  c.triggerObject->setUserIndex3(int(index));
  c.triggerObject->setUserPointer(&c.surface);
  b->colliders.push_back(index);
  ++w.liveColliders;
  w.MarkDirty(bodyId.index);
  return ColliderId{index, c.generation};
}

void PhysicsWorld::RemoveCollider(ColliderId id) {
  Impl& w = *impl_;
  ColliderRec* c = w.Collider(id);
  if (!c) return;
  BodyRec& b = *w.bodies[c->body];
  w.ForgetPairs(id.index);
  std::erase(b.colliders, id.index);
  // Rebuild now: the body's shape must not keep pointing at this collider's shape.
  w.Rebuild(c->body);
  if (c->triggerInWorld) w.world.removeCollisionObject(c->triggerObject.get());
  c->triggerInWorld = false;
  c->alive = false;
  c->triggerObject.reset();
  c->shape.reset();
  c->dynamicHull.reset();
  c->meshArray.reset();
  w.freeColliders.push_back(id.index);
  --w.liveColliders;
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->Collider(id) != nullptr; }

BodyId PhysicsWorld::BodyOf(ColliderId id) const {
  ColliderRec* c = impl_->Collider(id);
  return c ? impl_->IdOf(c->body) : BodyId{};
}

void* PhysicsWorld::ColliderUser(ColliderId id) const {
  ColliderRec* c = impl_->Collider(id);
  return c ? c->desc.user : nullptr;
}

const ColliderDesc* PhysicsWorld::Desc(ColliderId id) const {
  ColliderRec* c = impl_->Collider(id);
  return c ? &c->desc : nullptr;
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  ColliderRec* c = impl_->Collider(id);
  if (!c || c->desc.enabled == enabled) return;
  c->desc.enabled = enabled;
  impl_->MarkDirty(c->body);
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
  ColliderRec* c = impl_->Collider(id);
  if (!c || c->desc.isTrigger == isTrigger) return;
  c->desc.isTrigger = isTrigger;
  impl_->MarkDirty(c->body);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  ColliderRec* c = impl_->Collider(id);
  if (!c) return;
  if (layer < 0 || layer > 31) {
    Log::Warning("physics: collider layer {} outside 0..31", layer);
    return;
  }
  if (c->desc.layer == layer) return;
  c->desc.layer = layer;
  impl_->MarkDirty(c->body);
}

void PhysicsWorld::SetColliderShape(ColliderId id, const ShapeDesc& shape, const Pose& localPose) {
  Impl& w = *impl_;
  ColliderRec* c = w.Collider(id);
  if (!c || !Finite(localPose.position)) return;
  ColliderRec fresh;
  std::unique_ptr<btCollisionShape> made = w.MakeShape(fresh, shape);
  if (!made) return;
  // Detach the old shape from the body before it goes.
  BodyRec& b = *w.bodies[c->body];
  w.RemoveFromWorld(b);
  b.rb->setCollisionShape(b.empty.get());
  b.compound.reset();
  c->shape = std::move(made);
  c->dynamicHull = std::move(fresh.dynamicHull);
  c->meshArray = std::move(fresh.meshArray);
  c->meshIndices = std::move(fresh.meshIndices);
  c->meshVertices = std::move(fresh.meshVertices);
  // The vertex array points into the moved buffers, which keep their storage.
  for (btCollisionShape* s : {c->shape.get(), c->dynamicHull.get()}) {
    if (!s) continue;
    s->setUserIndex(kShapeCollider);
    s->setUserIndex2(int(id.index));
    s->setUserPointer(&c->surface);
  }
  c->triggerObject->setCollisionShape(c->shape.get());
  c->desc.shape = shape;
  c->desc.localPose = Pose{localPose.position, ToQuat(ToBt(localPose.rotation))};
  w.MarkDirty(c->body);
  w.FlushDirty();
}

void PhysicsWorld::SetColliderMaterial(ColliderId id, const PhysicsMaterialDesc& material) {
  ColliderRec* c = impl_->Collider(id);
  if (!c) return;
  c->desc.material = material;
  c->surface = ToSurface(material);
  BodyRec& b = *impl_->bodies[c->body];
  if (!b.solids.empty()) {
    b.surface = impl_->colliders[b.solids[0]]->surface;
    impl_->RefreshMixedMaterials(b);
  }
}

std::optional<std::pair<Vec3, Vec3>> PhysicsWorld::ColliderBounds(ColliderId id) const {
  impl_->FlushDirty();
  ColliderRec* c = impl_->Collider(id);
  if (!c || !c->desc.enabled || !impl_->bodies[c->body]->enabled) return std::nullopt;
  btVector3 lo, hi;
  c->shape->getAabb(impl_->ColliderWorld(*c), lo, hi);
  return std::make_pair(ToVec(lo), ToVec(hi));
}

Vec3 PhysicsWorld::ClosestPoint(ColliderId id, const Vec3& point) const {
  impl_->FlushDirty();
  ColliderRec* c = impl_->Collider(id);
  if (!c) return point;
  const btTransform world = impl_->ColliderWorld(*c);
  if (!c->shape->isConvex()) {
    btVector3 lo, hi;
    c->shape->getAabb(world, lo, hi);
    return glm::clamp(point, ToVec(lo), ToVec(hi));
  }
  btSphereShape probe(0);
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&probe, static_cast<const btConvexShape*>(c->shape.get()), &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(point));
  input.m_transformB = world;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  if (!out.m_hasResult || out.m_distance <= 0) return point;
  return ToVec(out.m_pointInWorld);
}

JointId PhysicsWorld::CreateJoint(const JointDesc& desc) {
  Impl& w = *impl_;
  w.FlushDirty();
  BodyRec* a = w.Body(desc.bodyA);
  BodyRec* b = desc.bodyB ? w.Body(desc.bodyB) : nullptr;
  if (!a || (desc.bodyB && !b) || desc.bodyA == desc.bodyB) {
    Log::Error("physics: a joint needs body A and, if given, a different body B that exist");
    return {};
  }
  if (!Finite(desc.anchor) || !Finite(desc.axis) || !Finite(desc.swingAxis)) {
    Log::Error("physics: joint anchor and axes must be finite");
    return {};
  }
  btVector3 axis = ToBt(desc.axis);
  if (axis.length2() < 1e-12f) axis = btVector3(1, 0, 0);
  axis.normalize();
  btMatrix3x3 basis;
  if (desc.kind == JointKind::Hinge) {
    const btVector3 x = AnyPerpendicular(axis);
    basis = FrameFromColumns(x, axis.cross(x), axis);
  } else if (desc.kind == JointKind::ConeTwist) {
    btVector3 swing = ToBt(desc.swingAxis);
    swing -= axis * axis.dot(swing);
    if (swing.length2() < 1e-12f) swing = AnyPerpendicular(axis);
    swing.normalize();
    basis = FrameFromColumns(axis, swing.cross(axis), swing);
  } else {
    basis.setIdentity();
  }
  const btTransform frameA(basis, ToBt(desc.anchor));
  const btTransform worldFrame = Impl::ObjectTransform(*a) * frameA;
  btTransform frameB = b ? Impl::ObjectTransform(*b).inverse() * worldFrame : worldFrame;
  if (desc.connectedAnchor) frameB.setOrigin(ToBt(*desc.connectedAnchor));

  const uint32_t index = TakeSlot(w.joints, w.freeJoints);
  JointRec& j = *w.joints[index];
  j.alive = true;
  j.desc = desc;
  j.frameA = frameA;
  j.frameB = frameB;
  btRigidBody& rbA = *a->rb;
  btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
  const btTransform fa = a->com.inverse() * frameA;
  const btTransform fb = b ? b->com.inverse() * frameB : frameB;
  switch (desc.kind) {
    case JointKind::Fixed: j.constraint = std::make_unique<btFixedConstraint>(rbA, rbB, fa, fb); break;
    case JointKind::Hinge: {
      auto hinge = std::make_unique<btHingeConstraint>(rbA, rbB, fa, fb, false);
      if (desc.useLimits)
        hinge->setLimit(desc.lowerLimit * math::kDeg2Rad, desc.upperLimit * math::kDeg2Rad);
      j.constraint = std::move(hinge);
      break;
    }
    case JointKind::ConeTwist: {
      auto cone = std::make_unique<btConeTwistConstraint>(rbA, rbB, fa, fb);
      cone->setLimit(std::max(0.0f, desc.swingLimit1) * math::kDeg2Rad, std::max(0.0f, desc.swingLimit2) * math::kDeg2Rad,
                     std::max(0.0f, desc.twistLimit) * math::kDeg2Rad);
      j.constraint = std::move(cone);
      break;
    }
    case JointKind::Spring: {
      auto spring = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, rbB, fa, fb);
      spring->setLinearLowerLimit(btVector3(1, 1, 1));  // lower above upper: free, the spring acts
      spring->setLinearUpperLimit(btVector3(0, 0, 0));
      spring->setAngularLowerLimit(btVector3(1, 1, 1));
      spring->setAngularUpperLimit(btVector3(0, 0, 0));
      for (int i = 0; i < 3; ++i) {
        spring->enableSpring(i, true);
        spring->setStiffness(i, std::max(0.0f, desc.spring));
        spring->setDamping(i, std::max(0.0f, desc.damper));
      }
      spring->setEquilibriumPoint();
      j.constraint = std::move(spring);
      break;
    }
  }
  const float breakLimit = std::min(desc.breakForce, desc.breakTorque);
  if (std::isfinite(breakLimit)) j.constraint->setBreakingImpulseThreshold(std::max(0.0f, breakLimit) * w.settings.fixedStep);
  a->joints.push_back(index);
  if (b) b->joints.push_back(index);
  w.AttachJoint(j);
  if (w.IsDynamic(*a)) a->rb->activate(true);
  if (b && w.IsDynamic(*b)) b->rb->activate(true);
  return JointId{index, j.generation};
}

void PhysicsWorld::DestroyJoint(JointId id) {
  Impl& w = *impl_;
  JointRec* j = w.Joint(id);
  if (!j) return;
  w.DetachJoint(*j);
  if (BodyRec* a = w.Body(j->desc.bodyA)) std::erase(a->joints, id.index);
  if (BodyRec* b = w.Body(j->desc.bodyB)) std::erase(b->joints, id.index);
  j->constraint.reset();
  j->alive = false;
  w.freeJoints.push_back(id.index);
}

bool PhysicsWorld::IsValid(JointId id) const { return impl_->Joint(id) != nullptr; }

bool PhysicsWorld::IsBroken(JointId id) const {
  JointRec* j = impl_->Joint(id);
  return j && j->broken;
}

std::optional<QueryHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) const {
  std::vector<QueryHit> hits = impl_->Ray(origin, direction, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return std::nullopt;
  return hits[0];
}

std::vector<QueryHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) const {
  return impl_->Ray(origin, direction, maxDistance, layerMask, triggers, true);
}

std::vector<QueryHit> PhysicsWorld::BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                                 const Vec3& direction, float maxDistance, uint32_t layerMask,
                                                 QueryTriggers triggers) const {
  Impl& w = *impl_;
  btVector3 dir;
  if (!w.ValidRay(center, direction, maxDistance, dir)) return {};
  if (!Finite(halfExtents) || halfExtents.x < kMinExtent || halfExtents.y < kMinExtent || halfExtents.z < kMinExtent) {
    Log::Warning("physics: box cast half extents ({}, {}, {}) must be at least {} m", halfExtents.x, halfExtents.y,
                 halfExtents.z, kMinExtent);
    return {};
  }
  w.FlushForQuery();
  const bool withTriggers = triggers == QueryTriggers::Collide;
  btBoxShape box(ToBt(halfExtents));
  box.setMargin(std::min(kBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  const btTransform start(ToBt(orientation), ToBt(center));

  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(start);
  Impl::OverlapCollector overlaps(w, &probe, layerMask, withTriggers);
  w.world.contactTest(&probe, overlaps);

  std::vector<QueryHit> hits;
  for (auto& [index, point] : overlaps.found) {
    const ColliderRec& c = *w.colliders[index];
    hits.push_back(w.MakeHit(c, point, -dir, 0.0f));
  }
  if (maxDistance > 0.0f) {
    btTransform end = start;
    end.setOrigin(start.getOrigin() + dir * maxDistance);
    Impl::SweepCollector sweep(w, layerMask, withTriggers, maxDistance);
    w.world.convexSweepTest(&box, start, end, sweep, 0.0f);
    for (const QueryHit& h : sweep.hits) {
      const bool atStart = std::any_of(hits.begin(), hits.end(), [&](const QueryHit& s) { return s.collider == h.collider; });
      if (!atStart) hits.push_back(h);
    }
  }
  return hits;
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) const {
  Impl& w = *impl_;
  if (!Finite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) {
    Log::Warning("physics: sphere overlap needs a finite centre and a radius >= 0 (radius {})", radius);
    return {};
  }
  w.FlushForQuery();
  btSphereShape sphere(std::max(radius, 1e-6f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Impl::OverlapCollector overlaps(w, &probe, layerMask, triggers == QueryTriggers::Collide);
  w.world.contactTest(&probe, overlaps);
  std::vector<ColliderId> out;
  out.reserve(overlaps.found.size());
  for (auto& f : overlaps.found) out.push_back(w.ColliderIdOf(f.first));
  std::sort(out.begin(), out.end());
  return out;
}

std::span<const ContactEvent> PhysicsWorld::contactEvents() const { return impl_->events; }
std::span<const ContactPoint> PhysicsWorld::contactPoints() const { return impl_->points; }
std::span<const ContactPoint> PhysicsWorld::PointsOf(const ContactEvent& e) const {
  if (size_t(e.firstPoint) + e.pointCount > impl_->points.size()) return {};
  return std::span<const ContactPoint>(impl_->points).subspan(e.firstPoint, e.pointCount);
}

size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }
size_t PhysicsWorld::colliderCount() const { return impl_->liveColliders; }

}  // namespace engine
