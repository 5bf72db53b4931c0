// The scenes of the physics benchmark, described once and built three ways: in raw Bullet (set up
// the way a direct user would, with the same physical parameters as ours), in our world layer
// (PhysicsWorld) and in our component layer (Rigidbody and collider components stepped by a
// PhysicsSystem). Every build steps the same scene with the same settings, so each episode ends
// in the same state: the episode's contact count and state hash show it.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using engine::Pose;
using engine::Quat;
using engine::ShapeDesc;
using engine::Vec3;

constexpr float kStep = 0.02f;

// A body of one or more colliders (placed in the body's frame). Its surface is one friction and one
// bounciness, combined by product with the other body's in every build (Bullet's own rule).
struct SceneBody {
  engine::BodyKind kind = engine::BodyKind::Dynamic;
  Pose pose;
  float mass = 1.0f;
  float drag = 0.0f;           // 1/s, our drag law in every build
  float angularDrag = 0.05f;   // 1/s
  bool useGravity = true;
  int layer = 0;               // 0..31: its contacts follow SceneDesc::collisionMasks
  float friction = 0.6f;
  float bounce = 0.0f;
  std::vector<std::pair<ShapeDesc, Pose>> colliders;
  // Where the component layer places each collider (on the body's object, offset by its centre, or
  // on a child turned in the body's frame), when it differs from the collider's frame above: the
  // frame it works out of its transforms rounds the authored one in the last bit.
  std::vector<Pose> placements;
};

// A velocity change given to a body at the start of a step (before the step), as a shot does.
struct Push {
  int step = 0;
  size_t body = 0;
  Vec3 velocityChange{0.0f};
};

// A shot: at the start of `step` a ray from `origin` along `direction` (unit); the first solid body
// it meets, when dynamic, takes `impulse` (N s) along the ray at the hit point.
struct Shot {
  int step = 0;
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
  float length = 100.0f;
  float impulse = 0.0f;
};

// A joint between two bodies of the scene (or a body and the world): its description as our world
// takes it, its bodies given by their places in the scene.
struct SceneJoint {
  engine::JointDesc desc;  // bodyA and bodyB unused
  size_t bodyA = 0;
  std::optional<size_t> bodyB;
};

// A kinematic body that turns dynamic at the start of `step`, placed at `pose` (a ragdoll let go).
struct Release {
  int step = 0;
  size_t body = 0;
  Pose pose;
};

struct SceneDesc {
  std::string name;
  engine::PhysicsWorldSettings settings;  // step, gravity, iterations, sleep thresholds, contact offset
  // Whether layer filtering applies: every build then pairs bodies by their layers' masks (and, as
  // our world does, never a static or kinematic body with another one).
  bool layered = false;
  std::array<uint32_t, 32> collisionMasks = MaskAll();
  std::vector<SceneBody> bodies;
  std::vector<Push> pushes;
  std::vector<Shot> shots;
  // Made after every body and collider, in this order.
  std::vector<SceneJoint> joints;
  std::vector<Release> releases;

  static std::array<uint32_t, 32> MaskAll() {
    std::array<uint32_t, 32> m;
    m.fill(~0u);
    return m;
  }
};

// A pile of `count` boxes and capsules dropped into a walled pit.
SceneDesc Pile(int count);
// The same bodies placed at `poses` (the pile's final poses), to start at rest.
SceneDesc RestingPile(const SceneDesc& pile, const std::vector<Pose>& poses);

// What an episode did: contacts reported by the layer (touching solid pairs and their points,
// summed over the timed steps) and a hash of every body's pose and sleep state at the end.
struct EpisodeResult {
  uint64_t pairs = 0;
  uint64_t points = 0;
  uint64_t hash = 0;
  int awake = 0;
  int shotsHit = 0;        // shots that met a dynamic body
  double cpuSeconds = 0;  // thread CPU time of the timed steps
};

// One built scene. The three builds share this interface so episodes run the same code.
class BenchWorld {
 public:
  virtual ~BenchWorld() = default;
  // One step, with the scene's pushes for `step` applied first.
  virtual void Step(int step) = 0;
  // Touching solid pairs and their points in the last step.
  virtual void CountContacts(uint64_t& pairs, uint64_t& points) const = 0;
  virtual std::vector<Pose> Poses() const = 0;
  virtual int AwakeCount() const = 0;
  // The shot's ray; true when it met a dynamic body (which took the impulse).
  virtual bool Shoot(const Shot& shot) = 0;
  int shotsHit = 0;  // shots of the steps so far that met a dynamic body
  // All-hits rays: the number of hits.
  virtual size_t CastRays(const std::vector<std::pair<Vec3, Vec3>>& rays, float length) = 0;
};

enum class Layer { RawBullet, World, Components };
const char* LayerName(Layer layer);
std::unique_ptr<BenchWorld> Build(Layer layer, const SceneDesc& scene);

// The scene with each body posed as its transform reads, and each collider sized and placed in
// its body's frame the way the component layer makes it (from the object's scale and the two
// transforms, which may differ from the description in the last bit), so that every build starts
// from the very same numbers.
SceneDesc WithComponentFrames(const SceneDesc& scene);

// Hash of poses (bit patterns) and the awake count.
uint64_t StateHash(const std::vector<Pose>& poses, int awake);

double ThreadCpuSeconds();

}  // namespace bench
