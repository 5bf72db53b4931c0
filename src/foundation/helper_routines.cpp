/*
 * Coroutines that suspend on engine waits and then run the caller's callbacks, skipping an empty
 * one.
 */
#include "src/foundation/helper_routines.h"

#include "engine/core/time.h"

namespace trickshot {

engine::Routine HelperRoutines::WaitFor(float secs, std::function<void()> cb) {
  co_await engine::WaitRealSeconds{secs};
  if (cb) cb();
}

engine::Routine HelperRoutines::AnimateValueChange(std::function<void(float)> onUpdate, float duration,
                                                   std::function<void()> onComplete, bool fixedUpdate) {
  auto now = [fixedUpdate] { return fixedUpdate ? engine::Time::fixedTime() : engine::Time::time(); };
  const double start = now();
  for (;;) {
    if (fixedUpdate) co_await engine::NextPhysicsStep{};
    else co_await engine::EndOfFrame{};
    // Overshoot is kept: with a duration of 2, waking 2.1 seconds after start gives x = 1.05 on
    // the last update. The test avoids dividing by zero.
    float x = duration > 0 ? float((now() - start) / duration) : 1.0f;
    if (onUpdate) onUpdate(x);
    if (x >= 1) {
      if (onComplete) onComplete();
      co_return;
    }
  }
}

}  // namespace trickshot
