/*
 * Connects state machine playback to a scene object. Once a frame AnimationSystem passes the frame
 * times to the active animators; Advance updates the playback, then writes the sampled motions to
 * the object through the clip binding, with root motion last. Parameter and playback calls go
 * through Sync, which first brings the playback in line with the controller field, so they work
 * before Awake. The playback reports back through the listener methods, which run hooks, raise
 * events and call behaviour methods. That code may disable or destroy animators in mid-update,
 * hence the handles.
 */
#include "engine/anim/animator.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Animators that are enabled with an active object, in the order they became so.
std::vector<Animator*>& Active() {
  static std::vector<Animator*> active;
  return active;
}
void RemoveActive(Animator* a) {
  auto& list = Active();
  list.erase(std::remove(list.begin(), list.end(), a), list.end());
}
enum HookKind { kEnter, kUpdate, kExit };
}  // namespace

Animator::Animator() { playback_.SetListener(this); }

Animator::~Animator() { RemoveActive(this); }

void Animator::Reflect(FieldVisitor& v) {
  v.Field("controller", controller);
  v.Field("updateMode", updateMode);
  v.Field("applyRootMotion", applyRootMotion);
  v.Field("speed", speed);
}

// Returns a copy, so a caller can loop over it while animators are enabled or disabled.
std::vector<Animator*> Animator::ActiveAnimators() { return Active(); }

void Animator::Awake() { Sync(); }

void Animator::OnEnable() {
  // Removing first keeps one entry per animator and moves a re-enabled one to the end.
  RemoveActive(this);
  Active().push_back(this);
}

void Animator::OnDisable() { RemoveActive(this); }

AnimatorPlayback& Animator::Sync() {
  if (playback_.controllerPtr() != controller) playback_.SetController(controller);
  if (!bound_) {
    binding_.SetRoot(&sceneObject());
    bound_ = true;
  }
  return playback_;
}

void Animator::SetController(AssetPtr<AnimatorController> c) {
  controller = std::move(c);
  // The result is ignored: a controller with bad references is logged and still played.
  if (controller) controller->Validate();
  Sync();
}

bool Animator::CheckLayer(int layer) const {
  if (layer == 0 || layer == -1) return true;
  Log::Warning("Animator on {}: layer {} does not exist (animators have one layer)", name(), layer);
  return false;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!CheckLayer(layer)) return false;
  return Sync().Play(state, normalizedTime);
}

bool Animator::CrossFade(std::string_view state, float normalizedDuration, int layer, float normalizedOffset) {
  if (!CheckLayer(layer)) return false;
  return Sync().CrossFade(state, normalizedDuration, normalizedOffset);
}

bool Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float normalizedOffset) {
  if (!CheckLayer(layer)) return false;
  return Sync().CrossFadeInFixedTime(state, seconds, normalizedOffset);
}

bool Animator::HasState(std::string_view state) {
  const AnimatorController* c = Sync().controller();
  return c && c->FindState(state) >= 0;
}

AnimatorStateInfo Animator::Info(const AnimatorPlayback::Slot& slot) {
  AnimatorStateInfo info;
  if (slot.state < 0) return info;
  // The name is a view into the controller's own string, so copy it to keep it beyond the
  // controller's life.
  info.name = playback_.StateName(slot.state);
  info.normalizedTime = slot.normalizedTime;
  info.length = playback_.StateLength(slot.state);
  info.loop = playback_.StateLoops(slot.state);
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo() { return Info(Sync().current()); }
AnimatorStateInfo Animator::GetNextStateInfo() { return Info(Sync().next()); }

float Animator::GetClipLength(std::string_view clipName) {
  const AnimatorController* c = Sync().controller();
  const AnimationClip* clip = c ? c->FindClip(clipName) : nullptr;
  if (!clip) {
    Log::Warning("Animator on {}: no clip named '{}'", name(), clipName);
    return 0;
  }
  return clip->Length();
}

void Animator::AddStateHook(std::string_view state, std::shared_ptr<StateHook> hook) {
  // Hooks are keyed by name, not index, so they outlast a change of controller and can be added
  // for a state that does not exist yet. Null hooks are dropped here because RunHooks does not
  // test for them.
  if (hook) codeHooks_[std::string(state)].push_back(std::move(hook));
}

void Animator::RunHooks(int state, int which) {
  const std::string& stateName = playback_.StateName(state);
  // Hooks from the controller's data run before those added in code. The list shares ownership of
  // the hooks, so one that calls AddStateHook does not disturb the loop below.
  std::vector<std::shared_ptr<StateHook>> hooks;
  if (const AnimatorController* c = playback_.controller(); c && state >= 0 && state < int(c->states.size()))
    for (const StateHookSlot& slot : c->states[size_t(state)].hooks)
      if (slot.hook) hooks.push_back(slot.hook);
  if (auto it = codeHooks_.find(stateName); it != codeHooks_.end())
    hooks.insert(hooks.end(), it->second.begin(), it->second.end());
  Handle<Animator> self(this);
  for (auto& hook : hooks) {
    if (!self) return;  // a hook destroyed the animator
    switch (which) {
      case kEnter: hook->OnStateEnter(*this, stateName); break;
      case kUpdate: hook->OnStateUpdate(*this, stateName); break;
      default: hook->OnStateExit(*this, stateName); break;
    }
  }
}

void Animator::OnStateEnter(int state) {
  // Copied, since a hook may replace the controller that owns the string.
  std::string stateName = playback_.StateName(state);
  RunHooks(state, kEnter);
  onStateEnter.Invoke(*this, stateName);
}

void Animator::OnStateUpdate(int state) { RunHooks(state, kUpdate); }

void Animator::OnStateExit(int state) {
  std::string stateName = playback_.StateName(state);
  RunHooks(state, kExit);
  onStateExit.Invoke(*this, stateName);
}

void Animator::OnAnimationEvent(const AnimationClip& clip, const AnimationEvent& event) {
  // Calls the method on every behaviour of this object that declares it.
  std::vector<Handle<Behaviour>> receivers;
  // Receivers are gathered before the first is called, because a called method may add or remove
  // components and so change the list being walked.
  for (const auto& c : sceneObject().components()) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (!b || b->IsDestroyed()) continue;
    MethodTable table;
    b->DeclareMethods(table);
    if (table.Find(event.function)) receivers.emplace_back(b);
  }
  if (receivers.empty()) {
    Log::Warning("Animator on {}: event '{}' of clip '{}' has no receiver", name(), event.function, clip.name);
    return;
  }
  for (Handle<Behaviour>& r : receivers)
    if (Behaviour* b = r.get()) b->CallMethod(event.function);
}

