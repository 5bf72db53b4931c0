#include "bench/physics/bench_scenes.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigidbody.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace bench {

using namespace engine;

namespace {

constexpr float kContactOffset = 0.01f;  // m: our world's default: a pair touches within it
constexpr float kFriction = 0.6f;
constexpr float kAngularDrag = 0.05f;     // 1/s: our bodies' default
constexpr float kSleepLinear = 0.2f, kSleepAngular = 0.3f, kSleepTime = 0.5f;  // our world's defaults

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
PhysicsMaterialDesc BenchMaterial() {
  PhysicsMaterialDesc m;
  m.dynamicFriction = kFriction;
  m.frictionCombine = CombineMode::Multiply;
  m.bounceCombine = CombineMode::Multiply;
  return m;
}

// The world calls of the component layer's first sync, in its order: a body for every Rigidbody,
// then each collider in creation order (a collider without a body above it makes a static body
// first). Every build follows it; the benchmark's bodies have one collider each.
template <class CreateBody, class AddCollider>
void ForEachBuildCall(const SceneDesc& scene, CreateBody&& createBody, AddCollider&& addCollider) {
  for (size_t i = 0; i < scene.bodies.size(); ++i)
    if (scene.bodies[i].kind != BodyKind::Static) createBody(i);
  for (size_t i = 0; i < scene.bodies.size(); ++i) {
    if (scene.bodies[i].kind == BodyKind::Static) createBody(i);
    addCollider(i);
  }
}

// --- raw Bullet ---

class RawWorld : public BenchWorld {
 public:
  explicit RawWorld(const SceneDesc& scene) : scene_(scene) {
    // Bullet's own process-wide rules, not the ones our worlds install.
    gCalculateCombinedFrictionCallback = &btManifoldResult::calculateCombinedFriction;
    gCalculateCombinedRestitutionCallback = &btManifoldResult::calculateCombinedRestitution;
    gContactAddedCallback = nullptr;
    gDeactivationTime = kSleepTime;
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.getSolverInfo().m_numIterations = 10;
    world_.setForceUpdateAllAabbs(false);
    // Bodies enter Bullet's lists in the order our layers' first sync puts them there (see
    // ForEachBuildCall): the order decides Bullet's pair order, and so the results.
    ForEachBuildCall(scene, [&](size_t body) { Create(body); }, [&](size_t body) { Enter(body); });
    Flush();
  }
  ~RawWorld() override {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  void Step(int step) override {
    for (const Push& p : scene_.pushes)
      if (p.step == step) {
        btRigidBody& rb = *bodies_[p.body];
        rb.setLinearVelocity(rb.getLinearVelocity() + bt::ToBt(p.velocityChange));
        rb.activate(true);
      }
    // Angular drag as our bodies have it: w *= 1 / (1 + step x drag) before the step.
    for (auto& b : bodies_)
      if (!b->isStaticOrKinematicObject() && b->isActive())
        b->setAngularVelocity(b->getAngularVelocity() / (1.0f + kStep * kAngularDrag));
    world_.stepSimulation(kStep, 0, kStep);
  }

  // What a direct user reads to learn which bodies touch: the manifolds with a point within the
  // contact offset.
  void CountContacts(uint64_t& pairs, uint64_t& points) const override {
    const int n = dispatcher_.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
      const int count = m->getNumContacts();
      bool touching = false;
      for (int p = 0; p < count && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= kContactOffset;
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
  btCollisionShape* MakeShape(const ShapeDesc& s) {
    std::unique_ptr<btCollisionShape> shape;
    if (s.kind == ShapeKind::Capsule) {
      shape = std::make_unique<btCapsuleShape>(s.radius, s.height - 2 * s.radius);
    } else {
      auto box = std::make_unique<btBoxShape>(bt::ToBt(s.halfExtents));
      // The margin our boxes carry: 4 cm, less on thin boxes.
      box->setMargin(std::min(0.04f, 0.2f * std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z})));
      shape = std::move(box);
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
    info.m_friction = kFriction;
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    if (bodies_.size() <= index) {
      bodies_.resize(index + 1);
      com_.resize(index + 1, btTransform::getIdentity());
      inWorld_.resize(index + 1, false);
      shaped_.resize(index + 1, false);
    }
    bodies_[index] = std::make_unique<btRigidBody>(info);
    dirty_.push_back(index);
  }
  void Enter(size_t index) {
    Flush();
    shaped_[index] = true;
    dirty_.push_back(index);
  }
  void Flush() {
    std::sort(dirty_.begin(), dirty_.end());
    for (size_t index : dirty_) {
      const SceneBody& b = scene_.bodies[index];
      btRigidBody& rb = *bodies_[index];
      const btTransform objectT = rb.getWorldTransform() * com_[index].inverse();
      if (inWorld_[index]) world_.removeRigidBody(&rb);
      btCollisionShape* shape = &empty_;
      btVector3 unitInertia(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
      com_[index] = btTransform::getIdentity();
      if (shaped_[index]) {
        shape = MakeShape(b.colliders.front().first);
        com_[index] = bt::ToBt(b.colliders.front().second);
        shape->calculateLocalInertia(1.0f, unitInertia);
      }
      rb.setCollisionShape(shape);
      if (b.kind == BodyKind::Dynamic) {
        rb.setMassProps(b.mass, unitInertia * b.mass);
        rb.activate(true);
      }
      rb.updateInertiaTensor();
      rb.setCenterOfMassTransform(objectT * com_[index]);
      rb.setInterpolationWorldTransform(objectT * com_[index]);
      // A body without a shape yet is in no filter group, so it meets nothing.
      if (shaped_[index])
        world_.addRigidBody(&rb);
      else
        world_.addRigidBody(&rb, 0, btBroadphaseProxy::AllFilter);
      inWorld_[index] = true;
    }
    dirty_.clear();
  }

  const SceneDesc& scene_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btEmptyShape empty_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<btTransform> com_;
  std::vector<bool> inWorld_, shaped_;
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

size_t CastWorldRays(const PhysicsWorld& world, const std::vector<std::pair<Vec3, Vec3>>& rays, float length) {
  size_t hits = 0;
  for (const auto& [origin, direction] : rays) hits += world.RaycastAll(origin, direction, length).size();
  return hits;
}

class OurWorld : public BenchWorld {
 public:
  explicit OurWorld(const SceneDesc& scene) : scene_(scene), ids_(scene.bodies.size()) {
    ForEachBuildCall(
        scene,
        [&](size_t body) {
          const SceneBody& b = scene.bodies[body];
          BodyDesc d;
          d.kind = b.kind;
          d.pose = b.pose;
          d.mass = b.mass;
          ids_[body] = world_.CreateBody(d);
        },
        [&](size_t body) {
          const auto& [shape, local] = scene.bodies[body].colliders.front();
          ColliderDesc c;
          c.shape = shape;
          c.localPose = local;
          c.material = BenchMaterial();
          world_.AddCollider(ids_[body], c);
        });
  }

  void Step(int step) override {
    for (const Push& p : scene_.pushes)
      if (p.step == step) world_.AddForce(ids_[p.body], p.velocityChange, ForceMode::VelocityChange);
    world_.Step();
  }
  void CountContacts(uint64_t& pairs, uint64_t& points) const override { CountEvents(world_, pairs, points); }
  std::vector<Pose> Poses() const override {
    std::vector<Pose> out;
    for (BodyId id : ids_) out.push_back(world_.GetPose(id));
    return out;
  }
  int AwakeCount() const override {
    int n = 0;
    for (size_t i = 0; i < ids_.size(); ++i) n += scene_.bodies[i].kind == BodyKind::Dynamic && !world_.IsSleeping(ids_[i]);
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

class ComponentWorld : public BenchWorld {
 public:
  explicit ComponentWorld(const SceneDesc& scene) : scene_(scene) {
    system_ = &engine_.AddSystem<PhysicsSystem>(engine_);
    material_ = std::make_shared<PhysicsMaterial>();
    const PhysicsMaterialDesc m = BenchMaterial();
    material_->dynamicFriction = m.dynamicFriction;
    material_->frictionCombine = m.frictionCombine;
    material_->bounceCombine = m.bounceCombine;
    int n = 0;
    for (const SceneBody& b : scene.bodies) {
      SceneObject* o = engine_.scene().CreateObject("body" + std::to_string(n++));
      o->transform().SetPositionAndRotation(b.pose.position, b.pose.rotation);
      Rigidbody* rb = nullptr;
      if (b.kind != BodyKind::Static) {
        rb = o->AddComponent<Rigidbody>();
        rb->SetMass(b.mass);
        rb->SetKinematic(b.kind == BodyKind::Kinematic);
      }
      for (const auto& [shape, local] : b.colliders) {
        // Colliders away from the body's origin sit on children.
        SceneObject* holder = o;
        if (local.position != Vec3(0.0f) || local.rotation != Quat(1, 0, 0, 0)) {
          holder = engine_.scene().CreateObject("part", &o->transform());
          holder->transform().SetLocalPosition(local.position);
          holder->transform().SetLocalRotation(local.rotation);
        }
        Collider* c = nullptr;
        if (shape.kind == ShapeKind::Capsule) {
          auto* capsule = holder->AddComponent<CapsuleCollider>();
          capsule->SetRadius(shape.radius);
          capsule->SetHeight(shape.height);
          capsule->SetDirection(shape.axis);
          c = capsule;
        } else {
          auto* box = holder->AddComponent<BoxCollider>();
          box->SetSize(shape.halfExtents * 2.0f);
          c = box;
        }
        c->SetSharedMaterial(material_);
        colliders_.push_back(c);
      }
      bodies_.push_back(rb);
      objects_.push_back(o);
    }
  }
  ~ComponentWorld() override = default;

  void Step(int step) override {
    for (const Push& p : scene_.pushes)
      if (p.step == step && bodies_[p.body]) bodies_[p.body]->AddForce(p.velocityChange, ForceMode::VelocityChange);
    system_->PhysicsStep(kStep);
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
    if (bodies_[i] && bodies_[i]->bodyId()) return system_->world().GetPose(bodies_[i]->bodyId());
    return Pose{objects_[i]->transform().position(), objects_[i]->transform().rotation()};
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
  const SceneDesc& scene_;
  Engine engine_;
  PhysicsSystem* system_ = nullptr;
  std::shared_ptr<PhysicsMaterial> material_;
  std::vector<Rigidbody*> bodies_;
  std::vector<SceneObject*> objects_;
  std::vector<Collider*> colliders_;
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
    out.bodies[i].pose = poses[i];
    for (auto& collider : out.bodies[i].colliders) collider = frames[k++];
  }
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
