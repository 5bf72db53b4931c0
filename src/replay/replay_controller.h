// ReplayController: the recorder of one replayable object. Every physics step it keeps the pose of
// each rigid body under its object, 3D and flat alike, (a rolling window of ReplayManager::FramesMax steps); game code
// adds discrete records (a renderer shown or hidden, an object switched on or off, a particle
// effect started, a decal placed, a scripted event) stamped with the step they happened at. When
// the replay starts it rewinds its object to the replay's first step, plays one recorded step per
// physics step, and at the end gives the bodies back the motion they had.
//
// The ReplayManager drives every recorder (RecordStep, Rewind, PlayStep, FinishReplay) so that the
// step counter and the recorders always run in the same order.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics2d/rigidbody2d.h"

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace engine {
class ParticleSystem;
class Prefab;
class Renderer;
class Rigidbody;
class SceneObject;
}  // namespace engine

namespace trickshot {

class ParticleFXBasic;
namespace pool {
template <class T>
class ObjectPool;
}

// One recorded pose of a body, in world space.
struct FrameData {
  int frameIdx = 0;
  engine::Vec3 position{0};
  engine::Quat rotation{1, 0, 0, 0};
};

// A body under a recorder: its rolling window of poses and the motion it had when the replay began.
struct RigidbodyData {
  engine::Handle<engine::Rigidbody> rb;
  engine::Vec3 endVelocity{0};     // m/s; zero for a kinematic body
  engine::Vec3 endAngVelocity{0};  // rad/s; zero for a kinematic body
  engine::Vec3 endPosition{0};     // the live pose the scene continues from after the replay
  engine::Quat endRotation{1, 0, 0, 0};
  bool kinematic = false;        // its kinematic flag before the replay
  std::deque<FrameData> frames;  // oldest first, at most ReplayManager::FramesMax
};

// One recorded pose of a flat body, on its plane.
struct FlatFrameData {
  int frameIdx = 0;
  engine::Vec2 position{0.0f};
  float angle = 0;  // degrees
};

// A flat body under a recorder, as RigidbodyData for the 3D ones.
struct FlatBodyData {
  engine::Handle<engine::Rigidbody2D> rb;
  engine::Vec2 endVelocity{0.0f};  // m/s; zero unless dynamic
  float endAngVelocity = 0;        // degrees/s; zero unless dynamic
  engine::Vec2 endPosition{0.0f};
  float endAngle = 0;
  engine::RigidbodyType2D bodyType = engine::RigidbodyType2D::Dynamic;  // before the replay
  bool interpolate = false;                                             // before the replay
  std::deque<FlatFrameData> frames;
};

// A renderer switched on or off.
struct MeshRenderData {
  int frameIdx = 0;
  bool meshEnabled = false;
  engine::Handle<engine::Renderer> mr;
};

// A scene object switched on or off.
struct SceneObjectData {
  int frameIdx = 0;
  bool goActive = false;
  engine::Handle<engine::SceneObject> go;
};

// Hands out a ready particle effect, normally taken from an effect pool; null when none can be had.
using ParticleEffectSource = std::function<engine::ParticleSystem*()>;

// The source that takes effects from one of the game's effect pools (the pool must outlive the
// records; the game's pools live for the whole process). Null pool: an empty source.
ParticleEffectSource EffectsFromPool(pool::ObjectPool<ParticleFXBasic>* effectPool);

// A particle effect started under `parent` (the top level when it had none).
struct ParticlesData {
  int frameIdx = 0;
  engine::Vec3 position{0};  // local to the parent
  engine::Quat rotation{1, 0, 0, 0};
  engine::Vec3 scale{1};
  engine::Handle<engine::SceneObject> parent;
  bool hadParent = false;  // a record whose parent has gone since is skipped
  ParticleEffectSource particlesPool;
};

// A decal placed under `parent`. Decals stay in the scene from the live play, so the replay keeps
// these records for reference and restores nothing from them.
struct DecalData {
  int frameIdx = 0;
  engine::Vec3 position{0};  // local to the parent
  engine::Quat rotation{1, 0, 0, 0};
  engine::Vec3 scale{1};
  engine::Handle<engine::SceneObject> parent;
  std::shared_ptr<engine::Prefab> decal;  // the template the decal was copied from
};

// A scripted change: `eventCall` replays it; `catchupCall` (optional) puts the object back into the
// state it had before it, when the replay starts earlier than the change.
struct EventData {
  int frameIdx = 0;
  std::function<void()> eventCall;
  std::function<void()> catchupCall;
};

class ReplayController : public engine::Behaviour {
  TRICKSHOT_TYPE(ReplayController)
 public:
  // Joins the replay manager's recorders (creating the manager on first use).
  void Awake() override;
  // Collects every rigid body (3D and flat) in the object's subtree, inactive ones included,
  // except those under a nested recorder (each body belongs to its nearest recorder above it).
  void Start() override;

