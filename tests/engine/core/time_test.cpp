/*
 * Checks how one frame length turns into the clocks and physics steps that components see. Each
 * test builds its own Engine, feeds it frames and reads the results through the static Time
 * functions. Scaled time fills an accumulator from which steps of 0.02 s are taken.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct StepCounter : Behaviour {
  TRICKSHOT_TYPE(StepCounter)
 public:
  int steps = 0;
  double lastStepTime = 0;
  float stepDelta = 0;
  void FixedUpdate() override {
    ++steps;
    // Reads the clock from inside the step, where it must give the step's own time and length and
    // not those of the frame.
    lastStepTime = Time::time();
    stepDelta = Time::deltaTime();
  }
};

TEST(TimeTest, FrameStepIsClampedToAThirdOfASecond) {
  Engine engine;
  engine.RunFrame(2.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3.0f);
  // Real time is not clamped and keeps the full 2 s.
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 2.0);
  EXPECT_EQ(Time::physicsStepCount(), 16);  // 0.333 s / 0.02 s
}

TEST(TimeTest, PhysicsStepsFollowScaledTimeAndSeeThePhysicsClock) {
  Engine engine;
  auto* c = CreateObject("c")->AddComponent<StepCounter>();
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60);
  // Sixty frames make 1 s, or 50 steps of 0.02 s.
  EXPECT_EQ(c->steps, 50);
  EXPECT_NEAR(c->lastStepTime, 1.0, 1e-6);
  EXPECT_FLOAT_EQ(c->stepDelta, 0.02f);

  Time::SetTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60);
  // At half speed the next second adds 0.5 s, or 25 steps. Scaled time reaches 1.5 s while
  // unscaled time reaches 2 s.
  EXPECT_EQ(c->steps, 75);
  EXPECT_NEAR(Time::time(), 1.5, 1e-6);
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-6);
}

TEST(TimeTest, NegativeTimeScaleIsRefused) {
  Engine engine;
  // A value other than the default, so a refusal that reset the scale to 1 would be noticed.
  Time::SetTimeScale(0.25f);
  LogCapture log;
  Time::SetTimeScale(-1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Time scale -1 refused: it must be 0 or more"), 1);
}

TEST(TimeTest, InterpolationFactorIsTheLeftoverOfTheAccumulator) {
  Engine engine;
  engine.RunFrame(0.03f);  // one step, 0.01 left over
  // The leftover divided by the step: 0.01 / 0.02 = 0.5.
  EXPECT_NEAR(Time::interpolationFactor(), 0.5f, 1e-4f);
}

}  // namespace
