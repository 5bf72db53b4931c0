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

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using engine::Pose;
using engine::Quat;
using engine::ShapeDesc;
using engine::Vec3;

constexpr float kStep = 0.02f;

// A body of one or more colliders (placed in the body's frame).
struct SceneBody {
  engine::BodyKind kind = engine::BodyKind::Dynamic;
  Pose pose;
  float mass = 1.0f;
  std::vector<std::pair<ShapeDesc, Pose>> colliders;
};

// A velocity change given to a body at the start of a step (before the step), as a shot does.
struct Push {
  int step = 0;
  size_t body = 0;
  Vec3 velocityChange{0.0f};
};

struct SceneDesc {
  std::string name;
  std::vector<SceneBody> bodies;
  std::vector<Push> pushes;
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
