#include "bench/physics/bench_scenes.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/shape_volume.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace bench {

using namespace engine;

namespace {


ShapeDesc Box(Vec3 half) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = half;
  return s;
}

ShapeDesc Capsule(float radius, float height) {
  ShapeDesc s;
  s.kind = ShapeKind::Capsule;
  s.radius = radius;
  s.height = height;
  return s;
}

SceneBody Static(Vec3 position, Vec3 half) {
  SceneBody b;
  b.kind = BodyKind::Static;
  b.pose.position = position;
  b.mass = 0;
  b.colliders.push_back({Box(half), Pose{}});
  return b;
}

// Friction combined by product in every build: Bullet's own rule, and ours when both colliders ask
// for it, so one coefficient per body gives the same contact friction everywhere.
PhysicsMaterialDesc BenchMaterial(const SceneBody& body) {
  PhysicsMaterialDesc m;
  m.dynamicFriction = body.friction;
  m.staticFriction = body.friction;
  m.bounciness = body.bounce;
  m.frictionCombine = CombineMode::Multiply;
  m.bounceCombine = CombineMode::Multiply;
  return m;
}

// The world calls of the component layer's first sync, in its order: a body for every Rigidbody,
// then each collider in creation order (a collider without a body above it makes a static body
// first). Every build follows it. A static body has one collider (each collider that no body owns
// is a static body of its own).
template <class CreateBody, class AddCollider>
void ForEachBuildCall(const SceneDesc& scene, CreateBody&& createBody, AddCollider&& addCollider) {
  for (size_t i = 0; i < scene.bodies.size(); ++i)
    if (scene.bodies[i].kind != BodyKind::Static) createBody(i);
  for (size_t i = 0; i < scene.bodies.size(); ++i) {
    if (scene.bodies[i].kind == BodyKind::Static) createBody(i);
    for (size_t k = 0; k < scene.bodies[i].colliders.size(); ++k) addCollider(i, k);
  }
}

// --- raw Bullet ---

// What a direct user with layers writes: the layers' masks, and no pair of two bodies that cannot
// move (our world filters the same way).
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
  }
};

class RawWorld : public BenchWorld {
 public:
  explicit RawWorld(const SceneDesc& scene) : scene_(scene) {
    const PhysicsWorldSettings& s = scene.settings;
    // Bullet's own process-wide rules, not the ones our worlds install.
    gCalculateCombinedFrictionCallback = &btManifoldResult::calculateCombinedFriction;
    gCalculateCombinedRestitutionCallback = &btManifoldResult::calculateCombinedRestitution;
    gContactAddedCallback = nullptr;
    gDeactivationTime = s.sleepTime;
    world_.setGravity(bt::ToBt(s.gravity));
    world_.getSolverInfo().m_numIterations = s.solverIterations;
    world_.setForceUpdateAllAabbs(false);
    if (scene.layered) broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
    // Bodies enter Bullet's lists in the order our layers' first sync puts them there (see
    // ForEachBuildCall): the order decides Bullet's pair order, and so the results.
    ForEachBuildCall(scene, [&](size_t body) { Create(body); }, [&](size_t body, size_t) { Enter(body); });
    Flush();
    for (const SceneJoint& j : scene.joints) Join(j);
  }
  ~RawWorld() override {
    for (auto& c : joints_) world_.removeConstraint(c.get());
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  void Step(int step) override {
    const float dt = scene_.settings.fixedStep;
    for (const Push& p : scene_.pushes)
      if (p.step == step) {
        btRigidBody& rb = *bodies_[p.body];
        rb.setLinearVelocity(rb.getLinearVelocity() + bt::ToBt(p.velocityChange));
        rb.activate(true);
      }
    // Every body of the step turns dynamic, then each is placed (the component layer's order: the
    // kinds change at once, the poses at its next sync).
    for (const Release& r : scene_.releases)
      if (r.step == step) Let(r);
    for (const Release& r : scene_.releases)
      if (r.step == step) Place(r);
    for (const Shot& s : scene_.shots)
      if (s.step == step) shotsHit += Shoot(s);
    // Drag as our bodies have it: v *= 1 / (1 + step x drag) before the step.
    for (size_t i = 0; i < bodies_.size(); ++i) {
      btRigidBody& b = *bodies_[i];
      if (b.isStaticOrKinematicObject() || !b.isActive()) continue;
      const SceneBody& d = scene_.bodies[i];
      if (d.drag > 0) b.setLinearVelocity(b.getLinearVelocity() / (1.0f + dt * d.drag));
      if (d.angularDrag > 0) b.setAngularVelocity(b.getAngularVelocity() / (1.0f + dt * d.angularDrag));
    }
    world_.stepSimulation(dt, 0, dt);
  }

  bool Shoot(const Shot& shot) override {
    // The ray as our queries make it: the direction made unit, the end that far along it.
    const btVector3 from = bt::ToBt(shot.origin);
    const btVector3 to = from + bt::ToBt(shot.direction / glm::length(shot.direction)) * shot.length;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    auto* rb = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
    if (!rb || rb->isStaticOrKinematicObject()) return false;
    // The hit point as our queries work it out (Bullet's callback interpolates in another order,
    // which may differ in the last bit).
    const btVector3 point = from.lerp(to, cb.m_closestHitFraction);
    rb->applyImpulse(bt::ToBt(shot.direction * shot.impulse), point - rb->getCenterOfMassPosition());
    rb->activate(true);
    return true;
  }

  // What a direct user reads to learn which bodies touch: the manifolds with a point within the
  // contact offset.
  void CountContacts(uint64_t& pairs, uint64_t& points) const override {
    const int n = dispatcher_.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
      const int count = m->getNumContacts();
      bool touching = false;
      for (int p = 0; p < count && !touching; ++p)
        touching = m->getContactPoint(p).getDistance() <= scene_.settings.contactOffset;
      if (!touching) continue;
      ++pairs;
      points += uint64_t(count);
    }
  }

