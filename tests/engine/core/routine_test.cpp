/*
 * Checks when coroutines and named delayed calls run, by stepping an engine with chosen frame
 * lengths. StartRoutine runs a routine up to its first co_await, and RunFrame then resumes it in
 * the phase its wait asks for. The fixture supplies a Runner that logs its own hooks, and routines
 * write to the same log or to flags and counters passed by pointer. Those targets belong to the
 * test, so they can be read after a routine has ended.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

class Runner : public Behaviour {
  TRICKSHOT_TYPE(Runner)
 public:
  std::vector<std::string> log;
  int calls = 0;
  void Update() override { log.push_back("Update"); }
  void LateUpdate() override { log.push_back("LateUpdate"); }
  void DeclareMethods(MethodTable& m) override {
    // Invoke finds a method by the text given here, so a name that is not added in DeclareMethods
    // cannot be scheduled.
    m.Add("Ping", [this] { ++calls; log.push_back("Ping"); });
  }
};

struct Counter : Behaviour {
  TRICKSHOT_TYPE(Counter)
 public:
  // Points outside the component, so the count can still be read after the component is destroyed.
  // It must be set before the method runs.
  int* count = nullptr;
  void DeclareMethods(MethodTable& m) override { m.Add("Count", [this] { ++*count; }); }
};

class RoutineTest : public ::testing::Test {
 protected:
  // Must stay above runner: members are initialised in order of declaration, and CreateObject
  // needs the engine.
  Engine engine;
  Runner* runner = CreateObject("runner")->AddComponent<Runner>();
  // Runs frames of `dt` until the predicate holds; returns how many frames that took.
  template <class F> int FramesUntil(F&& done, float dt, int limit = 10000) {
    // The predicate is tested only after a frame, so the smallest result is 1, and -1 means the
    // limit was reached.
    for (int i = 1; i <= limit; ++i) {
      engine.RunFrame(dt);
      if (done()) return i;
    }
    return -1;
  }
};

// The arguments are copied into the coroutine's own frame, so they last across the wait. The flag
// itself belongs to the caller and must outlive the routine.
Routine WaitThenFlag(float seconds, bool real, bool* flag) {
  if (real) co_await WaitRealSeconds{seconds};
  else co_await WaitSeconds{seconds};
  *flag = true;
}

TEST_F(RoutineTest, ScaledWaitFreezesAtTimeScaleZeroAndRealWaitDoesNot) {
  bool scaled = false, real = false;
  Time::SetTimeScale(0);
  runner->StartRoutine(WaitThenFlag(0.5f, false, &scaled));
  runner->StartRoutine(WaitThenFlag(0.5f, true, &real));
  // One second of real time, twice the 0.5 s wait, while scaled time stands still.
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60);
  EXPECT_TRUE(real);
  EXPECT_FALSE(scaled);
  EXPECT_EQ(Time::physicsStepCount(), 0);  // no physics at scale 0
  Time::SetTimeScale(1);
  // The paused second counted for nothing: the full 0.5 s remains, which is 30 frames of 1/60 s.
  EXPECT_EQ(FramesUntil([&] { return scaled; }, 1.0f / 60), 30);
}

TEST_F(RoutineTest, ScaledWaitAtSlowMotionTakesTwentyTimesLonger) {
  bool scaled = false, real = false;
  Time::SetTimeScale(0.05f);
  runner->StartRoutine(WaitThenFlag(0.1f, false, &scaled));
  runner->StartRoutine(WaitThenFlag(1.0f, true, &real));
  // Each frame adds 0.01 * 0.05 = 0.0005 s of scaled time, so 0.1 s takes 200 frames. The bounds
  // leave one frame either way for rounding.
  int frames = FramesUntil([&] { return scaled; }, 0.01f);
  EXPECT_GE(frames, 199);
  EXPECT_LE(frames, 201);
  EXPECT_TRUE(real);  // 2 s of real time passed
  // About one physics step per 20 frames of 1/50 s at 0.05: 2 s real -> 0.1 s scaled -> 5 steps.
  EXPECT_NEAR(double(Time::physicsStepCount()), 5.0, 1.0);
}

Routine Sequence(std::vector<std::string>* log) {
  log->push_back("start");
  co_await NextFrame{};
  log->push_back("frame");
  co_await NextPhysicsStep{};
  log->push_back("step");
  co_await EndOfFrame{};
  log->push_back("endOfFrame");
}

TEST_F(RoutineTest, WaitsResumeInTheirPhases) {
  runner->StartRoutine(Sequence(&runner->log));
  EXPECT_EQ(runner->log, (std::vector<std::string>{"start"}));  // runs to its first wait at once
  runner->log.clear();
  engine.RunFrame(0.02f);  // frame 1: Start, step, Update, routines (frame), LateUpdate
  engine.RunFrame(0.02f);  // frame 2: step -> "step", then Update ... end of frame
  // "frame" falls between Update and LateUpdate because that is where routines resume. The wait
  // for a physics step begins after frame 1 has done its step, so "step" can only come in frame 2,
  // ahead of its Update.
  EXPECT_EQ(runner->log, (std::vector<std::string>{"Update", "frame", "LateUpdate", "step", "Update",
                                                   "LateUpdate", "endOfFrame"}));
}

Routine Child(std::vector<std::string>* log) {
  log->push_back("child-begin");
  co_await NextFrame{};
  log->push_back("child-end");
}
Routine Parent(std::vector<std::string>* log) {
  log->push_back("parent-begin");
  co_await Child(log);
  log->push_back("parent-end");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
  std::vector<std::string> log;
  RoutineHandle h = runner->StartRoutine(Parent(&log));
  EXPECT_TRUE(h.IsRunning());
  // One frame is enough for both: the parent goes on as soon as the child ends, without waiting
  // for another frame.
  engine.RunFrame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
  EXPECT_FALSE(h.IsRunning());
}

// Counts before it waits, so the counter is already 1 when StartRoutine returns.
Routine Forever(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}

TEST_F(RoutineTest, RoutinesStopWhenTheirObjectIsDeactivatedOrByHandle) {
  int a = 0, b = 0;
  RoutineHandle ha = runner->StartRoutine(Forever(&a));
  RoutineHandle hb = runner->StartRoutine(Forever(&b));
  engine.RunFrame(0.01f);
  // One from the start and one from the frame.
  EXPECT_EQ(a, 2);
  runner->StopRoutine(hb);
  EXPECT_FALSE(hb.IsRunning());
  engine.RunFrame(0.01f);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 2);
  runner->sceneObject().SetActive(false);
  EXPECT_FALSE(ha.IsRunning());
  // Turning the object back on does not revive a routine that deactivation stopped, so a stays at
  // 3.
  runner->sceneObject().SetActive(true);
  engine.RunFrame(0.01f);
  EXPECT_EQ(a, 3);
  // A disabled behaviour keeps its routines.
  RoutineHandle hc = runner->StartRoutine(Forever(&b));
  runner->SetEnabled(false);
  engine.RunFrame(0.01f);
  EXPECT_TRUE(hc.IsRunning());
}

Routine StopsItself(Runner* owner, int* ticks) {
  ++*ticks;
  co_await NextFrame{};
  ++*ticks;
  // Stops the routine from inside its own body. The code goes on to the next co_await, so the
  // coroutine's memory must not be released while it is still running.
  owner->StopAllRoutines();
  co_await NextFrame{};
  ++*ticks;  // never reached
}

TEST_F(RoutineTest, ARoutineMayStopItselfWhileRunning) {
  int ticks = 0;
  runner->StartRoutine(StopsItself(runner, &ticks));
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.01f);
  // One tick at the start and one in the first frame; the other two frames add none.
  EXPECT_EQ(ticks, 2);
}

TEST_F(RoutineTest, WaitUntilResumesWhenThePredicateHolds) {
  bool ready = false, done = false;
  // Takes its pointers as parameters, since those are copied into the coroutine's frame. Captures
  // would stay in the lambda object, which can be gone when the routine resumes.
  auto r = [](bool* readyFlag, bool* doneFlag) -> Routine {
    co_await WaitUntil{[readyFlag] { return *readyFlag; }};
    *doneFlag = true;
  };
  runner->StartRoutine(r(&ready, &done));
  engine.RunFrame(0.01f);
  EXPECT_FALSE(done);
  ready = true;
  engine.RunFrame(0.01f);
  EXPECT_TRUE(done);
}

TEST_F(RoutineTest, InvokeRunsByNameOnScaledTimeAndCanBeCancelled) {
  runner->Invoke("Ping", 0.1f);
  EXPECT_TRUE(runner->IsInvoking("Ping"));
  Time::SetTimeScale(0);
  // This is 0.4 s of real time, four times the delay, so a call timed by the real clock would show
  // up.
  for (int i = 0; i < 20; ++i) engine.RunFrame(0.02f);
  EXPECT_EQ(runner->calls, 0);  // frozen while paused
  Time::SetTimeScale(1);
  // The whole 0.1 s is still to run, which is 5 frames of 0.02 s.
  EXPECT_EQ(FramesUntil([&] { return runner->calls == 1; }, 0.02f), 5);
  EXPECT_FALSE(runner->IsInvoking());

  runner->InvokeRepeating("Ping", 0.0f, 0.1f);
  for (int i = 0; i < 10; ++i) engine.RunFrame(0.02f);  // 0.2 s: calls at 0, 0.1, 0.2
  // One call from the single Invoke above plus the three repeats.
  EXPECT_EQ(runner->calls, 4);
  runner->CancelInvoke("Ping");
  for (int i = 0; i < 10; ++i) engine.RunFrame(0.02f);
  EXPECT_EQ(runner->calls, 4);
}

TEST_F(RoutineTest, InvokeOfAnUnknownMethodWarnsAndSchedulesNothing) {
  LogCapture capture;
  runner->Invoke("Missing", 0);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Missing"), 1);
  EXPECT_FALSE(runner->IsInvoking());
}

TEST_F(RoutineTest, InvokesOfADestroyedBehaviourNeverRun) {
  int count = 0;
  auto* counter = CreateObject("counter")->AddComponent<Counter>();
  counter->count = &count;
  counter->Invoke("Count", 0.05f);
  // Both calls are still pending when the object is destroyed. The 50 frames below cover 1 s, well
  // past the 0.05 s and 0.5 s at which they would have run.
  counter->InvokeRepeating("Count", 0.5f, 0.1f);
  Destroy(&counter->sceneObject());
  for (int i = 0; i < 50; ++i) engine.RunFrame(0.02f);
  EXPECT_EQ(count, 0);
}

}  // namespace
