#include "engine/anim/animator_playback.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A clip of `seconds` with one constant curve, so its length is what the test says.
AssetPtr<AnimationClip> MakeClip(std::string name, float seconds) {
  auto clip = std::make_shared<AnimationClip>(std::move(name));
  clip->SetCurve("", kTransformTypeName, "localPosition.x", AnimationCurve::Linear(0, 0, seconds, 1));
  return clip;
}

// Records state changes and events as text, and can run code on an event.
class Recorder : public PlaybackListener {
 public:
  explicit Recorder(AnimatorPlayback& p) : playback(p) { p.SetListener(this); }
  void OnStateEnter(int s) override { log.push_back("enter " + playback.StateName(s)); }
  void OnStateExit(int s) override { log.push_back("exit " + playback.StateName(s)); }
  void OnAnimationEvent(const AnimationClip& clip, const AnimationEvent& e) override {
    log.push_back(clip.name + ":" + e.function);
    if (onEvent) onEvent(e);
  }
  AnimatorPlayback& playback;
  std::vector<std::string> log;
  std::function<void(const AnimationEvent&)> onEvent;
};

// Idle (looping, 1 s) and Wave (one-shot, 1 s): any state -> Wave on trigger "Wave" while
// "Ready"; Wave -> Idle at its end.
AssetPtr<AnimatorController> WaveController(float fadeSeconds = 0) {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Wave", AnimatorParameterType::Trigger);
  c->AddParameter("Ready", AnimatorParameterType::Bool).defaultBool = true;
  c->AddState("Idle", MakeClip("IdleClip", 1), true);
  c->AddState("Wave", MakeClip("WaveClip", 1), false);
  AnimatorTransition& in = c->AddTransition(std::string(kAnyState), "Wave");
  in.conditions = {{"Wave", ConditionMode::If, 0}, {"Ready", ConditionMode::If, 0}};
  in.duration = fadeSeconds;
  AnimatorTransition& out = c->AddTransition("Wave", "Idle");
  out.hasExitTime = true;
  out.exitTime = 1;
  out.duration = 0;
  return c;
}

TEST(AnimatorPlayback, StartsInTheDefaultStateWithDefaultParameters) {
  auto c = WaveController();
  c->defaultState = "Wave";
  AnimatorPlayback p;
  p.SetController(c);
  EXPECT_EQ(p.StateName(p.current().state), "Wave");
  EXPECT_TRUE(p.GetBool("Ready"));
  EXPECT_FALSE(p.GetBool("Wave"));
}

TEST(AnimatorPlayback, ATriggerIsConsumedByTheTransitionItFires) {
  AnimatorPlayback p;
  p.SetController(WaveController());
  p.SetBool("Ready", false);
  p.SetTrigger("Wave");
  p.Update(0.1f);
  // The transition needs "Ready" too: nothing fired, so the trigger stays set.
  EXPECT_EQ(p.StateName(p.current().state), "Idle");
  EXPECT_TRUE(p.GetBool("Wave"));

  p.SetBool("Ready", true);
  p.Update(0.1f);
  EXPECT_EQ(p.StateName(p.current().state), "Wave");
  EXPECT_FALSE(p.GetBool("Wave"));
  EXPECT_FLOAT_EQ(p.current().normalizedTime, 0.0f);

  // Consumed: Wave plays to its end once and the exit-time transition returns to Idle.
  p.Update(0.6f);
  EXPECT_EQ(p.StateName(p.current().state), "Wave");
  p.Update(0.5f);
  EXPECT_EQ(p.StateName(p.current().state), "Idle");
}