  std::vector<Pose> Poses() const override {
    std::vector<Pose> out;
    for (size_t i = 0; i < bodies_.size(); ++i) out.push_back(bt::ToPose(bodies_[i]->getWorldTransform() * com_[i].inverse()));
    return out;
  }

  int AwakeCount() const override {
    int n = 0;
    for (auto& b : bodies_) n += !b->isStaticOrKinematicObject() && b->isActive();
    return n;
  }

  size_t CastRays(const std::vector<std::pair<Vec3, Vec3>>& rays, float length) override {
    size_t hits = 0;
    for (const auto& [origin, direction] : rays) {
      const btVector3 from = bt::ToBt(origin), to = from + bt::ToBt(direction) * length;
      btCollisionWorld::AllHitsRayResultCallback cb(from, to);
      world_.rayTest(from, to, cb);
      hits += size_t(cb.m_collisionObjects.size());
    }
    return hits;
  }

 private:
  // A kinematic body turned dynamic, then placed, as our world does it.
  void Let(const Release& r) {
    btRigidBody& rb = *bodies_[r.body];
    const SceneBody& b = scene_.bodies[r.body];
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMassProps(b.mass, unitInertia_[r.body] * b.mass);
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    rb.activate(true);
    rb.updateInertiaTensor();
    if (b.useGravity) {
      rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rb.setGravity(world_.getGravity());
    }
    world_.refreshBroadphaseProxy(&rb);  // pairs with static bodies form again
  }
  void Place(const Release& r) {
    btRigidBody& rb = *bodies_[r.body];
    const btTransform t = bt::ToBt(r.pose) * com_[r.body];
    rb.setCenterOfMassTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.activate(true);
    world_.updateSingleAabb(&rb);
  }

