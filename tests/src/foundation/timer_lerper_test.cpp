/*
 * Tests the timer, the value lerpers and the coroutine helpers on simulated time, so nothing here
 * really waits. Each step runs an engine frame of a chosen length, which sets the global clock,
 * and then updates the timer or lerper, which reads that clock. Coroutines are advanced by the
 * engine's frames alone and need a component to run on. Expected values follow from the number of
 * frames times their length, with tolerances for float rounding.
 */
#include "engine/core/engine.h"
#include "src/foundation/helper_routines.h"
#include "src/foundation/lerper.h"
#include "src/foundation/our_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace trickshot;
using engine::Engine;

namespace {

// Has no behaviour of its own; the routines need a component to be started on.
class Host : public engine::Behaviour {
  TRICKSHOT_TYPE(Host)
};

class TimerTest : public ::testing::Test {
 protected:
  Engine engine;
  std::vector<std::string> calls;
  // Advances one frame of `dt` and the timer by that frame.
  void Frame(OurTimer& t, float dt) {
    // The frame comes first, because it sets the delta time that Update then takes off the timer.
    engine.RunFrame(dt);
    t.Update();
  }
};

// With a multiplier of 2, each frame of 0.02 s takes off 0.04 s: 0.96 s after 24 frames and the
// full second after 25.
TEST_F(TimerTest, OnceTimerWithMultiplierTwoEndsAfterHalfASecond) {
  OurTimer t(1.0f, OurTimer::TimerSetting::Once, [&] { calls.push_back("done"); }, [&] { calls.push_back("update"); });
  t.SetMultiplier(2);
  for (int i = 0; i < 24; ++i) Frame(t, 0.02f);  // 0.48 s
  EXPECT_FALSE(t.IsDone());
  // Drops the update calls of the first 24 frames, so that the list shows only the last frame,
  // where done comes before update.
  calls.clear();
  Frame(t, 0.02f);  // 0.50 s
  EXPECT_TRUE(t.IsDone());
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(calls, (std::vector<std::string>{"done", "update"}));
  Frame(t, 0.02f);
  EXPECT_EQ(calls.size(), 2u);  // stopped: no more calls
}

// In 1 s, a timer of 0.1 s expires ten times. The two actions add 1 and 100, so 1010 shows that
// both ran at each expiry.
TEST_F(TimerTest, RepeatTimerFiresAtEveryExpiryAndKeepsRunning) {
  int done = 0;
  OurTimer t(0.1f, OurTimer::TimerSetting::Repeat, [&] { ++done; });
  t.AddOnDoneAction([&] { done += 100; });
  for (int i = 0; i < 50; ++i) Frame(t, 0.02f);  // 1 s
  EXPECT_EQ(done, 10 * 101);
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_FALSE(t.IsDone());
}

// From 1 s, the scaled clock takes off 0.1 x 0.5 = 0.05, the unscaled one the full 0.1, and the
// physics one a fixed step of 0.02, whatever the frame length.
TEST_F(TimerTest, UpdateTypesUseTheirClocks) {
  struct Case {
    OurTimer::UpdateType type;
    float expectedLeft;  // after one frame of 0.1 s real at time scale 0.5
  } cases[] = {{OurTimer::UpdateType::Update, 0.95f},
               {OurTimer::UpdateType::Unscaled, 0.9f},
               {OurTimer::UpdateType::Physics, 0.98f}};
  engine::Time::SetTimeScale(0.5f);
  for (const Case& c : cases) {
    OurTimer t(1.0f, OurTimer::TimerSetting::Once);
    t.SetUpdateType(c.type);
    Frame(t, 0.1f);
    EXPECT_NEAR(t.time, c.expectedLeft, 1e-5f) << int(c.type);
  }
}

// Normalised time is the share that has passed. With 0.5 s left of 1 s it is 0.5; after adding a
// second, 1.5 s are left of 2 s, which gives 1 - 1.5 / 2 = 0.25.
TEST_F(TimerTest, AddTimeLengthensTotalAndRemainingSoNormalisedTimeDrops) {
  OurTimer t(1.0f, OurTimer::TimerSetting::Once);
  for (int i = 0; i < 25; ++i) Frame(t, 0.02f);
  EXPECT_NEAR(t.GetNormalizedTime(), 0.5f, 1e-4f);
  t.AddTime(1);
  EXPECT_NEAR(t.startTime, 2.0f, 1e-6f);
  EXPECT_NEAR(t.time, 1.5f, 1e-4f);
  EXPECT_NEAR(t.GetNormalizedTime(), 0.25f, 1e-4f);
  t.Pause();
  Frame(t, 0.02f);
  EXPECT_NEAR(t.time, 1.5f, 1e-4f);
}

TEST_F(TimerTest, DefaultTimerDoesNothing) {
  OurTimer t;
  Frame(t, 0.1f);
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(t.time, 0);
}

// Speed 0.5 stretches the curve's one second to two, so after 50 frames (1 s) the value is half
// way from 10 to 20. An Update before Restart changes nothing.
TEST_F(TimerTest, LerperWithSpeedHalfTakesTwoSecondsAlongItsCurve) {
  bool done = false;
  FloatLerper lerp(10, 20, engine::AnimationCurve::Linear(0, 0, 1, 1), 0.5f, [&] { done = true; });
  EXPECT_FLOAT_EQ(lerp.GetValue(), 10);  // before Restart: the start value
  lerp.Update();
  EXPECT_FLOAT_EQ(lerp.GetValue(), 10);
  lerp.Restart();
  for (int i = 0; i < 50; ++i) {
    engine.RunFrame(0.02f);
    lerp.Update();
  }
  EXPECT_NEAR(lerp.GetValue(), 15, 1e-3f);
  for (int i = 0; i < 49; ++i) {
    engine.RunFrame(0.02f);
    lerp.Update();
  }
  EXPECT_FALSE(done);
  for (int i = 0; i < 2; ++i) {  // 2 s, give or take the rounding of float frame times
    engine.RunFrame(0.02f);
    lerp.Update();
  }
  EXPECT_TRUE(done);
  EXPECT_NEAR(lerp.GetValue(), 20, 1e-4f);
}

TEST_F(TimerTest, LerperClampsTheCurveFactor) {
  // A curve that overshoots to 1.5 still ends at the target.
  engine::AnimationCurve overshoot({engine::Keyframe(0, 0), engine::Keyframe(0.5f, 1.5f), engine::Keyframe(1, 1)});
  Vector3Lerper lerp({0, 0, 0}, {2, 0, 0}, overshoot, 1.0f);
  lerp.Restart();
  // Stops at 0.5 s, the peak of the curve. Without the clamp x would be 2 x 1.5 = 3; with it, x
  // stays at the target of 2.
  for (int i = 0; i < 25; ++i) {
    engine.RunFrame(0.02f);
    lerp.Update();
  }
  EXPECT_NEAR(lerp.GetValue().x, 2.0f, 1e-4f);
  ColorLerper colour(engine::Color::Black(), engine::Color::White(), engine::AnimationCurve::Linear(0, 0, 1, 1), 1);
  EXPECT_EQ(colour.GetValue(), engine::Color::Black());
}

TEST_F(TimerTest, AnimateValueChangeReportsProgressAndCompletes) {
  auto* host = engine::CreateObject("host")->AddComponent<Host>();
  std::vector<float> xs;
  bool complete = false;
  host->StartRoutine(HelperRoutines::AnimateValueChange([&](float x) { xs.push_back(x); }, 0.1f,
                                                        [&] { complete = true; }, false));
  for (int i = 0; i < 10; ++i) engine.RunFrame(0.02f);
  // 0.1 s in frames of 0.02 s: five calls, or six when float rounding leaves x a hair under 1.
  ASSERT_GE(xs.size(), 5u);
  ASSERT_LE(xs.size(), 6u);
  // The routine waits for a frame before its first call, so the first value is 0.02 / 0.1 = 0.2
  // and not 0.
  EXPECT_NEAR(xs.front(), 0.2f, 1e-4f);
  EXPECT_GE(xs.back(), 1.0f - 1e-4f);
  EXPECT_TRUE(complete);
}

// With no duration to divide by, progress goes straight to 1: one call with 1.0 and one
// completion, whether the routine waits for normal or fixed frames. The further frames show that
// neither happens again.
TEST_F(TimerTest, AnimateValueChangeWithZeroDurationCompletesOnItsFirstStep) {
  auto* host = engine::CreateObject("host")->AddComponent<Host>();
  for (bool fixed : {false, true}) {
    std::vector<float> xs;
    int complete = 0;
    host->StartRoutine(HelperRoutines::AnimateValueChange([&](float x) { xs.push_back(x); }, 0, [&] { ++complete; }, fixed));
    EXPECT_TRUE(xs.empty());  // the first call comes after the first wait
    for (int i = 0; i < 3; ++i) engine.RunFrame(0.02f);
    EXPECT_EQ(xs, std::vector<float>{1.0f}) << fixed;
    EXPECT_EQ(complete, 1);
  }
}

// At time scale 0 the animation gets no steps, while WaitFor counts real time: 30 frames of 0.02 s
// are 0.6 s, past its 0.5 s.
TEST_F(TimerTest, AnimateValueChangeHaltsWhilePausedAndWaitForUsesRealTime) {
  auto* host = engine::CreateObject("host")->AddComponent<Host>();
  int updates = 0;
  bool waited = false;
  host->StartRoutine(HelperRoutines::AnimateValueChange([&](float) { ++updates; }, 1, {}, true));
  host->StartRoutine(HelperRoutines::WaitFor(0.5f, [&] { waited = true; }));
  engine::Time::SetTimeScale(0);
  for (int i = 0; i < 30; ++i) engine.RunFrame(0.02f);
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(waited);
}

}  // namespace
