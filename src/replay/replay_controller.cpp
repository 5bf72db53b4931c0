#include "src/replay/replay_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/prefab.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics2d/rigidbody2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "src/foundation/object_pool.h"
#include "src/replay/replay_manager.h"

#include <algorithm>
#include <utility>

namespace trickshot {

namespace {

// The pose a body shows now: the simulation's while its object is active, else its node's.
FrameData CurrentPose(const engine::Rigidbody& rb, int frameIdx) {
  if (rb.sceneObject().activeInHierarchy()) return {frameIdx, rb.position(), rb.rotation()};
  const engine::Transform& t = rb.transform();
  return {frameIdx, t.position(), t.rotation()};
}

// The frame of step `frameIdx`, or null. Frames are appended in step order, so the window is
// sorted.
const FrameData* FrameAt(const std::deque<FrameData>& frames, int frameIdx) {
  auto it = std::lower_bound(frames.begin(), frames.end(), frameIdx,
                             [](const FrameData& f, int idx) { return f.frameIdx < idx; });
  return it != frames.end() && it->frameIdx == frameIdx ? &*it : nullptr;
}

// Teleports the body and its node (a body on an inactive object has only its node).
void PlaceBody(engine::Rigidbody& rb, const engine::Vec3& position, const engine::Quat& rotation) {
  rb.SetPosition(position);
  rb.SetRotation(rotation);
}

// The state of one target of on/off records at the replay's first step: the last state recorded
// before it, else the state it had before its first change.
// Works on a copy: switching an object on runs its hooks, which may add records.
template <class Record, class Target, class StateOf, class Apply>
void RestoreOnOffStates(const std::vector<Record> records, int replayFrameIdx, Target targetOf,
                        StateOf stateOf, Apply apply) {
  std::vector<const void*> done;
  for (size_t i = 0; i < records.size(); ++i) {
    auto* target = targetOf(records[i]);
    if (!target || std::find(done.begin(), done.end(), target) != done.end()) continue;
    done.push_back(target);
    std::vector<const Record*> own;
    for (size_t j = i; j < records.size(); ++j)
      if (targetOf(records[j]) == target) own.push_back(&records[j]);
    std::stable_sort(own.begin(), own.end(),
                     [](const Record* a, const Record* b) { return a->frameIdx < b->frameIdx; });
    const Record* lastBefore = nullptr;
    for (const Record* r : own)
      if (r->frameIdx < replayFrameIdx) lastBefore = r;
    apply(*target, lastBefore ? stateOf(*lastBefore) : !stateOf(*own.front()));
  }
}

}  // namespace

void ReplayController::Awake() {
  if (ReplayManager* manager = ReplayManager::Instance()) manager->Register(*this);
}

void ReplayController::Start() {
  CollectBodies();
}

void ReplayController::CollectBodies() {
  if (bodiesCollected_) return;
  bodiesCollected_ = true;
  for (engine::Rigidbody* rb : GetComponentsInChildren<engine::Rigidbody>(true)) {
    // A body under a nested recorder is that one's: two recorders rewinding one body would take
    // each other's replayed state for the live one.
    if (rb->GetComponentInParent<ReplayController>(true) != this) continue;
    RigidbodyData data;
    data.rb = rb;
    bodyData_.push_back(std::move(data));
  }
  for (engine::Rigidbody2D* rb : GetComponentsInChildren<engine::Rigidbody2D>(true)) {
    if (rb->GetComponentInParent<ReplayController>(true) != this) continue;
    FlatBodyData data;
    data.rb = rb;
    flatBodyData_.push_back(std::move(data));
  }
}

// --- discrete records ---

void ReplayController::AddToggleMr(engine::Renderer* mr, bool mrEnabled) {
  if (!mr) {
    engine::Log::Warning("ReplayController on {}: AddToggleMr without a renderer; ignored", name());
    return;
  }
  mrData_.push_back({ReplayManager::RecordingFrameIdx(), mrEnabled, mr});
}

void ReplayController::AddToggleMr(std::span<engine::Renderer* const> mrs, bool mrEnabled) {
  for (engine::Renderer* mr : mrs) AddToggleMr(mr, mrEnabled);
}

void ReplayController::AddToggleGo(engine::SceneObject* go, bool goActive) {
  if (!go) {
    engine::Log::Warning("ReplayController on {}: AddToggleGo without an object; ignored", name());
    return;
  }
  goData_.push_back({ReplayManager::RecordingFrameIdx(), goActive, go});
}

void ReplayController::AddToggleGo(std::span<engine::SceneObject* const> gos, bool goActive) {
  for (engine::SceneObject* go : gos) AddToggleGo(go, goActive);
}

void ReplayController::AddParticles(ParticleEffectSource particlesPool,
                                    const engine::Vec3& localPos, const engine::Quat& localRot,
                                    const engine::Vec3& scale, engine::SceneObject* parent) {
  if (!particlesPool) {
    engine::Log::Warning("ReplayController on {}: AddParticles without an effect source; ignored",
                         name());
    return;
  }
  ParticlesData record;
  record.frameIdx = ReplayManager::RecordingFrameIdx();
  record.position = localPos;
  record.rotation = localRot;
  record.scale = scale;
  record.parent = parent;
  record.hadParent = parent != nullptr;
  record.particlesPool = std::move(particlesPool);
  particlesData_.push_back(std::move(record));
}

void ReplayController::AddParticles(pool::ObjectPool<ParticleFXBasic>* particlesPool,
                                    const engine::Vec3& localPos, const engine::Quat& localRot,
                                    const engine::Vec3& scale, engine::SceneObject* parent) {
  AddParticles(EffectsFromPool(particlesPool), localPos, localRot, scale, parent);
}

ParticleEffectSource EffectsFromPool(pool::ObjectPool<ParticleFXBasic>* effectPool) {
  if (!effectPool) return {};
  return [effectPool]() -> engine::ParticleSystem* {
    ParticleFXBasic* fx = ObjectPool::GetFX(effectPool);  // it hands itself back when done
    return fx ? fx->ps() : nullptr;
  };
}

void ReplayController::AddDecal(std::shared_ptr<engine::Prefab> decal, const engine::Vec3& localPos,
                                const engine::Quat& localRot, const engine::Vec3& localScale,
                                engine::SceneObject* parent) {
  if (!decal) {
    engine::Log::Warning("ReplayController on {}: AddDecal without a decal template; ignored",
                         name());
    return;
  }
  decalData_.push_back({ReplayManager::RecordingFrameIdx(), localPos, localRot, localScale, parent,
                        std::move(decal)});
}

void ReplayController::AddEventData(std::function<void()> eventCall,
                                    std::function<void()> catchupCall) {
  if (!eventCall) {
    engine::Log::Warning("ReplayController on {}: AddEventData without an event call; ignored",
                         name());
    return;
  }
  eventData_.push_back(
      {ReplayManager::RecordingFrameIdx(), std::move(eventCall), std::move(catchupCall)});
}

const FrameData* ReplayController::FindFrame(const engine::Rigidbody& body, int frameIdx) const {
  for (const RigidbodyData& data : bodyData_)
    if (data.rb.get() == &body) return FrameAt(data.frames, frameIdx);
  return nullptr;
}

// --- recording and playback ---

void ReplayController::RecordStep(int frameIdx) {
  CollectBodies();
  for (RigidbodyData& data : bodyData_) {
    engine::Rigidbody* rb = data.rb.get();
    if (!rb) continue;
    data.frames.push_back(CurrentPose(*rb, frameIdx));
    while (data.frames.size() > size_t(ReplayManager::FramesMax)) data.frames.pop_front();
  }
  for (FlatBodyData& data : flatBodyData_) {
    engine::Rigidbody2D* rb = data.rb.get();
    if (!rb) continue;
    data.frames.push_back({frameIdx, rb->position(), rb->rotation()});
    while (data.frames.size() > size_t(ReplayManager::FramesMax)) data.frames.pop_front();
  }
}

engine::ParticleSystem* ReplayController::StartEffect(const ParticlesData& record) const {
  engine::SceneObject* parent = record.parent.get();
  if (record.hadParent && !parent) return nullptr;  // its parent has gone: nowhere to show it
  engine::ParticleSystem* effect = record.particlesPool();
  if (!effect) {
    engine::Log::Warning("ReplayController on {}: the effect source gave no particle effect",
                         name());
    return nullptr;
  }
  engine::Transform& t = effect->transform();
  t.SetParent(parent ? &parent->transform() : nullptr, false);
  t.SetLocalPosition(record.position);
  t.SetLocalRotation(record.rotation);
  t.SetLocalScale(record.scale);
  effect->Clear();
  effect->Play();
  return effect;
}

void ReplayController::Rewind(int replayFrameIdx) {
  CollectBodies();
  // 1. Bodies: remember the live motion, then stand kinematic at the replay's first pose.
  for (RigidbodyData& data : bodyData_) {
    engine::Rigidbody* rb = data.rb.get();
    if (!rb) continue;
    data.kinematic = rb->isKinematic();
    data.endVelocity = data.kinematic ? engine::Vec3(0) : rb->velocity();
    data.endAngVelocity = data.kinematic ? engine::Vec3(0) : rb->angularVelocity();
    const FrameData live = CurrentPose(*rb, 0);
    data.endPosition = live.position;
    data.endRotation = live.rotation;
    rb->SetKinematic(true);
    rb->SetInterpolate(false);  // no smear from the live pose to the rewound one
    if (data.frames.empty()) continue;
    // The pose at the first step, or the nearest earlier one; a window that starts later than the
    // replay shows its oldest pose until the playback reaches it.
    auto it = std::upper_bound(data.frames.begin(), data.frames.end(), replayFrameIdx,
                               [](int idx, const FrameData& f) { return idx < f.frameIdx; });
    const FrameData& first = it == data.frames.begin() ? data.frames.front() : *std::prev(it);
    PlaceBody(*rb, first.position, first.rotation);
  }
  for (FlatBodyData& data : flatBodyData_) {
    engine::Rigidbody2D* rb = data.rb.get();
    if (!rb || rb->bodyType() == engine::RigidbodyType2D::Static) continue;
    data.bodyType = rb->bodyType();
    data.interpolate = rb->interpolate();
    const bool dynamic = data.bodyType == engine::RigidbodyType2D::Dynamic;
    data.endVelocity = dynamic ? rb->velocity() : engine::Vec2(0.0f);
    data.endAngVelocity = dynamic ? rb->angularVelocity() : 0.0f;
    data.endPosition = rb->position();
    data.endAngle = rb->rotation();
    rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    rb->SetVelocity(engine::Vec2(0.0f));
    rb->SetAngularVelocity(0);
    rb->SetInterpolate(false);
    if (data.frames.empty()) continue;
    auto it = std::upper_bound(data.frames.begin(), data.frames.end(), replayFrameIdx,
                               [](int idx, const FlatFrameData& f) { return idx < f.frameIdx; });
    const FlatFrameData& first = it == data.frames.begin() ? data.frames.front() : *std::prev(it);
    rb->SetPosition(first.position);
    rb->SetRotation(first.angle);
  }
  rewound_ = true;
  interpolationPending_ = true;

  // 2. Effects started before the replay's first step show up mid-way through.
  const float step = engine::Time::fixedDeltaTime();
  const std::vector<ParticlesData> particles = particlesData_;  // taking an effect may add records
  for (const ParticlesData& record : particles) {
    if (record.frameIdx >= replayFrameIdx) continue;
    if (engine::ParticleSystem* effect = StartEffect(record)) {
      effect->Simulate(step * float(replayFrameIdx - record.frameIdx));
      effect->Play();
    }
  }

  // 3. Decals stay from the live play: nothing to restore.

  // 4. and 5. Renderers and objects as they were at the first step.
  RestoreOnOffStates(
      mrData_, replayFrameIdx, [](const MeshRenderData& r) { return r.mr.get(); },
      [](const MeshRenderData& r) { return r.meshEnabled; },
      [](engine::Renderer& mr, bool on) { mr.SetEnabled(on); });
  RestoreOnOffStates(
      goData_, replayFrameIdx, [](const SceneObjectData& r) { return r.go.get(); },
      [](const SceneObjectData& r) { return r.goActive; },
      [](engine::SceneObject& go, bool on) { go.SetActive(on); });

  // 6. Events: the first change after the first step puts back the state from before it.
  for (const EventData& record : eventData_) {
    if (record.frameIdx <= replayFrameIdx) continue;
    const std::function<void()> catchup = record.catchupCall;  // a copy: the call may add records
    if (catchup) catchup();
    break;
  }
}

void ReplayController::PlayStep(int replayFrameIdx) {
  // Interpolation comes back one step after the rewind, once the teleport is behind.
  if (interpolationPending_) {
    interpolationPending_ = false;
    for (RigidbodyData& data : bodyData_)
      if (engine::Rigidbody* rb = data.rb.get()) rb->SetInterpolate(true);
    for (FlatBodyData& data : flatBodyData_)
      if (engine::Rigidbody2D* rb = data.rb.get()) rb->SetInterpolate(data.interpolate);
  }
  for (const FlatBodyData& data : flatBodyData_) {
    engine::Rigidbody2D* rb = data.rb.get();
    if (!rb || rb->bodyType() == engine::RigidbodyType2D::Static) continue;
    const auto it = std::lower_bound(data.frames.begin(), data.frames.end(), replayFrameIdx,
                                     [](const FlatFrameData& f, int idx) { return f.frameIdx < idx; });
    if (it == data.frames.end() || it->frameIdx != replayFrameIdx) continue;
    if (rb->sceneObject().activeInHierarchy()) {
      rb->MovePosition(it->position);
      rb->MoveRotation(it->angle);
    } else {
      rb->SetPosition(it->position);
      rb->SetRotation(it->angle);
    }
  }
  for (const RigidbodyData& data : bodyData_) {
    engine::Rigidbody* rb = data.rb.get();
    if (!rb) continue;
    const FrameData* frame = FrameAt(data.frames, replayFrameIdx);
    if (!frame) continue;  // no pose for this step: the body stays
    if (rb->sceneObject().activeInHierarchy()) {
      rb->MovePosition(frame->position);  // a kinematic move, smoothed by interpolation
      rb->MoveRotation(frame->rotation);
    } else {
      rb->transform().SetPositionAndRotation(frame->position, frame->rotation);
    }
  }
  // Replayed records may add records or clear them all (a reset): index, and re-check the size.
  const size_t mrCount = mrData_.size();
  for (size_t i = 0; i < mrCount && i < mrData_.size(); ++i)
    if (mrData_[i].frameIdx == replayFrameIdx)
      if (engine::Renderer* mr = mrData_[i].mr.get()) mr->SetEnabled(mrData_[i].meshEnabled);
  const size_t goCount = goData_.size();
  for (size_t i = 0; i < goCount && i < goData_.size(); ++i)
    if (goData_[i].frameIdx == replayFrameIdx)
      if (engine::SceneObject* go = goData_[i].go.get()) go->SetActive(goData_[i].goActive);
  const size_t particleCount = particlesData_.size();
  for (size_t i = 0; i < particleCount && i < particlesData_.size(); ++i)
    if (particlesData_[i].frameIdx == replayFrameIdx) {
      const ParticlesData record = particlesData_[i];
      StartEffect(record);
    }
  const size_t eventCount = eventData_.size();
  for (size_t i = 0; i < eventCount && i < eventData_.size(); ++i)
    if (eventData_[i].frameIdx == replayFrameIdx) {
      const std::function<void()> call = eventData_[i].eventCall;
      call();
    }
}

void ReplayController::FinishReplay() {
  if (!rewound_) return;  // joined after the rewind: nothing of its bodies was changed
  rewound_ = false;
  interpolationPending_ = false;
  for (const RigidbodyData& data : bodyData_) {
    engine::Rigidbody* rb = data.rb.get();
    if (!rb) continue;
    PlaceBody(*rb, data.endPosition, data.endRotation);
    if (data.kinematic) continue;
    rb->SetKinematic(false);
    rb->SetVelocity(data.endVelocity);
    rb->SetAngularVelocity(data.endAngVelocity);
  }
  for (const FlatBodyData& data : flatBodyData_) {
    engine::Rigidbody2D* rb = data.rb.get();
    if (!rb || rb->bodyType() == engine::RigidbodyType2D::Static) continue;
    rb->SetPosition(data.endPosition);
    rb->SetRotation(data.endAngle);
    rb->SetBodyType(data.bodyType);
    rb->SetInterpolate(data.interpolate);
    if (data.bodyType != engine::RigidbodyType2D::Dynamic) continue;
    rb->SetVelocity(data.endVelocity);
    rb->SetAngularVelocity(data.endAngVelocity);
  }
}

void ReplayController::ClearRecords() {
  for (RigidbodyData& data : bodyData_) data.frames.clear();
  for (FlatBodyData& data : flatBodyData_) data.frames.clear();
  mrData_.clear();
  goData_.clear();
  particlesData_.clear();
  decalData_.clear();
  eventData_.clear();
}

void RegisterReplayComponents() {
  engine::RegisterComponentType<ReplayController>();
  engine::RegisterComponentType<ReplayManager>();
}

}  // namespace trickshot
