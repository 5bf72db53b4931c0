// Animator controllers: the data of a state machine (parameters, states, transitions). An asset
// with Reflect, so controllers load from data files; many animators can share one controller.
#pragma once

#include "engine/anim/animation_clip.h"
#include "engine/core/asset.h"
#include "engine/core/reflect.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;  // also a trigger's initial state
  void Reflect(FieldVisitor& v);
};

enum class ConditionMode {
  If,        // bool or trigger is set
  IfNot,     // bool is not set
  Greater,   // float or int above the threshold
  Less,      // float or int below the threshold
  Equals,    // int equal to the threshold
  NotEqual,  // int not equal to the threshold
};

struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
  void Reflect(FieldVisitor& v);
};

// The `from` name of a transition that may leave any state.
inline constexpr std::string_view kAnyState = "*";

// A transition fires when all its conditions hold and, with an exit time, once the source has
// played that far. Triggers named in its conditions are consumed when it fires.
struct AnimatorTransition {
  std::string from;  // a state name, or "*" for any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;          // normalised time of the source (for looping sources, within each loop)
  float duration = 0.1f;       // cross-fade length: seconds when fixedDuration, else a fraction of the source's length
  bool fixedDuration = true;
  float offset = 0;            // normalised start time of the destination
  bool canTransitionToSelf = false;  // any-state transitions only: may restart the current state
  void Reflect(FieldVisitor& v);
};

// Code run when an animator enters, updates or leaves a state. Hooks named in data are made from
// the registry below; one hook object serves every animator that uses the controller, so a hook
// keeps per-animator state in the animator (its parameters), not in itself.
class StateHook {
 public:
  virtual ~StateHook() = default;
  virtual const char* TypeName() const = 0;
  virtual void Reflect(FieldVisitor&) {}
  virtual void OnStateEnter(Animator&, std::string_view /*state*/) {}
  virtual void OnStateUpdate(Animator&, std::string_view /*state*/) {}
  virtual void OnStateExit(Animator&, std::string_view /*state*/) {}
};

using StateHookFactory = std::function<std::shared_ptr<StateHook>()>;
// Makes the hook type known to data files under `typeName`.
void RegisterStateHookType(std::string_view typeName, StateHookFactory factory);
template <class T>
void RegisterStateHookType() {
  RegisterStateHookType(T::kTypeName, [] { return std::make_shared<T>(); });
}
// A new hook of the named type, or null when the name is unknown.
std::shared_ptr<StateHook> CreateStateHook(std::string_view typeName);

// A hook in a state's data: its type name and its own fields in one record.
struct StateHookSlot {
  std::string type;
  std::shared_ptr<StateHook> hook;
  void Reflect(FieldVisitor& v);
};

// One clip of a 1-D blend state, used at its threshold of the blend parameter.
struct BlendMotion {
  AssetPtr<AnimationClip> clip;
  float threshold = 0;
  void Reflect(FieldVisitor& v);
};

// A state plays its clip at `speed`, once (holding the last frame) or looping. A state with
// `motions` is a 1-D blend of those clips on the float parameter `blendParameter` instead; its
// clips share one normalised time. A state without any clip lasts one second (for exit times).
struct AnimatorState {
  std::string name;
  AssetPtr<AnimationClip> clip;
  float speed = 1;
  bool loop = false;
  std::string blendParameter;
  std::vector<BlendMotion> motions;
  std::vector<StateHookSlot> hooks;
  void Reflect(FieldVisitor& v);
};

class AnimatorController : public Asset {
  TRICKSHOT_TYPE(AnimatorController)

 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty: the first state

  // Index of the state with that name, or -1.
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;
  // The first clip of that name among the states (and their blend motions), or null.
  const AnimationClip* FindClip(std::string_view clipName) const;
  int DefaultStateIndex() const;

  // Convenience for building controllers in code.
  AnimatorState& AddState(std::string name, AssetPtr<AnimationClip> clip = nullptr, bool loop = false);
  AnimatorParameter& AddParameter(std::string name, AnimatorParameterType type);
  AnimatorTransition& AddTransition(std::string from, std::string to);

  // Logs every reference to a missing state or parameter; true when there is none.
  bool Validate() const;

  void Reflect(FieldVisitor& v) override;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::AnimatorParameterType, "Float", "Int", "Bool", "Trigger")
TRICKSHOT_ENUM_NAMES(engine::ConditionMode, "If", "IfNot", "Greater", "Less", "Equals", "NotEqual")