void Animator::ApplyRootMotion() {
  // Only the heavier side of a cross-fade moves the object; from weight 0.5 on that is the target
  // state.
  const AnimatorPlayback::Slot& slot =
      playback_.IsInTransition() && playback_.TransitionWeight() >= 0.5f ? playback_.next() : playback_.current();
  if (slot.state < 0 || slot.normalizedTime == slot.previousNormalizedTime) return;
  bool loop = playback_.StateLoops(slot.state);
  std::vector<MotionSample> before, after;
  // Both calls use the same blend parameter value, so they yield the same clips in the same order
  // and can be paired by index.
  playback_.CollectSlotMotions(slot.state, slot.previousNormalizedTime, 1, before);
  playback_.CollectSlotMotions(slot.state, slot.normalizedTime, 1, after);
  bool wrapped = loop && std::floor(slot.normalizedTime) > std::floor(slot.previousNormalizedTime);
  Vec3 move(0);
  Quat turn(1, 0, 0, 0);
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const AnimationClip& clip = *before[i].clip;
    Vec3 p0, p1;
    Quat r0, r1;
    if (!binding_.SampleRoot(clip, before[i].time, p0, r0)) continue;
    binding_.SampleRoot(clip, after[i].time, p1, r1);
    Vec3 delta;
    Quat spin;
    if (wrapped) {  // to the end of the loop, then from its start
      Vec3 pEnd, pStart;
      Quat rEnd, rStart;
      binding_.SampleRoot(clip, clip.Length(), pEnd, rEnd);
      binding_.SampleRoot(clip, 0, pStart, rStart);
      // Two legs: from p0 to the loop's end, then from its start to p1, the second turned to
      // follow on from the end pose. With no rotation and a clip moving x from 0 to 2, p0 = 1.8
      // and p1 = 0.2 give 0.2 + 0.2 = 0.4, not -1.6.
      delta = glm::inverse(r0) * (pEnd - p0) + glm::inverse(r0) * rEnd * glm::inverse(rStart) * (p1 - pStart);
      spin = glm::inverse(r0) * rEnd * glm::inverse(rStart) * r1;
    } else {
      // Expressed relative to the clip's rotation at the start of the step, so the motion follows
      // whichever way the object faces.
      delta = glm::inverse(r0) * (p1 - p0);
      spin = glm::inverse(r0) * r1;
    }
    float w = after[i].weight;
    move += w * delta;
    turn = math::Slerp(Quat(1, 0, 0, 0), spin, w) * turn;
  }
  Transform& t = transform();
  // Position goes first: the move is relative to the rotation held before this step.
  t.SetLocalPosition(t.localPosition() + t.localRotation() * move);
  t.SetLocalRotation(glm::normalize(t.localRotation() * turn));
}

void Animator::Advance(float scaledSeconds, float unscaledSeconds) {
  AnimatorPlayback& p = Sync();
  if (!p.playing()) return;
  Handle<Animator> self(this);
  float dt = (updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledSeconds : scaledSeconds) * speed;
  p.Update(dt);
  if (!self || !isActiveAndEnabled() || !p.playing()) return;  // an event or hook switched it off
  motions_.clear();
  p.CollectMotions(motions_);
  binding_.Apply(motions_, applyRootMotion);
  if (applyRootMotion) ApplyRootMotion();
}

void AnimationSystem::Animate(float deltaSeconds) {
  Engine* engine = Engine::CurrentOrNull();
  float unscaled = engine ? engine->clock().unscaledDeltaTime : deltaSeconds;
  std::vector<Handle<Animator>> animators;
  // With an engine, only animators in its scene advance; without one, all active animators do.
  for (Animator* a : Animator::ActiveAnimators())
    if (!engine || &a->sceneObject().scene() == &engine->scene()) animators.emplace_back(a);
  for (Handle<Animator>& h : animators) {
    Animator* a = h.get();
    // Checked again here, as an animator advanced earlier in the loop may have disabled or
    // destroyed this one.
    if (a && !a->IsDestroyed() && a->isActiveAndEnabled()) a->Advance(deltaSeconds, unscaled);
  }
}

}  // namespace engine
