// Animator: plays an AnimatorController's states on its scene object and the object's
// descendants. The AnimationSystem advances every active, enabled animator once a frame in the
// animation phase, in scaled time or (for screens) real time; a disabled animator is frozen.
#pragma once

#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_playback.h"
#include "engine/anim/clip_binding.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorUpdateMode {
  Normal,        // scaled frame time: stops at time scale 0
  UnscaledTime,  // real frame time: screens animate while the game is paused
};

// What a state is doing now.
struct AnimatorStateInfo {
  std::string_view name;       // empty when there is no such state
  float normalizedTime = 0;    // 1 per length played; keeps growing past 1 for one-shot states
  float length = 0;            // seconds
  bool loop = false;
};

class Animator : public Behaviour, private PlaybackListener {
  TRICKSHOT_TYPE(Animator)

 public:
  Animator();
  ~Animator() override;

  // --- data ---
  AssetPtr<AnimatorController> controller;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  // Off: the object's own position and rotation curves are written as they are. On: their
  // change since the last frame moves the object instead, on top of what code does to it.
  bool applyRootMotion = false;
  float speed = 1;  // multiplies every state's speed

  void Reflect(FieldVisitor& v) override;

  // Sets the controller and enters its default state with default parameters.
  void SetController(AssetPtr<AnimatorController> c);

  // --- parameters (unknown names or a wrong type: false and one warning per name) ---
  bool SetFloat(std::string_view name, float value) { return Sync().SetFloat(name, value); }
  bool SetInt(std::string_view name, int value) { return Sync().SetInt(name, value); }
  bool SetBool(std::string_view name, bool value) { return Sync().SetBool(name, value); }
  bool SetTrigger(std::string_view name) { return Sync().SetTrigger(name); }
  bool ResetTrigger(std::string_view name) { return Sync().ResetTrigger(name); }
  float GetFloat(std::string_view name) { return Sync().GetFloat(name); }
  int GetInt(std::string_view name) { return Sync().GetInt(name); }
  bool GetBool(std::string_view name) { return Sync().GetBool(name); }
  bool HasParameter(std::string_view name) { return Sync().HasParameter(name); }

  // --- playback (one layer: `layer` must be 0 or -1) ---
  // Plays `state` from `normalizedTime` (0: its start), at once.
  bool Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  // Cross-fades into `state` over `normalizedDuration` x the current state's length.
  bool CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedOffset = 0);
  // Cross-fades into `state` over `seconds`.
  bool CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float normalizedOffset = 0);
  // Stops playback; the pose stays as it is until the next Play or cross-fade.
  void Stop() { Sync().Stop(); }
  bool isPlaying() { return Sync().playing(); }
  bool HasState(std::string_view state);
  bool IsInTransition() { return Sync().IsInTransition(); }
  AnimatorStateInfo GetCurrentStateInfo();
  AnimatorStateInfo GetNextStateInfo();
  // Length in seconds of the first clip of that name in the controller; 0 (and a warning) if none.
  float GetClipLength(std::string_view clipName);

  // --- hooks ---
  // Raised with the state's name when a state starts (also as the target of a cross-fade) and
  // when it is left.
  Event<Animator&, std::string_view> onStateEnter;
  Event<Animator&, std::string_view> onStateExit;
  // Adds a hook object for one state, besides those in the controller's data.
  void AddStateHook(std::string_view state, std::shared_ptr<StateHook> hook);

  // --- driven by the AnimationSystem ---
  // Advances by the frame time of its update mode and writes the pose.
  void Advance(float scaledSeconds, float unscaledSeconds);
  // Binds clips again (after the animated tree changed).
  void Rebind() { binding_.Rebind(); }
  const AnimatorPlayback& playback() { return Sync(); }

  // Every animator that is enabled and whose object is active, in the order they became so.
  static std::vector<Animator*> ActiveAnimators();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  AnimatorPlayback& Sync();
  bool CheckLayer(int layer) const;
  void ApplyRootMotion();
  AnimatorStateInfo Info(const AnimatorPlayback::Slot& slot);
  void RunHooks(int state, int which);
  void OnStateEnter(int state) override;
  void OnStateUpdate(int state) override;
  void OnStateExit(int state) override;
  void OnAnimationEvent(const AnimationClip& clip, const AnimationEvent& event) override;

  AnimatorPlayback playback_;
  ClipBinding binding_;
  bool bound_ = false;
  std::map<std::string, std::vector<std::shared_ptr<StateHook>>, std::less<>> codeHooks_;
  std::vector<MotionSample> motions_;
};

// Drives every active animator in the animation phase.
class AnimationSystem : public EngineSystem {
 public:
  FramePhase phase() const override { return FramePhase::Animation; }
  void Animate(float deltaSeconds) override;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::AnimatorUpdateMode, "Normal", "UnscaledTime")