  // A joint with its frames as our world makes them: A's frame at the anchor (for a cone-twist the
  // twist axis first, then the swing axis), B's taken from the poses now unless given.
  void Join(const SceneJoint& sj) {
    const JointDesc& d = sj.desc;
    btRigidBody& a = *bodies_[sj.bodyA];
    btRigidBody* b = sj.bodyB ? bodies_[*sj.bodyB].get() : nullptr;
    btVector3 axis = bt::ToBt(d.axis);
    if (axis.length2() < 1e-12f) axis = btVector3(1, 0, 0);
    axis.normalize();
    auto perpendicular = [](const btVector3& v) {
      const btVector3 helper = std::fabs(v.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
      return v.cross(helper).normalized();
    };
    auto columns = [](const btVector3& x, const btVector3& y, const btVector3& z) {
      return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    };
    btMatrix3x3 basis;
    if (d.kind == JointKind::Hinge) {
      const btVector3 x = perpendicular(axis);
      basis = columns(x, axis.cross(x), axis);
    } else if (d.kind == JointKind::ConeTwist) {
      btVector3 swing = bt::ToBt(d.swingAxis);
      swing -= axis * axis.dot(swing);
      if (swing.length2() < 1e-12f) swing = perpendicular(axis);
      swing.normalize();
      basis = columns(axis, swing.cross(axis), swing);
    } else {
      basis.setIdentity();
    }
    const btTransform frameA(basis, bt::ToBt(d.anchor));
    const btTransform objectA = a.getWorldTransform() * com_[sj.bodyA].inverse();
    const btTransform worldFrame = objectA * frameA;
    btTransform frameB = worldFrame;
    if (b) frameB = (b->getWorldTransform() * com_[*sj.bodyB].inverse()).inverse() * worldFrame;
    if (d.connectedAnchor) frameB.setOrigin(bt::ToBt(*d.connectedAnchor));
    const btTransform fa = com_[sj.bodyA].inverse() * frameA;
    const btTransform fb = b ? com_[*sj.bodyB].inverse() * frameB : frameB;
    btRigidBody& rbB = b ? *b : btTypedConstraint::getFixedBody();
    std::unique_ptr<btTypedConstraint> c;
    switch (d.kind) {
      case JointKind::Fixed: c = std::make_unique<btFixedConstraint>(a, rbB, fa, fb); break;
      case JointKind::Hinge: {
        auto hinge = std::make_unique<btHingeConstraint>(a, rbB, fa, fb, false);
        if (d.useLimits) hinge->setLimit(d.lowerLimit * math::kDeg2Rad, d.upperLimit * math::kDeg2Rad);
        c = std::move(hinge);
        break;
      }
      case JointKind::ConeTwist: {
        auto cone = std::make_unique<btConeTwistConstraint>(a, rbB, fa, fb);
        cone->setLimit(std::max(0.0f, d.swingLimit1) * math::kDeg2Rad, std::max(0.0f, d.swingLimit2) * math::kDeg2Rad,
                       std::max(0.0f, d.twistLimit) * math::kDeg2Rad);
        c = std::move(cone);
        break;
      }
      case JointKind::Spring: {
        auto spring = std::make_unique<btGeneric6DofSpring2Constraint>(a, rbB, fa, fb);
        spring->setLinearLowerLimit(btVector3(1, 1, 1));
        spring->setLinearUpperLimit(btVector3(0, 0, 0));
        spring->setAngularLowerLimit(btVector3(1, 1, 1));
        spring->setAngularUpperLimit(btVector3(0, 0, 0));
        for (int i = 0; i < 3; ++i) {
          spring->enableSpring(i, true);
          spring->setStiffness(i, std::max(0.0f, d.spring));
          spring->setDamping(i, std::max(0.0f, d.damper));
        }
        spring->setEquilibriumPoint();
        c = std::move(spring);
        break;
      }
    }
    const float breakLimit = std::min(d.breakForce, d.breakTorque);
    if (std::isfinite(breakLimit)) c->setBreakingImpulseThreshold(std::max(0.0f, breakLimit) * scene_.settings.fixedStep);
    world_.addConstraint(c.get(), !d.enableCollision);
    if (!a.isStaticOrKinematicObject()) a.activate(true);
    if (b && !b->isStaticOrKinematicObject()) b->activate(true);
    joints_.push_back(std::move(c));
  }

  // The shapes our world makes, with its margins: 4 cm on boxes (less on thin ones), 1 cm on hulls.
  btCollisionShape* MakeShape(const ShapeDesc& s) {
    std::unique_ptr<btCollisionShape> shape;
    switch (s.kind) {
      case ShapeKind::Capsule: {
        const float cylinder = std::max(0.0f, s.height - 2 * s.radius);
        if (s.axis == 0) shape = std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        else if (s.axis == 2) shape = std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        else shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
        break;
      }
      case ShapeKind::Sphere: shape = std::make_unique<btSphereShape>(s.radius); break;
      case ShapeKind::Box: {
        auto box = std::make_unique<btBoxShape>(bt::ToBt(s.halfExtents));
        box->setMargin(std::min(0.04f, 0.2f * std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z})));
        shape = std::move(box);
        break;
      }
      case ShapeKind::ConvexMesh: {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& v : s.vertices) hull->addPoint(bt::ToBt(v), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        shape = std::move(hull);
        break;
      }
      case ShapeKind::TriangleMesh: {
        auto mesh = std::make_unique<Mesh>();
        mesh->indices.assign(s.indices.begin(), s.indices.end());
        for (const Vec3& v : s.vertices) mesh->vertices.insert(mesh->vertices.end(), {v.x, v.y, v.z});
        mesh->array = std::make_unique<btTriangleIndexVertexArray>(
            int(mesh->indices.size() / 3), mesh->indices.data(), int(3 * sizeof(int)), int(s.vertices.size()),
            mesh->vertices.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
        meshes_.push_back(std::move(mesh));
        break;
      }
    }
    shapes_.push_back(std::move(shape));
    return shapes_.back().get();
  }

