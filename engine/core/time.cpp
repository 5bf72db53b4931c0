/*
 * Reads and writes the current engine's Clock, looked up afresh on each call. While inFixedStep is
 * set, both delta times and time() give physics values, so the same game code works in either
 * loop; unscaledTime() does not switch.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>

namespace engine {

namespace {
Clock& Current() {
  static Clock fallback;  // before any engine exists (tools, some unit tests)
  Engine* e = Engine::CurrentOrNull();
  return e ? e->clock() : fallback;
}
}  // namespace

Clock& Time::clock() { return Current(); }
float Time::deltaTime() {
  const Clock& c = Current();
  return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() {
  const Clock& c = Current();
  return c.inFixedStep ? c.fixedDeltaTime : c.unscaledDeltaTime;
}
float Time::fixedDeltaTime() { return Current().fixedDeltaTime; }
double Time::time() {
  const Clock& c = Current();
  return c.inFixedStep ? c.fixedTime : c.time;
}
double Time::unscaledTime() { return Current().unscaledTime; }
double Time::fixedTime() { return Current().fixedTime; }
double Time::realtimeSinceStartup() { return Current().realtimeSinceStartup; }
float Time::timeScale() { return Current().timeScale; }
void Time::SetTimeScale(float scale) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(scale >= 0)) {
    Log::Warning("Time scale {} refused: it must be 0 or more", scale);
    return;
  }
  Current().timeScale = scale;
}
int64_t Time::frameCount() { return Current().frameCount; }
int64_t Time::physicsStepCount() { return Current().physicsStepCount; }
bool Time::inFixedTimeStep() { return Current().inFixedStep; }
float Time::interpolationFactor() {
  const Clock& c = Current();
  // A step length of zero would divide by zero, so the latest pose counts in full.
  if (c.fixedDeltaTime <= 0) return 1;
  // With 0.005 s accumulated and a 0.02 s step this gives 0.25.
  return std::clamp(float(c.accumulator / c.fixedDeltaTime), 0.0f, 1.0f);
}

}  // namespace engine