TEST(AnimatorPlayback, CrossFadeWeightsGrowLinearlyInFixedAndNormalisedTime) {
  auto c = WaveController();
  c->states[0].clip = MakeClip("IdleClip", 2);  // Idle lasts 2 s
  AnimatorPlayback p;
  p.SetController(c);

  ASSERT_TRUE(p.CrossFadeInFixedTime("Wave", 0.4f));
  EXPECT_TRUE(p.IsInTransition());
  const float steps[] = {0.1f, 0.2f};
  const float expected[] = {0.25f, 0.75f};
  for (int i = 0; i < 2; ++i) {
    p.Update(steps[i]);
    EXPECT_NEAR(p.TransitionWeight(), expected[i], 1e-5f);
    std::vector<MotionSample> motions;
    p.CollectMotions(motions);
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[0].clip->name, "IdleClip");
    EXPECT_NEAR(motions[0].weight, 1 - expected[i], 1e-5f);
    EXPECT_NEAR(motions[1].weight, expected[i], 1e-5f);
  }
  p.Update(0.1f);
  EXPECT_FALSE(p.IsInTransition());
  EXPECT_EQ(p.StateName(p.current().state), "Wave");
  EXPECT_NEAR(p.current().normalizedTime, 0.4f, 1e-5f);  // it played during the fade

  // Normalised: a quarter of the source's length (Idle, 2 s) is 0.5 s.
  p.Play("Idle");
  ASSERT_TRUE(p.CrossFade("Wave", 0.25f));
  p.Update(0.25f);
  EXPECT_NEAR(p.TransitionWeight(), 0.5f, 1e-5f);
}

TEST(AnimatorPlayback, TransitionFadesAndExitTimesInLoopingStates) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Loop", MakeClip("LoopClip", 1), true);
  c->AddState("After", MakeClip("AfterClip", 1), true);
  AnimatorTransition& t = c->AddTransition("Loop", "After");
  t.hasExitTime = true;
  t.exitTime = 2.5f;  // two and a half loops
  t.duration = 0.5f;
  t.fixedDuration = false;  // half of Loop's length
  AnimatorPlayback p;
  p.SetController(c);
  p.Update(1.0f);
  p.Update(1.0f);
  EXPECT_FALSE(p.IsInTransition());
  p.Update(0.6f);  // passes 2.5
  ASSERT_TRUE(p.IsInTransition());
  EXPECT_EQ(p.StateName(p.next().state), "After");
  p.Update(0.25f);
  EXPECT_NEAR(p.TransitionWeight(), 0.5f, 1e-5f);
}

TEST(AnimatorPlayback, StateHooksSeeEnterAndExitInOrder) {
  AnimatorPlayback p;
  Recorder r(p);
  p.SetController(WaveController(0.2f));
  p.SetTrigger("Wave");
  p.Update(0.1f);  // fade Idle -> Wave starts
  p.Update(0.3f);  // fade ends
  p.Play("Idle");
  const std::vector<std::string> expected = {"enter Idle", "enter Wave", "exit Idle", "exit Wave", "enter Idle"};
  EXPECT_EQ(r.log, expected);
}

TEST(AnimatorPlayback, EventsFireOncePerPassIncludingTheLastFrame) {
  auto c = std::make_shared<AnimatorController>();
  auto once = MakeClip("Open", 1);
  once->AddEvent(1.0f, "OpenAnimationComplete");
  once->AddEvent(0.0f, "Started");
  once->AddEvent(0.5f, "Half");
  auto loop = MakeClip("Pulse", 1);
  loop->AddEvent(0.5f, "Beat");
  c->AddState("Open", once, false);
  c->AddState("Pulse", loop, true);
  AnimatorPlayback p;
  Recorder r(p);
  p.SetController(c);
  r.log.clear();

  for (int i = 0; i < 5; ++i) p.Update(0.3f);  // 1.5 s: held at the end after 1 s
  const std::vector<std::string> onceLog = {"Open:Started", "Open:Half", "Open:OpenAnimationComplete"};
  EXPECT_EQ(r.log, onceLog);

  // Playing again from the start fires them again.
  p.Play("Open");
  r.log.clear();
  p.Update(1.0f);
  EXPECT_EQ(r.log, onceLog);

  // A loop fires each pass, even several passes in one step.
  p.Play("Pulse");
  r.log.clear();
  p.Update(0.4f);
  EXPECT_TRUE(r.log.empty());
  p.Update(0.2f);  // passes 0.5
  p.Update(2.0f);  // passes 1.5 and 2.5
  EXPECT_EQ(r.log, (std::vector<std::string>{"Pulse:Beat", "Pulse:Beat", "Pulse:Beat"}));
}

