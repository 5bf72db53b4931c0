/*
 * A countdown in which Update subtracts scaled frame time, fires the done callbacks at zero, then
 * either rewinds or stops. Progress is derived from the remaining and total time, so both are
 * changed together.
 */
#include "src/foundation/our_timer.h"

#include "engine/core/time.h"

namespace trickshot {

OurTimer::OurTimer(float aTime, TimerSetting aTimerSetting, Callback aDoneAction, Callback aOnUpdate) {
  Init(aTime, aTimerSetting, std::move(aDoneAction), std::move(aOnUpdate));
}

// Replaces earlier callbacks and resets the multiplier to 1, so set a speed afterwards; updateType
// is kept.
void OurTimer::Init(float aTime, TimerSetting aTimerSetting, Callback aDoneAction, Callback aOnUpdate) {
  startTime = time = aTime;
  timerSetting = aTimerSetting;
  onDone.clear();
  if (aDoneAction) onDone.push_back(std::move(aDoneAction));
  onUpdate = std::move(aOnUpdate);
  shouldUpdate = true;
  multiplier = 1;
}

void OurTimer::Update() {
  if (!shouldUpdate) return;
  float dt = 0;
  switch (updateType) {
    case UpdateType::Update: dt = engine::Time::deltaTime(); break;
    case UpdateType::Physics: dt = engine::Time::fixedDeltaTime(); break;
    case UpdateType::Unscaled: dt = engine::Time::unscaledDeltaTime(); break;
  }
  time -= dt * multiplier;
  if (time <= 0) {
    // Copy: a callback may add another done action or re-initialise the timer.
    std::vector<Callback> done = onDone;
    for (auto& cb : done)
      if (cb) cb();
    if (timerSetting == TimerSetting::Repeat) time = startTime;  // the overshoot is dropped
    else shouldUpdate = false;
  }
  // Runs after the expiry step, so on that frame a repeating timer normally shows progress 0
  // again.
  if (onUpdate) onUpdate();
}

void OurTimer::Restart() {
  time = startTime;
  shouldUpdate = true;
}

// With 0.5 of 2 seconds left this gives 0.75; a zero length counts as finished.
float OurTimer::GetNormalizedTime() const { return startTime == 0 ? 1.0f : 1.0f - time / startTime; }

// Does not restart a stopped timer.
void OurTimer::AddTime(float aTimeToAdd) {
  startTime += aTimeToAdd;
  time += aTimeToAdd;
}

void OurTimer::AddOnDoneAction(Callback aOnDoneAction) {
  if (aOnDoneAction) onDone.push_back(std::move(aOnDoneAction));
}

}  // namespace trickshot
