// The cost of our physics step against raw Bullet on the same scene (300 boxes and capsules, an
// eleven-part ragdoll, a floor and four walls), measured in one run and printed as a ratio, plus
// the cost of 64 all-hits ray casts on the settled scene.
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace engine;

constexpr int kBodies = 300;
constexpr int kEpisodeSteps = 250;  // 5 s of simulated time: falling, piling up, settling
constexpr float kStep = 0.02f;

// One description of the scene, built twice: once through our world, once through raw Bullet.
struct Item {
  bool capsule;
  Vec3 position;
  Quat rotation;
  float mass;
};

std::vector<Item> SceneItems() {
  std::vector<Item> items;
  for (int i = 0; i < kBodies; ++i) {
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    Item it;
    it.capsule = i % 2 == 1;
    it.position = {float(x) - 4.5f, 1.0f + float(y) * 1.5f + float((x + z) % 3) * 0.3f, float(z) - 4.5f};
    it.rotation = math::Euler(float((i * 37) % 90), float((i * 53) % 360), 0);
    it.mass = 1.0f + float(i % 4);
    items.push_back(it);
  }
  return items;
}

struct Static {
  Vec3 position, half;
};
const Static kStatics[] = {{{0, -0.5f, 0}, {20, 0.5f, 20}},
                           {{-6.5f, 3, 0}, {0.5f, 3, 7}},
                           {{6.5f, 3, 0}, {0.5f, 3, 7}},
                           {{0, 3, -6.5f}, {7, 3, 0.5f}},
                           {{0, 3, 6.5f}, {7, 3, 0.5f}}};

struct Bone {
  Vec3 centre;
  float radius, height;
  float mass;
};
// A ragdoll standing on top of the pile: pelvis, chest, head, two arms, two legs (two parts each).
const Bone kBones[] = {{{0, 6.0f, 0}, 0.15f, 0.5f, 8},   {{0, 6.35f, 0}, 0.15f, 0.5f, 10},
                       {{0, 6.75f, 0}, 0.12f, 0.3f, 4},  {{-0.3f, 6.4f, 0}, 0.06f, 0.35f, 2},
                       {{0.3f, 6.4f, 0}, 0.06f, 0.35f, 2}, {{-0.3f, 5.95f, 0}, 0.05f, 0.35f, 1.5f},
                       {{0.3f, 5.95f, 0}, 0.05f, 0.35f, 1.5f}, {{-0.12f, 5.55f, 0}, 0.08f, 0.45f, 5},
                       {{0.12f, 5.55f, 0}, 0.08f, 0.45f, 5}, {{-0.12f, 5.05f, 0}, 0.06f, 0.45f, 3},
                       {{0.12f, 5.05f, 0}, 0.06f, 0.45f, 3}};
struct Link {
  int a, b;
  Vec3 at;
  bool hinge;
};
const Link kLinks[] = {{0, 1, {0, 6.15f, 0}, false},     {1, 2, {0, 6.6f, 0}, false},
                       {1, 3, {-0.2f, 6.55f, 0}, false}, {1, 4, {0.2f, 6.55f, 0}, false},
                       {3, 5, {-0.3f, 6.18f, 0}, true},  {4, 6, {0.3f, 6.18f, 0}, true},
                       {0, 7, {-0.12f, 5.85f, 0}, false}, {0, 8, {0.12f, 5.85f, 0}, false},
                       {7, 9, {-0.12f, 5.3f, 0}, true},  {8, 10, {0.12f, 5.3f, 0}, true}};

constexpr float kSleepLinear = 0.2f, kSleepAngular = 0.3f, kSleepTime = 0.5f;

PhysicsWorldSettings OurSettings() {
  PhysicsWorldSettings s;
  s.sleepLinearSpeed = kSleepLinear;
  s.sleepAngularSpeed = kSleepAngular;
  s.sleepTime = kSleepTime;
  return s;
}

