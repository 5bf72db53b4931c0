/*
 * Holds the state machine's data and the lookups on it, plus the registry that turns hook type
 * names from data files into objects. Loading runs through Reflect from the controller down to its
 * states and their hook slots, so a hook type has to be registered before a controller that names
 * it is loaded. States, parameters and transitions refer to each other by name; FindState and
 * FindParameter resolve names to indices, and Validate logs those that do not resolve.
 */
#include "engine/anim/animator_controller.h"

#include "engine/core/log.h"

#include <map>
#include <mutex>

namespace engine {

void AnimatorParameter::Reflect(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("type", type);
  v.Field("defaultFloat", defaultFloat);
  v.Field("defaultInt", defaultInt);
  v.Field("defaultBool", defaultBool);
}

void AnimatorCondition::Reflect(FieldVisitor& v) {
  v.Field("parameter", parameter);
  v.Field("mode", mode);
  v.Field("threshold", threshold);
}

void AnimatorTransition::Reflect(FieldVisitor& v) {
  v.Field("from", from);
  v.Field("to", to);
  v.Field("conditions", conditions);
  v.Field("hasExitTime", hasExitTime);
  v.Field("exitTime", exitTime);
  v.Field("duration", duration);
  v.Field("fixedDuration", fixedDuration);
  v.Field("offset", offset);
  v.Field("canTransitionToSelf", canTransitionToSelf);
}

namespace {
struct HookRegistry {
  std::mutex mutex;
  std::map<std::string, StateHookFactory, std::less<>> factories;
};
HookRegistry& Hooks() {
  // Built on first use, so hook types can be registered from static initialisers in other source
  // files, whatever their order.
  static HookRegistry registry;
  return registry;
}
}  // namespace

void RegisterStateHookType(std::string_view typeName, StateHookFactory factory) {
  HookRegistry& r = Hooks();
  std::lock_guard lock(r.mutex);
  r.factories[std::string(typeName)] = std::move(factory);
}

std::shared_ptr<StateHook> CreateStateHook(std::string_view typeName) {
  HookRegistry& r = Hooks();
  StateHookFactory factory;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(typeName);
    if (it == r.factories.end()) return nullptr;
    // The factory is copied under the lock and called after its release, so it may itself register
    // or create hooks; one thread cannot lock a std::mutex twice.
    factory = it->second;
  }
  return factory();
}

void StateHookSlot::Reflect(FieldVisitor& v) {
  // On save the live hook decides the type name. A slot whose type was unknown on load has no
  // hook, so it writes back the name it read.
  if (!v.IsLoading() && hook) type = hook->TypeName();
  v.Field("type", type);
  // The type has to be read before this point, since it picks the object whose own fields follow.
  // Loading again with an unchanged type keeps the existing hook object.
  if (v.IsLoading() && (!hook || type != hook->TypeName())) {
    hook = CreateStateHook(type);
    if (!hook) Log::Warning("Animator controller: unknown state hook type '{}'", type);
  }
  if (hook) hook->Reflect(v);
}

void BlendMotion::Reflect(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("threshold", threshold);
}

void AnimatorState::Reflect(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("clip", clip);
  v.Field("speed", speed);
  v.Field("loop", loop);
  v.Field("blendParameter", blendParameter);
  v.Field("motions", motions);
  v.Field("hooks", hooks);
}

// The first match wins, so a later state with a duplicate name cannot be reached by name.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int(i);
  return -1;
}

const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
  for (const AnimatorState& s : states) {
    if (s.clip && s.clip->name == clipName) return s.clip.get();
    for (const BlendMotion& m : s.motions)
      if (m.clip && m.clip->name == clipName) return m.clip.get();
  }
  return nullptr;
}

int AnimatorController::DefaultStateIndex() const {
  if (states.empty()) return -1;
  if (defaultState.empty()) return 0;
  int index = FindState(defaultState);
  // An unknown default falls back to the first state, so -1 means there are no states.
  return index >= 0 ? index : 0;
}

AnimatorState& AnimatorController::AddState(std::string name, AssetPtr<AnimationClip> clip, bool loop) {
  // The returned reference holds only until the next AddState, which may reallocate the vector.
  // AddParameter and AddTransition share this rule.
  AnimatorState& s = states.emplace_back();
  s.name = std::move(name);
  s.clip = std::move(clip);
  s.loop = loop;
  return s;
}

AnimatorParameter& AnimatorController::AddParameter(std::string name, AnimatorParameterType type) {
  AnimatorParameter& p = parameters.emplace_back();
  p.name = std::move(name);
  p.type = type;
  return p;
}

AnimatorTransition& AnimatorController::AddTransition(std::string from, std::string to) {
  // A new transition has neither conditions nor an exit time, so it cannot fire until one is
  // added.
  AnimatorTransition& t = transitions.emplace_back();
  t.from = std::move(from);
  t.to = std::move(to);
  return t;
}

bool AnimatorController::Validate() const {
  bool ok = true;
  const std::string& where = path().empty() ? std::string("(made in code)") : path();
  if (!defaultState.empty() && FindState(defaultState) < 0) {
    Log::Warning("Animator controller {}: default state '{}' does not exist", where, defaultState);
    ok = false;
  }
  for (const AnimatorTransition& t : transitions) {
    if (t.from != kAnyState && FindState(t.from) < 0) {
      Log::Warning("Animator controller {}: transition from unknown state '{}'", where, t.from);
      ok = false;
    }
    if (FindState(t.to) < 0) {
      Log::Warning("Animator controller {}: transition to unknown state '{}'", where, t.to);
      ok = false;
    }
    // Matches ExitTimeReached in the playback, which returns false for such a transition.
    if (!t.hasExitTime && t.conditions.empty()) {
      Log::Warning("Animator controller {}: transition {} -> {} has neither conditions nor an exit time and never fires",
                   where, t.from, t.to);
      ok = false;
    }
    for (const AnimatorCondition& c : t.conditions) {
      if (FindParameter(c.parameter) < 0) {
        Log::Warning("Animator controller {}: transition {} -> {} uses unknown parameter '{}'", where, t.from, t.to,
                     c.parameter);
        ok = false;
      }
    }
  }
  for (const AnimatorState& s : states) {
    // Playback reads an unknown blend parameter as 0, so the state would stay at one fixed blend.
    if (!s.motions.empty() && FindParameter(s.blendParameter) < 0) {
      Log::Warning("Animator controller {}: blend state '{}' uses unknown parameter '{}'", where, s.name,
                   s.blendParameter);
      ok = false;
    }
  }
  return ok;
}

void AnimatorController::Reflect(FieldVisitor& v) {
  v.Field("parameters", parameters);
  v.Field("states", states);
  v.Field("transitions", transitions);
  v.Field("defaultState", defaultState);
}

}  // namespace engine
