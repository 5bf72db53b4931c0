// Routines that several parts of the game share: waiting on real time and animating a 0..1
// progress over a duration. Start them on the behaviour that owns them (StartRoutine).
#pragma once

#include "engine/core/routine.h"

#include <functional>

namespace trickshot {

class HelperRoutines {
 public:
  // Waits `secs` seconds of real time, then calls `cb`.
  static engine::Routine WaitFor(float secs, std::function<void()> cb);
  // Calls onUpdate(x), x = elapsed / duration (not clamped), after every end of frame (or every
  // physics step when fixedUpdate) until x >= 1, then onComplete. Scaled clocks: halts while paused.
  // A duration of 0 or less completes on its first step with x = 1.
  static engine::Routine AnimateValueChange(std::function<void(float)> onUpdate, float duration,
                                            std::function<void()> onComplete, bool fixedUpdate);
};

}  // namespace trickshot