  // As our world: a body is (re)built when a call after it needs the world current; a body without
  // its collider yet enters with an empty shape.
  void Create(size_t index) {
    const SceneBody& b = scene_.bodies[index];
    btRigidBody::btRigidBodyConstructionInfo info(b.kind == BodyKind::Dynamic ? b.mass : 0.0f, nullptr, &empty_,
                                                  btVector3(0, 0, 0));
    info.m_startWorldTransform = bt::ToBt(b.pose);
    info.m_friction = b.friction;
    info.m_restitution = b.bounce;
    info.m_linearSleepingThreshold = scene_.settings.sleepLinearSpeed;
    info.m_angularSleepingThreshold = scene_.settings.sleepAngularSpeed;
    if (bodies_.size() <= index) {
      bodies_.resize(index + 1);
      com_.resize(index + 1, btTransform::getIdentity());
      inWorld_.resize(index + 1, false);
      entered_.resize(index + 1, 0);
      compounds_.resize(index + 1);
      unitInertia_.resize(index + 1);
    }
    bodies_[index] = std::make_unique<btRigidBody>(info);
    if (b.kind == BodyKind::Kinematic) {
      // Kinematic only (Bullet marks a body of no mass static as well, which would keep it out of
      // the moving bodies' list when it is let go).
      bodies_[index]->setCollisionFlags((bodies_[index]->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
      bodies_[index]->setActivationState(DISABLE_DEACTIVATION);
    }
    dirty_.push_back(index);
  }
  void Enter(size_t index) {
    Flush();
    ++entered_[index];
    dirty_.push_back(index);
  }
  void Flush() {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    for (size_t index : dirty_) {
      const SceneBody& b = scene_.bodies[index];
      btRigidBody& rb = *bodies_[index];
      const btTransform objectT = rb.getWorldTransform() * com_[index].inverse();
      if (inWorld_[index]) world_.removeRigidBody(&rb);
      btCollisionShape* shape = &empty_;
      btVector3 unitInertia(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
      com_[index] = btTransform::getIdentity();
      const int count = entered_[index];
      if (count == 1) {
        shape = MakeShape(b.colliders.front().first);
        com_[index] = bt::ToBt(b.colliders.front().second);
        if (shape->isConvex()) shape->calculateLocalInertia(1.0f, unitInertia);
      } else if (count > 1) {
        // A compound about its centre of mass and principal axes, the parts weighing by volume.
        btCompoundShape placed(false, count);
        std::vector<btCollisionShape*> parts;
        std::vector<btScalar> masses;
        float volume = 0;
        for (int k = 0; k < count; ++k) {
          const auto& [desc, local] = b.colliders[size_t(k)];
          parts.push_back(MakeShape(desc));
          placed.addChildShape(bt::ToBt(local), parts.back());
          masses.push_back(engine::bt::ShapeVolume(desc, *parts.back()));  // as our world shares it
          volume += masses.back();
        }
        for (btScalar& m : masses) m /= volume;
        if (b.kind != BodyKind::Static) placed.calculatePrincipalAxisTransform(masses.data(), com_[index], unitInertia);
        compounds_[index] = std::make_unique<btCompoundShape>(true, count);
        const btTransform toCom = com_[index].inverse();
        for (int k = 0; k < count; ++k)
          compounds_[index]->addChildShape(toCom * bt::ToBt(b.colliders[size_t(k)].second), parts[size_t(k)]);
        shape = compounds_[index].get();
      }
      rb.setCollisionShape(shape);
      unitInertia_[index] = unitInertia;
      if (b.kind == BodyKind::Dynamic) {
        rb.setMassProps(b.mass, unitInertia * b.mass);
        rb.activate(true);
      }
      rb.updateInertiaTensor();
      rb.setCenterOfMassTransform(objectT * com_[index]);
      rb.setInterpolationWorldTransform(objectT * com_[index]);
      // A body without a shape yet is in no filter group, so it meets nothing.
      if (count == 0)
        world_.addRigidBody(&rb, 0, btBroadphaseProxy::AllFilter);
      else if (scene_.layered)
        world_.addRigidBody(&rb, int(1u << b.layer), int(scene_.collisionMasks[size_t(b.layer)]));
      else
        world_.addRigidBody(&rb);
      if (b.kind == BodyKind::Dynamic && !b.useGravity) {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
      }
      inWorld_[index] = true;
    }
    dirty_.clear();
  }

  struct Mesh {
    std::vector<int> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
  };

  const SceneDesc& scene_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  LayerFilter filter_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btEmptyShape empty_;
  std::vector<std::unique_ptr<Mesh>> meshes_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCompoundShape>> compounds_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<btTransform> com_;
  std::vector<btVector3> unitInertia_;
  std::vector<std::unique_ptr<btTypedConstraint>> joints_;
  std::vector<bool> inWorld_;
  std::vector<int> entered_;
  std::vector<size_t> dirty_;
};

// --- our world layer ---

void CountEvents(const PhysicsWorld& world, uint64_t& pairs, uint64_t& points) {
  for (const ContactEvent& e : world.contactEvents())
    if (!e.trigger && e.phase != ContactPhase::Exit) {
      ++pairs;
      points += e.pointCount;
    }
}

// The layer matrix of a layered scene, in one of our worlds.
void SetLayerMatrix(PhysicsWorld& world, const SceneDesc& scene) {
  if (!scene.layered) return;
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b) world.layers().SetCollides(a, b, (scene.collisionMasks[size_t(a)] >> b) & 1u);
  world.ApplyLayerMatrix();
}

size_t CastWorldRays(const PhysicsWorld& world, const std::vector<std::pair<Vec3, Vec3>>& rays, float length) {
  size_t hits = 0;
  for (const auto& [origin, direction] : rays) hits += world.RaycastAll(origin, direction, length).size();
  return hits;
}

class OurWorld : public BenchWorld {
 public:
  explicit OurWorld(const SceneDesc& scene) : scene_(scene), world_(scene.settings), ids_(scene.bodies.size()) {
    SetLayerMatrix(world_, scene);
    ForEachBuildCall(
        scene,
        [&](size_t body) {
          const SceneBody& b = scene.bodies[body];
          BodyDesc d;
          d.kind = b.kind;
          d.pose = b.pose;
          d.mass = b.mass;
          d.drag = b.drag;
          d.angularDrag = b.angularDrag;
          d.useGravity = b.useGravity;
          d.layer = b.layer;
          ids_[body] = world_.CreateBody(d);
        },
        [&](size_t body, size_t k) {
          const auto& [shape, local] = scene.bodies[body].colliders[k];
          ColliderDesc c;
          c.shape = shape;
          c.localPose = local;
          c.material = BenchMaterial(scene.bodies[body]);
          c.layer = scene.bodies[body].layer;
          world_.AddCollider(ids_[body], c);
        });
    for (const SceneJoint& j : scene.joints) {
      JointDesc d = j.desc;
      d.bodyA = ids_[j.bodyA];
      d.bodyB = j.bodyB ? ids_[*j.bodyB] : BodyId{};
      world_.CreateJoint(d);
    }
  }

  void Step(int step) override {
    for (const Push& p : scene_.pushes)
      if (p.step == step) world_.AddForce(ids_[p.body], p.velocityChange, ForceMode::VelocityChange);
    for (const Release& r : scene_.releases)
      if (r.step == step) world_.SetKind(ids_[r.body], BodyKind::Dynamic);
    for (const Release& r : scene_.releases)
      if (r.step == step) world_.SetPose(ids_[r.body], r.pose);
    for (const Shot& s : scene_.shots)
      if (s.step == step) shotsHit += Shoot(s);
    world_.Step();
  }
  bool Shoot(const Shot& shot) override {
    const std::optional<QueryHit> hit = world_.Raycast(shot.origin, shot.direction, shot.length);
    if (!hit || world_.Kind(hit->body) != BodyKind::Dynamic) return false;
    world_.AddForceAtPosition(hit->body, shot.direction * shot.impulse, hit->point, ForceMode::Impulse);
    return true;
  }
  void CountContacts(uint64_t& pairs, uint64_t& points) const override { CountEvents(world_, pairs, points); }
  std::vector<Pose> Poses() const override {
    std::vector<Pose> out;
    for (BodyId id : ids_) out.push_back(world_.GetPose(id));
    return out;
  }
  int AwakeCount() const override {
    int n = 0;
    for (BodyId id : ids_) n += world_.Kind(id) == BodyKind::Dynamic && !world_.IsSleeping(id);
    return n;
  }
  size_t CastRays(const std::vector<std::pair<Vec3, Vec3>>& rays, float length) override {
    return CastWorldRays(world_, rays, length);
  }

 private:
  const SceneDesc& scene_;
  PhysicsWorld world_;
  std::vector<BodyId> ids_;
};

// --- our component layer ---

// The rotation to give a transform so that it holds `q`: a transform normalises what it is given,
// and normalising a unit quaternion again may change its last bit (some flip between two values), so
// a rotation a transform once held is given as the value it came from when that one returns to it.
Quat GivenFor(const Quat& q) {
  if (glm::normalize(q) == q) return q;
  const Quat other = glm::normalize(q);
  return glm::normalize(other) == q ? other : q;
}

class ComponentWorld : public BenchWorld {
 public:
  explicit ComponentWorld(const SceneDesc& scene) : scene_(scene) {
    system_ = &engine_.AddSystem<PhysicsSystem>(engine_, scene.settings);
    SetLayerMatrix(system_->world(), scene);
    int n = 0;
    for (const SceneBody& b : scene.bodies) {
      SceneObject* o = engine_.scene().CreateObject("body" + std::to_string(n++));
      o->SetLayer(b.layer);
      o->transform().SetPositionAndRotation(b.pose.position, GivenFor(b.pose.rotation));
      Rigidbody* rb = nullptr;
      if (b.kind != BodyKind::Static) {
        rb = o->AddComponent<Rigidbody>();
        rb->SetMass(b.mass);
        rb->SetDrag(b.drag);
        rb->SetAngularDrag(b.angularDrag);
        rb->SetUseGravity(b.useGravity);
        rb->SetKinematic(b.kind == BodyKind::Kinematic);
      }
      const size_t firstCollider = colliders_.size();
      for (size_t k = 0; k < b.colliders.size(); ++k) {
        const ShapeDesc& shape = b.colliders[k].first;
        const Pose& local = k < b.placements.size() ? b.placements[k] : b.colliders[k].second;
        // Colliders turned in the body's frame sit on children; others are offset by their centre.
        SceneObject* holder = o;
        const bool turned = local.rotation != Quat(1, 0, 0, 0);
        if (turned) {
          holder = engine_.scene().CreateObject("part", &o->transform());
          holder->SetLayer(b.layer);
          holder->transform().SetLocalPosition(local.position);
          holder->transform().SetLocalRotation(local.rotation);
        }
        Collider* c = AddCollider(*holder, shape);
        if (!turned && local.position != Vec3(0.0f)) c->SetCenter(local.position);
        c->SetSharedMaterial(MaterialOf(b));
        colliders_.push_back(c);
      }
      bodies_.push_back(rb);
      objects_.push_back(o);
      firstColliders_.push_back(colliders_.size() > firstCollider ? colliders_[firstCollider] : nullptr);
    }
    for (const SceneJoint& j : scene.joints) AddJoint(j);
  }
  ~ComponentWorld() override = default;

  void Step(int step) override {
    for (const Push& p : scene_.pushes)
      if (p.step == step && bodies_[p.body]) bodies_[p.body]->AddForce(p.velocityChange, ForceMode::VelocityChange);
    for (const Release& r : scene_.releases)
      if (r.step == step && bodies_[r.body]) {
        // As game code lets a ragdoll go: the body turns dynamic, its object is placed.
        bodies_[r.body]->SetKinematic(false);
        objects_[r.body]->transform().SetPositionAndRotation(r.pose.position, GivenFor(r.pose.rotation));
      }
    for (const Shot& s : scene_.shots)
      if (s.step == step) shotsHit += Shoot(s);
    system_->PhysicsStep(scene_.settings.fixedStep);
  }
  // Through the scene's queries and the body's component, as game code shoots.
  bool Shoot(const Shot& shot) override {
    const std::optional<RaycastHit> hit = system_->Raycast(shot.origin, shot.direction, shot.length, kAllLayers,
                                                           QueryTriggers::Collide);
    if (!hit || !hit->rigidbody || hit->rigidbody->isKinematic()) return false;
    hit->rigidbody->AddForceAtPosition(shot.direction * shot.impulse, hit->point, ForceMode::Impulse);
    return true;
  }
  void CountContacts(uint64_t& pairs, uint64_t& points) const override { CountEvents(system_->world(), pairs, points); }
  std::vector<Pose> Poses() const override {
    std::vector<Pose> out;
    for (size_t i = 0; i < objects_.size(); ++i) out.push_back(PoseOf(i));
    return out;
  }
  int AwakeCount() const override {
    int n = 0;
    for (Rigidbody* rb : bodies_) n += rb && !rb->isKinematic() && !rb->IsSleeping();
    return n;
  }
  // The body's pose as the world has it (the transform holds it normalised again), or the pose of
  // an object without a body.
  Pose PoseOf(size_t i) const {
    const PhysicsWorld& world = system_->world();
    if (bodies_[i] && bodies_[i]->bodyId()) return world.GetPose(bodies_[i]->bodyId());
    if (firstColliders_[i] && firstColliders_[i]->colliderId()) return world.GetPose(world.BodyOf(firstColliders_[i]->colliderId()));
    return Pose{objects_[i]->transform().position(), objects_[i]->transform().rotation()};
  }
  // A pose as a transform holds it (which may round it in the last bit).
  Pose AsTransformHolds(const Pose& pose) {
    SceneObject* o = engine_.scene().CreateObject("probe");
    o->transform().SetPositionAndRotation(pose.position, pose.rotation);
    const Pose out{o->transform().position(), o->transform().rotation()};
    engine_.scene().Destroy(o);
    return out;
  }

  // The transforms' poses, to start the other builds from.
  std::vector<Pose> TransformPoses() const {
    std::vector<Pose> out;
    for (SceneObject* o : objects_) out.push_back(Pose{o->transform().position(), o->transform().rotation()});
    return out;
  }

  // Each collider's frame in its body, in the order of the description.
  std::vector<std::pair<ShapeDesc, Pose>> ColliderFrames() {
    system_->SyncTransforms();
    std::vector<std::pair<ShapeDesc, Pose>> out;
    for (Collider* c : colliders_) {
      const ColliderDesc* d = system_->world().Desc(c->colliderId());
      out.push_back({d->shape, d->localPose});
    }
    return out;
  }

  // Through the scene's queries, as game code casts.
  size_t CastRays(const std::vector<std::pair<Vec3, Vec3>>& rays, float length) override {
    size_t hits = 0;
    for (const auto& [origin, direction] : rays)
      hits += system_->RaycastAll(origin, direction, length, kAllLayers, QueryTriggers::Collide).size();
    return hits;
  }

 private:
  void AddJoint(const SceneJoint& sj) {
    const JointDesc& d = sj.desc;
    SceneObject& o = *objects_[sj.bodyA];
    Joint* joint = nullptr;
    switch (d.kind) {
      case JointKind::Fixed: joint = o.AddComponent<FixedJoint>(); break;
      case JointKind::Hinge: {
        auto* hinge = o.AddComponent<HingeJoint>();
        hinge->useLimits = d.useLimits;
        hinge->minLimit = d.lowerLimit;
        hinge->maxLimit = d.upperLimit;
        joint = hinge;
        break;
      }
      case JointKind::ConeTwist: {
        auto* cone = o.AddComponent<CharacterJoint>();
        cone->swingAxis = d.swingAxis;
        cone->swing1Limit = d.swingLimit1;
        cone->swing2Limit = d.swingLimit2;
        cone->twistLimit = d.twistLimit;
        joint = cone;
        break;
      }
      case JointKind::Spring: {
        auto* spring = o.AddComponent<SpringJoint>();
        spring->spring = d.spring;
        spring->damper = d.damper;
        joint = spring;
        break;
      }
    }
    joint->anchor = d.anchor;
    joint->axis = d.axis;
    if (sj.bodyB) joint->connectedBody = Handle<Rigidbody>(bodies_[*sj.bodyB]);
    joint->autoConfigureConnectedAnchor = !d.connectedAnchor;
    if (d.connectedAnchor) joint->connectedAnchor = *d.connectedAnchor;
    joint->enableCollision = d.enableCollision;
    joint->breakForce = d.breakForce;
    joint->breakTorque = d.breakTorque;
  }

  static Collider* AddCollider(SceneObject& holder, const ShapeDesc& shape) {
    switch (shape.kind) {
      case ShapeKind::Capsule: {
        auto* capsule = holder.AddComponent<CapsuleCollider>();
        capsule->SetRadius(shape.radius);
        capsule->SetHeight(shape.height);
        capsule->SetDirection(shape.axis);
        return capsule;
      }
      case ShapeKind::Sphere: {
        auto* sphere = holder.AddComponent<SphereCollider>();
        sphere->SetRadius(shape.radius);
        return sphere;
      }
      case ShapeKind::ConvexMesh:
      case ShapeKind::TriangleMesh: {
        auto* mesh = holder.AddComponent<MeshCollider>();
        mesh->SetConvex(shape.kind == ShapeKind::ConvexMesh);
        mesh->SetMesh(shape.vertices, std::vector<int>(shape.indices.begin(), shape.indices.end()));
        return mesh;
      }
      case ShapeKind::Box: break;
    }
    auto* box = holder.AddComponent<BoxCollider>();
    box->SetSize(shape.halfExtents * 2.0f);
    return box;
  }

  // One shared material per surface, as a level shares its materials.
  std::shared_ptr<PhysicsMaterial> MaterialOf(const SceneBody& b) {
    for (auto& m : materials_)
      if (m->dynamicFriction == b.friction && m->bounciness == b.bounce) return m;
    auto m = std::make_shared<PhysicsMaterial>();
    const PhysicsMaterialDesc d = BenchMaterial(b);
    m->dynamicFriction = d.dynamicFriction;
    m->staticFriction = d.staticFriction;
    m->bounciness = d.bounciness;
    m->frictionCombine = d.frictionCombine;
    m->bounceCombine = d.bounceCombine;
    materials_.push_back(m);
    return m;
  }

  const SceneDesc& scene_;
  Engine engine_;
  PhysicsSystem* system_ = nullptr;
  std::vector<std::shared_ptr<PhysicsMaterial>> materials_;
  std::vector<Rigidbody*> bodies_;
  std::vector<SceneObject*> objects_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> firstColliders_;  // per object
};

uint64_t Mix(uint64_t h, float f) {
  f += 0.0f;  // one zero
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (h ^ bits) * 0x100000001b3ull;
}

}  // namespace

SceneDesc Pile(int count) {
  SceneDesc scene;
  scene.name = "pile";
  // Dynamic bodies first, then the pit: the component layer makes static bodies as it meets their
  // colliders, after every Rigidbody's body, and every build adds its bodies in that order.
  const int side = count < 100 ? std::max(1, std::min(count, 10)) : 10;
  for (int i = 0; i < count; ++i) {
    const int x = i % side, z = (i / side) % 10, y = i / (side * 10);
    SceneBody b;
    b.pose.position = {float(x) - 4.5f, 1.0f + float(y) * 1.5f + float((x + z) % 3) * 0.3f, float(z) - 4.5f};
    b.pose.rotation = math::Euler(float((i * 37) % 90), float((i * 53) % 360), 0);
    b.mass = 1.0f + float(i % 4);
    b.colliders.push_back({i % 2 ? Capsule(0.25f, 1.0f) : Box({0.4f, 0.3f, 0.25f}), Pose{}});
    scene.bodies.push_back(b);
  }
  const float wall = 4.0f;  // half height
  scene.bodies.push_back(Static({0, -0.5f, 0}, {20, 0.5f, 20}));
  scene.bodies.push_back(Static({-6.5f, wall, 0}, {0.5f, wall, 7}));
  scene.bodies.push_back(Static({6.5f, wall, 0}, {0.5f, wall, 7}));
  scene.bodies.push_back(Static({0, wall, -6.5f}, {7, wall, 0.5f}));
  scene.bodies.push_back(Static({0, wall, 6.5f}, {7, wall, 0.5f}));
  return scene;
}

SceneDesc RestingPile(const SceneDesc& pile, const std::vector<Pose>& poses) {
  SceneDesc scene = pile;
  scene.name = "resting pile";
  for (size_t i = 0; i < scene.bodies.size() && i < poses.size(); ++i) scene.bodies[i].pose = poses[i];
  return scene;
}

SceneDesc WithComponentFrames(const SceneDesc& scene) {
  SceneDesc out = scene;
  ComponentWorld components(scene);
  const std::vector<std::pair<ShapeDesc, Pose>> frames = components.ColliderFrames();
  const std::vector<Pose> poses = components.TransformPoses();
  size_t k = 0;
  for (size_t i = 0; i < out.bodies.size(); ++i) {
    SceneBody& b = out.bodies[i];
    b.pose = poses[i];
    if (b.placements.empty())
      for (const auto& collider : b.colliders) b.placements.push_back(collider.second);
    for (auto& collider : b.colliders) collider = frames[k++];
  }
  // A body let go is placed through its transform in the component layer.
  for (Release& r : out.releases) r.pose = components.AsTransformHolds(r.pose);
  return out;
}

const char* LayerName(Layer layer) {
  switch (layer) {
    case Layer::RawBullet: return "raw Bullet";
    case Layer::World: return "world layer";
    case Layer::Components: return "components";
  }
  return "?";
}

std::unique_ptr<BenchWorld> Build(Layer layer, const SceneDesc& scene) {
  switch (layer) {
    case Layer::RawBullet: return std::make_unique<RawWorld>(scene);
    case Layer::World: return std::make_unique<OurWorld>(scene);
    case Layer::Components: return std::make_unique<ComponentWorld>(scene);
  }
  return nullptr;
}

uint64_t StateHash(const std::vector<Pose>& poses, int awake) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const Pose& p : poses) {
    for (int k = 0; k < 3; ++k) h = Mix(h, p.position[k]);
    h = Mix(Mix(Mix(Mix(h, p.rotation.w), p.rotation.x), p.rotation.y), p.rotation.z);
  }
  return (h ^ uint64_t(awake)) * 0x100000001b3ull;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace bench