TEST(AnimatorPlayback, AnEventHandlerMayStartAnotherState) {
  auto c = std::make_shared<AnimatorController>();
  auto open = MakeClip("Open", 0.5f);
  open->AddEvent(0.5f, "Done");
  open->AddEvent(0.5f, "AfterDone");  // made stale by the handler's Play
  c->AddState("Open", open, false);
  c->AddState("Closed", MakeClip("Closed", 1), false);
  AnimatorPlayback p;
  Recorder r(p);
  p.SetController(c);
  r.onEvent = [&](const AnimationEvent& e) {
    if (e.function == "Done") p.Play("Closed");
  };
  r.log.clear();
  p.Update(1.0f);
  EXPECT_EQ(r.log, (std::vector<std::string>{"Open:Done", "exit Open", "enter Closed"}));
  EXPECT_EQ(p.StateName(p.current().state), "Closed");
}

TEST(AnimatorPlayback, BadNamesAreRefusedWithOneWarningEach) {
  LogCapture log;
  AnimatorPlayback p;
  p.SetController(WaveController());
  EXPECT_FALSE(p.Play("Nope"));
  EXPECT_EQ(p.StateName(p.current().state), "Idle");
  EXPECT_FALSE(p.SetFloat("Missing", 1));
  EXPECT_FALSE(p.SetFloat("Missing", 2));
  EXPECT_FALSE(p.SetFloat("Ready", 1));  // a bool, not a float
  EXPECT_EQ(log.Count("Nope"), 1);
  EXPECT_EQ(log.Count("Missing"), 1);
  EXPECT_EQ(log.Count("another type"), 1);

  AnimatorPlayback empty;
  EXPECT_FALSE(empty.Play("Idle"));
  empty.Update(1);  // nothing to play, nothing happens
  EXPECT_FALSE(empty.playing());
}

TEST(AnimatorPlayback, StopFreezesUntilTheNextPlay) {
  AnimatorPlayback p;
  p.SetController(WaveController());
  p.Update(0.25f);
  p.Stop();
  p.Update(0.5f);
  EXPECT_FALSE(p.playing());
  EXPECT_FLOAT_EQ(p.current().normalizedTime, 0.25f);
  std::vector<MotionSample> motions;
  p.CollectMotions(motions);
  EXPECT_TRUE(motions.empty());
  p.Play("Wave", 0.5f);
  EXPECT_TRUE(p.playing());
  EXPECT_FLOAT_EQ(p.current().normalizedTime, 0.5f);
}

TEST(AnimatorPlayback, BlendStatesShareWeightBetweenNeighbouringMotions) {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("WalkBlend", AnimatorParameterType::Float);
  AnimatorState& walk = c->AddState("Walk", nullptr, true);
  walk.blendParameter = "WalkBlend";
  walk.motions = {{MakeClip("Slow", 1), 0}, {MakeClip("Fast", 0.5f), 1}};
  AnimatorPlayback p;
  p.SetController(c);
  p.SetFloat("WalkBlend", 0.25f);
  std::vector<MotionSample> motions;
  p.CollectMotions(motions);
  ASSERT_EQ(motions.size(), 2u);
  EXPECT_FLOAT_EQ(motions[0].weight, 0.75f);
  EXPECT_FLOAT_EQ(motions[1].weight, 0.25f);
  EXPECT_FLOAT_EQ(p.StateLength(0), 0.75f * 1 + 0.25f * 0.5f);
  p.SetFloat("WalkBlend", 3);  // beyond the last threshold: the last motion alone
  motions.clear();
  p.CollectMotions(motions);
  ASSERT_EQ(motions.size(), 1u);
  EXPECT_EQ(motions[0].clip->name, "Fast");
}

}  // namespace
