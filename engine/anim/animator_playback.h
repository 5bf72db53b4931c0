// The running state of one animator, without any scene: parameter values, the current state, a
// cross-fade into the next state, transitions, and the events and state changes that result.
// The Animator component drives one and applies what it samples to the scene.
#pragma once

#include "engine/anim/animator_controller.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One clip to sample, at `time` seconds into it, with a blend weight (weights of a frame add up to 1).
struct MotionSample {
  const AnimationClip* clip = nullptr;
  float time = 0;
  float weight = 0;
};

// What a playback reports. Calls may re-enter the playback (a handler may Play another state).
class PlaybackListener {
 public:
  virtual ~PlaybackListener() = default;
  virtual void OnStateEnter(int /*state*/) {}
  virtual void OnStateUpdate(int /*state*/) {}
  virtual void OnStateExit(int /*state*/) {}
  virtual void OnAnimationEvent(const AnimationClip&, const AnimationEvent&) {}
};

class AnimatorPlayback {
 public:
  // One playing state: its normalised time (1 = one length played) now and before the last update.
  struct Slot {
    int state = -1;
    float normalizedTime = 0;
    float previousNormalizedTime = 0;
    bool fresh = true;  // not advanced since it was entered: events at its start time still fire
  };

  // Sets the controller, resets every parameter to its default and enters the default state.
  void SetController(AssetPtr<AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }
  const AssetPtr<AnimatorController>& controllerPtr() const { return controller_; }
  void SetListener(PlaybackListener* listener) { listener_ = listener; }

  // --- parameters: false (and one warning per name) for unknown names or the wrong type ---
  bool SetFloat(std::string_view name, float value);
  bool SetInt(std::string_view name, int value);
  bool SetBool(std::string_view name, bool value);
  bool SetTrigger(std::string_view name);
  bool ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInt(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // bools and triggers
  bool HasParameter(std::string_view name) const;

  // --- playback; false (and a warning) when the state does not exist ---
  // Enters `state` at once at `normalizedTime` (0: its start), dropping any cross-fade.
  bool Play(std::string_view state, float normalizedTime = 0);
  // Cross-fades into `state` over `normalizedDuration` x the current state's length.
  bool CrossFade(std::string_view state, float normalizedDuration, float normalizedOffset = 0);
  // Cross-fades into `state` over `seconds`.
  bool CrossFadeInFixedTime(std::string_view state, float seconds, float normalizedOffset = 0);
  // Stops playback: nothing advances or is sampled until the next Play or cross-fade.
  void Stop();
  bool playing() const { return !stopped_ && current_.state >= 0; }

  // Advances by `deltaSeconds` (already scaled by the animator's speed), fires events, finishes
  // cross-fades and takes at most one transition.
  void Update(float deltaSeconds);

  // --- queries ---
  const Slot& current() const { return current_; }
  const Slot& next() const { return next_; }
  bool IsInTransition() const { return next_.state >= 0; }
  // Weight of the next state in the running cross-fade (0 without one).
  float TransitionWeight() const;
  // Seconds one normalised unit of the state lasts (1 for a state without clips).
  float StateLength(int state) const;
  bool StateLoops(int state) const;
  const std::string& StateName(int state) const;
  // The clips to sample now with their times and weights.
  void CollectMotions(std::vector<MotionSample>& out) const;
  // The clips of one slot at a normalised time, each with its share of `weight`.
  void CollectSlotMotions(int state, float normalizedTime, float weight, std::vector<MotionSample>& out) const;
  // Seconds into `clip` at the state's normalised time (wrapped for loops, held at the end otherwise).
  static float ClipTime(const AnimationClip& clip, float normalizedTime, bool loop);

 private:
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  const AnimatorParameter* Parameter(std::string_view name, AnimatorParameterType type, Value** value,
                                     const char* action);
  const Value* ParameterValue(std::string_view name) const;
  bool Enter(int state, float normalizedTime);
  bool StartFade(int state, float seconds, float normalizedOffset);
  void Advance(Slot& slot, float deltaSeconds);
  void QueueEvents(const Slot& slot);
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitTimeReached(const AnimatorTransition& t) const;
  void TakeTransition(const AnimatorTransition& t);
  int FadeTarget() const { return next_.state >= 0 ? next_.state : current_.state; }
  void WarnOnce(std::string_view name, const char* what);

  // Notifications gathered during Update and delivered once the state is consistent.
  struct Notice {
    enum Kind { Enter, Update, Exit, Event } kind;
    int state = -1;
    const AnimationClip* clip = nullptr;
    const AnimationEvent* event = nullptr;
  };
  void Notify(const Notice& notice);

  AssetPtr<AnimatorController> controller_;
  PlaybackListener* listener_ = nullptr;
  std::vector<Value> values_;
  Slot current_;
  Slot next_;
  float fadeSeconds_ = 0;
  float fadeElapsed_ = 0;
  bool stopped_ = false;
  bool updating_ = false;
  uint64_t generation_ = 0;  // grows on every Play, cross-fade and transition
  std::vector<Notice> queue_;
  std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