  // --- discrete records, stamped with ReplayManager::RecordingFrameIdx() ---
  // Records that `mr` was switched on or off now (the caller switches it).
  void AddToggleMr(engine::Renderer* mr, bool mrEnabled);
  // Records the same switch for several renderers.
  void AddToggleMr(std::span<engine::Renderer* const> mrs, bool mrEnabled);
  // Records that `go` was switched on or off now (the caller switches it).
  void AddToggleGo(engine::SceneObject* go, bool goActive);
  // Records the same switch for several objects.
  void AddToggleGo(std::span<engine::SceneObject* const> gos, bool goActive);
  // Records a particle effect started now with this local pose under `parent` (null: top level).
  void AddParticles(ParticleEffectSource particlesPool, const engine::Vec3& localPos,
                    const engine::Quat& localRot, const engine::Vec3& scale,
                    engine::SceneObject* parent);
  // The same for an effect taken from one of the game's effect pools.
  void AddParticles(pool::ObjectPool<ParticleFXBasic>* particlesPool, const engine::Vec3& localPos,
                    const engine::Quat& localRot, const engine::Vec3& scale,
                    engine::SceneObject* parent);
  // Records a decal copied from `decal`, placed now with this local pose under `parent`.
  void AddDecal(std::shared_ptr<engine::Prefab> decal, const engine::Vec3& localPos,
                const engine::Quat& localRot, const engine::Vec3& localScale,
                engine::SceneObject* parent);
  // Records a scripted change happening now; see EventData.
  void AddEventData(std::function<void()> eventCall, std::function<void()> catchupCall = {});

  // --- the records ---
  const std::vector<RigidbodyData>& bodyData() const { return bodyData_; }
  const std::vector<FlatBodyData>& flatBodyData() const { return flatBodyData_; }
  const std::vector<MeshRenderData>& mrData() const { return mrData_; }
  const std::vector<SceneObjectData>& goData() const { return goData_; }
  const std::vector<ParticlesData>& particlesData() const { return particlesData_; }
  const std::vector<DecalData>& decalData() const { return decalData_; }
  const std::vector<EventData>& eventData() const { return eventData_; }
  // The recorded pose of `body` at step `frameIdx`, or null.
  const FrameData* FindFrame(const engine::Rigidbody& body, int frameIdx) const;

  // --- driven by the ReplayManager ---
  // Appends the pose of every body at step `frameIdx`, dropping the oldest beyond FramesMax.
  void RecordStep(int frameIdx);
  // Puts the object into its state at step `replayFrameIdx`: bodies kinematic at their recorded
  // pose, effects already running restarted mid-way, renderers, objects and events caught up.
  void Rewind(int replayFrameIdx);
  // Shows step `replayFrameIdx`: bodies move to their pose, records of that step are replayed.
  void PlayStep(int replayFrameIdx);
  // Gives every body back its live pose, kinematic flag and velocities.
  void FinishReplay();
  // Forgets every record (the step numbers they carry belong to a finished count).
  void ClearRecords();

 private:
  void CollectBodies();
  engine::ParticleSystem* StartEffect(const ParticlesData& record) const;

  std::vector<RigidbodyData> bodyData_;
  std::vector<FlatBodyData> flatBodyData_;
  std::vector<MeshRenderData> mrData_;
  std::vector<SceneObjectData> goData_;
  std::vector<ParticlesData> particlesData_;
  std::vector<DecalData> decalData_;
  std::vector<EventData> eventData_;
  bool bodiesCollected_ = false;
  bool rewound_ = false;               // bodies hold their pre-replay state in bodyData_
  bool interpolationPending_ = false;  // interpolation comes back on at the first played step
};

// Registers ReplayController and ReplayManager for data files and template copies.
void RegisterReplayComponents();

}  // namespace trickshot