// --- our layer ---
struct OurScene {
  PhysicsWorld world;
  std::vector<BodyId> bodies;
  explicit OurScene(const PhysicsWorldSettings& settings) : world(settings) {
    for (const Static& s : kStatics) {
      BodyDesc d;
      d.kind = BodyKind::Static;
      d.pose.position = s.position;
      ColliderDesc c;
      c.shape.halfExtents = s.half;
      world.AddCollider(world.CreateBody(d), c);
    }
    for (const Item& it : SceneItems()) {
      BodyDesc d;
      d.pose = {it.position, it.rotation};
      d.mass = it.mass;
      const BodyId b = world.CreateBody(d);
      ColliderDesc c;
      c.shape.kind = it.capsule ? ShapeKind::Capsule : ShapeKind::Box;
      c.shape.halfExtents = {0.4f, 0.3f, 0.25f};
      c.shape.radius = 0.25f;
      c.shape.height = 1.0f;
      world.AddCollider(b, c);
      bodies.push_back(b);
    }
    std::vector<BodyId> parts;
    for (const Bone& bone : kBones) {
      BodyDesc d;
      d.pose.position = bone.centre;
      d.mass = bone.mass;
      const BodyId b = world.CreateBody(d);
      ColliderDesc c;
      c.shape.kind = ShapeKind::Capsule;
      c.shape.radius = bone.radius;
      c.shape.height = bone.height;
      world.AddCollider(b, c);
      parts.push_back(b);
      bodies.push_back(b);
    }
    for (const Link& l : kLinks) {
      JointDesc j;
      j.kind = l.hinge ? JointKind::Hinge : JointKind::ConeTwist;
      j.bodyA = parts[size_t(l.a)];
      j.bodyB = parts[size_t(l.b)];
      j.anchor = l.at - kBones[l.a].centre;
      j.axis = l.hinge ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
      j.swingAxis = Vec3(1, 0, 0);
      j.useLimits = true;
      j.lowerLimit = 0;
      j.upperLimit = 120;
      j.swingLimit1 = j.swingLimit2 = 40;
      j.twistLimit = 20;
      world.CreateJoint(j);
    }
  }
  void Step() { world.Step(); }
};

