// OurTimer: a countdown that its owner drives with Update() once per frame (or per physics step).
#pragma once

#include <functional>
#include <vector>

namespace trickshot {

class OurTimer {
 public:
  enum class TimerSetting { Once = 0, Repeat = 1 };
  enum class UpdateType { Update = 0, Physics = 1, Unscaled = 2 };
  using Callback = std::function<void()>;

  // All fields zero: not running, no callbacks.
  OurTimer() = default;
  OurTimer(float aTime, TimerSetting aTimerSetting, Callback aDoneAction = {}, Callback aOnUpdate = {});
  void Init(float aTime, TimerSetting aTimerSetting, Callback aDoneAction = {}, Callback aOnUpdate = {});

  // Counts down by the frame time of updateType x multiplier; runs onDone on expiry, then onUpdate.
  void Update();
  void Restart();
  void Pause() { shouldUpdate = false; }
  void Resume() { shouldUpdate = true; }
  bool IsPlaying() const { return shouldUpdate; }
  bool IsDone() const { return timerSetting == TimerSetting::Once && time <= 0; }
  // 1 - time / startTime, not clamped.
  float GetNormalizedTime() const;
  void SetMultiplier(float aMultiplier) { multiplier = aMultiplier; }
  void SetUpdateType(UpdateType aUpdateType) { updateType = aUpdateType; }
  void SetTime(float aTime) { startTime = time = aTime; }
  // Lengthens both the total and the remaining time.
  void AddTime(float aTimeToAdd);
  // One more done callback; all of them run on expiry.
  void AddOnDoneAction(Callback aOnDoneAction);

  bool shouldUpdate = false;
  float startTime = 0;
  float time = 0;
  float multiplier = 0;
  std::vector<Callback> onDone;
  Callback onUpdate;
  TimerSetting timerSetting = TimerSetting::Once;
  UpdateType updateType = UpdateType::Update;
};

}  // namespace trickshot
