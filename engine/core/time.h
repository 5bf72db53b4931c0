// The frame clock. The engine advances it; game code reads it through Time's static functions.
// Inside a physics step, deltaTime() is the step length and time() the physics clock.
#pragma once

#include <cstdint>

namespace engine {

struct Clock {
  double time = 0;                 // scaled time since start
  double unscaledTime = 0;         // real time since start (sum of the frames' real steps)
  double fixedTime = 0;            // physics clock: one step per physics step
  double realtimeSinceStartup = 0;
  float deltaTime = 0;             // scaled frame time (clamped real time x scale)
  float unscaledDeltaTime = 0;     // real frame time, clamped to maximumDeltaTime
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;    // 50 physics steps a second
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  int64_t physicsStepCount = 0;
  double accumulator = 0;          // scaled time not yet consumed by physics steps
  bool inFixedStep = false;
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static double time();
  static double unscaledTime();
  static double fixedTime();
  static double realtimeSinceStartup();
  static float timeScale();
  // Negative values are refused with a warning.
  static void SetTimeScale(float scale);
  static int64_t frameCount();
  static int64_t physicsStepCount();
  static bool inFixedTimeStep();
  // Fraction of a physics step elapsed since the last step (for interpolation), 0..1.
  static float interpolationFactor();
  static Clock& clock();  // the current engine's clock
};

}  // namespace engine