// --- raw Bullet, set up the way a direct user would, with the same physical parameters ---
struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;

  btRigidBody* Add(btCollisionShape* shape, const btTransform& t, float mass) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = t;
    auto body = std::make_unique<btRigidBody>(info);
    body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    // Angular damping equal to our default angular drag of 0.05 per second.
    body->setDamping(0, 1.0f - std::pow(1.0f + kStep * 0.05f, -1.0f / kStep));
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }

  RawScene() {
    gDeactivationTime = kSleepTime;
    world.setGravity(btVector3(0, -9.81f, 0));
    for (const Static& s : kStatics) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.half.x, s.half.y, s.half.z)));
      Add(shapes.back().get(), btTransform(btQuaternion::getIdentity(), btVector3(s.position.x, s.position.y, s.position.z)), 0);
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.4f, 0.3f, 0.25f)));
    btCollisionShape* box = shapes.back().get();
    shapes.push_back(std::make_unique<btCapsuleShape>(0.25f, 0.5f));
    btCollisionShape* capsule = shapes.back().get();
    for (const Item& it : SceneItems()) {
      const btTransform t(btQuaternion(it.rotation.x, it.rotation.y, it.rotation.z, it.rotation.w),
                          btVector3(it.position.x, it.position.y, it.position.z));
      Add(it.capsule ? capsule : box, t, it.mass);
    }
    std::vector<btRigidBody*> parts;
    for (const Bone& bone : kBones) {
      shapes.push_back(std::make_unique<btCapsuleShape>(bone.radius, bone.height - 2 * bone.radius));
      parts.push_back(Add(shapes.back().get(),
                          btTransform(btQuaternion::getIdentity(), btVector3(bone.centre.x, bone.centre.y, bone.centre.z)),
                          bone.mass));
    }
    for (const Link& l : kLinks) {
      const Vec3 inA = l.at - kBones[l.a].centre;
      const Vec3 inB = l.at - kBones[l.b].centre;
      btMatrix3x3 basis;
      if (l.hinge)
        basis = btMatrix3x3(0, 0, 1, 0, 1, 0, -1, 0, 0);  // z along x
      else
        basis = btMatrix3x3(0, 0, 1, 1, 0, 0, 0, 1, 0);  // x along y, z along x
      const btTransform fa(basis, btVector3(inA.x, inA.y, inA.z));
      const btTransform fb(basis, btVector3(inB.x, inB.y, inB.z));
      if (l.hinge) {
        auto h = std::make_unique<btHingeConstraint>(*parts[size_t(l.a)], *parts[size_t(l.b)], fa, fb, false);
        h->setLimit(0, 120 * math::kDeg2Rad);
        constraints.push_back(std::move(h));
      } else {
        auto c = std::make_unique<btConeTwistConstraint>(*parts[size_t(l.a)], *parts[size_t(l.b)], fa, fb);
        c->setLimit(40 * math::kDeg2Rad, 40 * math::kDeg2Rad, 20 * math::kDeg2Rad);
        constraints.push_back(std::move(c));
      }
      world.addConstraint(constraints.back().get(), true);
    }
  }
  ~RawScene() {
    for (auto& c : constraints) world.removeConstraint(c.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void Step() { world.stepSimulation(kStep, 1, kStep); }
};

// Seconds per step over one episode from a fresh scene (scene building not timed).
template <class Scene, class... Args>
double EpisodeSecondsPerStep(Args&&... args) {
  Scene scene(std::forward<Args>(args)...);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kEpisodeSteps; ++i) scene.Step();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count() / kEpisodeSteps;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Interleaves the two so drifts in machine speed hit both alike.
void PrintStepRatio() {
  std::vector<double> ours, raw;
  EpisodeSecondsPerStep<RawScene>();  // warm-up
  EpisodeSecondsPerStep<OurScene>(OurSettings());
  for (int round = 0; round < 7; ++round) {
    raw.push_back(EpisodeSecondsPerStep<RawScene>());
    ours.push_back(EpisodeSecondsPerStep<OurScene>(OurSettings()));
  }
  const double o = Median(ours), r = Median(raw);
  std::printf("physics step, %d bodies + ragdoll, %d-step episodes, median of 7:\n", kBodies, kEpisodeSteps);
  std::printf("  raw Bullet   %8.1f us/step\n", r * 1e6);
  std::printf("  our layer    %8.1f us/step\n", o * 1e6);
  std::printf("  ratio ours / raw = %.3f (target <= 1.15)\n", o / r);
}

void BM_StepOurLayer(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(EpisodeSecondsPerStep<OurScene>(OurSettings()));
}
BENCHMARK(BM_StepOurLayer)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_StepRawBullet(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(EpisodeSecondsPerStep<RawScene>());
}
BENCHMARK(BM_StepRawBullet)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

// 64 all-hits rays fanned across the settled pile, as a bullet sweep does each step.
void BM_RaycastAll64(benchmark::State& state) {
  OurScene scene(OurSettings());
  for (int i = 0; i < kEpisodeSteps; ++i) scene.Step();
  std::vector<std::pair<Vec3, Vec3>> rays;
  for (int i = 0; i < 64; ++i) {
    const float a = float(i) / 64.0f * 6.2831853f;
    rays.push_back({Vec3(8 * std::cos(a), 0.6f + float(i % 4) * 0.4f, 8 * std::sin(a)),
                    Vec3(-std::cos(a), 0, -std::sin(a))});
  }
  size_t hits = 0;
  for (auto _ : state) {
    for (auto& [origin, dir] : rays) hits += scene.world.RaycastAll(origin, dir, 16.0f).size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits_per_batch"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RaycastAll64)->Unit(benchmark::kMicrosecond);

// The same rays through raw Bullet's all-hits callback (which may report a collider more than once).
void BM_RaycastAll64RawBullet(benchmark::State& state) {
  RawScene scene;
  for (int i = 0; i < kEpisodeSteps; ++i) scene.Step();
  size_t hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      const float a = float(i) / 64.0f * 6.2831853f;
      const btVector3 from(8 * std::cos(a), 0.6f + float(i % 4) * 0.4f, 8 * std::sin(a));
      const btVector3 to = from + btVector3(-std::cos(a), 0, -std::sin(a)) * 16.0f;
      btCollisionWorld::AllHitsRayResultCallback cb(from, to);
      scene.world.rayTest(from, to, cb);
      hits += size_t(cb.m_collisionObjects.size());
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits_per_batch"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RaycastAll64RawBullet)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsoleLevel(LogLevel::Warning);
  PrintStepRatio();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
