/*
 * Plays clips through whole engine frames and checks what they do to objects, properties, events
 * and hooks. The fixture registers the Fader's properties, adds the animation system and builds a
 * Popup with a Panel child. A test then builds a controller in code, attaches it with
 * MakeAnimator, advances time with RunFrame and reads the results back. Most curves are straight
 * lines, so an expected value follows directly from the time elapsed.
 */
#include "engine/anim/animator.h"
#include "engine/anim/property_binding.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// A component with an animatable float and colour, standing in for a UI element.
class Fader : public Behaviour {
  TRICKSHOT_TYPE(Fader)
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a; }
  Color tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }
  std::vector<std::string> calls;
  // Clip events find their target by this string, so it must match the name given to AddEvent;
  // calls records each time it is reached.
  void DeclareMethods(MethodTable& t) override {
    t.Add("OpenAnimationComplete", [this] { calls.push_back("OpenAnimationComplete"); });
  }

 private:
  float alpha_ = 1;
  Color tint_ = Color::White();
};

// Counts the states it enters, as a hook named in controller data.
class EnterCounter : public StateHook {
 public:
  static constexpr const char* kTypeName = "EnterCounter";
  const char* TypeName() const override { return kTypeName; }
  // The count is kept in the animator's "Entered" parameter, which the controller has to declare,
  // while last copies the view into a string that outlives the call.
  void OnStateEnter(Animator& a, std::string_view state) override { a.SetInt("Entered", a.GetInt("Entered") + 1), last = state; }
  std::string last;
};

// Makes a clip with a single curve that runs from `from` at time 0 to `to` at `seconds`. An empty
// path means the animator's own object; otherwise the path names a child, such as "Panel".
AssetPtr<AnimationClip> LineClip(std::string name, std::string path, std::string type, std::string property,
                                 float from, float to, float seconds) {
  auto clip = std::make_shared<AnimationClip>(std::move(name));
  clip->SetCurve(std::move(path), std::move(type), std::move(property), AnimationCurve::Linear(0, from, seconds, to));
  return clip;
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Curves reach component properties by name through these bindings. The one colour binding
    // also serves single channels such as "tint.g".
    PropertyBindings::RegisterFloat<Fader>("alpha", &Fader::alpha, &Fader::SetAlpha);
    PropertyBindings::RegisterColor<Fader>("tint", &Fader::tint, &Fader::SetTint);
    engine.AddSystem<AnimationSystem>();
    root = CreateObject("Popup");
    child = CreateObject("Panel", &root->transform());
    fader = root->AddComponent<Fader>();
  }
  // The animator sits on the root, so clip paths are resolved from Popup.
  Animator* MakeAnimator(AssetPtr<AnimatorController> c) {
    auto* a = root->AddComponent<Animator>();
    a->SetController(std::move(c));
    return a;
  }
  Engine engine;
  SceneObject* root = nullptr;
  SceneObject* child = nullptr;
  Fader* fader = nullptr;
};

// A quarter of the way through the one-second clip, y is -100 + 0.25 * 100 = -75, green is 1 -
// 0.25 = 0.75 and the angle is 0.25 * 90 = 22.5. Only y has a position curve, so x must keep the 5
// set beforehand, and red likewise stays at 1.
TEST_F(AnimatorTest, ClipsAnimateChildTransformsAndRegisteredProperties) {
  auto open = LineClip("Open", "Panel", kTransformTypeName, "localPosition.y", -100, 0, 1);
  open->SetCurve("", "Fader", "alpha", AnimationCurve::Linear(0, 0, 1, 1));
  open->SetCurve("", "Fader", "tint.g", AnimationCurve::Linear(0, 1, 1, 0));
  open->SetCurve("Panel", kTransformTypeName, "localEulerAngles.z", AnimationCurve::Linear(0, 0, 1, 90));
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Open", open);
  child->transform().SetLocalPosition({5, 7, 9});
  MakeAnimator(c);

  engine.RunFrame(0.25f);
  EXPECT_NEAR(child->transform().localPosition().y, -75, 1e-3f);
  EXPECT_FLOAT_EQ(child->transform().localPosition().x, 5);  // not animated: kept
  EXPECT_NEAR(fader->alpha(), 0.25f, 1e-5f);
  EXPECT_NEAR(fader->tint().g, 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(fader->tint().r, 1);
  EXPECT_NEAR(child->transform().localEulerAngles().z, 22.5f, 1e-3f);
  engine.RunFrame(1.0f / 3);
  engine.RunFrame(1.0f / 3);
  engine.RunFrame(1.0f / 3);  // past the end: held at the last frame
  EXPECT_NEAR(child->transform().localPosition().y, 0, 1e-3f);
  EXPECT_NEAR(fader->alpha(), 1, 1e-5f);
}

// Two frames are run because a warning repeated each frame would show up as a count of 2. Alpha
// reaches 0.3 + 0.1 = 0.4, so the broken curves do not stop the good one.
TEST_F(AnimatorTest, MissingTargetsAreReportedOnceAndSkipped) {
  LogCapture log;
  auto clip = LineClip("Broken", "Nowhere", kTransformTypeName, "localPosition.x", 0, 1, 1);
  clip->SetCurve("", "Fader", "unknownProperty", AnimationCurve::Linear(0, 0, 1, 1));
  clip->SetCurve("", "Fader", "alpha", AnimationCurve::Linear(0, 0, 1, 1));
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Broken", clip);
  MakeAnimator(c);
  engine.RunFrame(0.3f);
  engine.RunFrame(0.1f);
  EXPECT_EQ(log.Count("Nowhere"), 1);
  EXPECT_EQ(log.Count("unknownProperty"), 1);
  EXPECT_NEAR(fader->alpha(), 0.4f, 1e-4f);  // the good curve still plays
}

// Both clips hold still, at 0 and at 10, so the position shows the blend weight directly. The fade
// lasts 0.4 s: after 0.1 s the weight is 0.25 and x is 2.5, after 0.3 s it is 0.75 and x is 7.5,
// and after 0.5 s only Right is left.
TEST_F(AnimatorTest, CrossFadeBlendsThePoses) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Left", LineClip("Left", "", kTransformTypeName, "localPosition.x", 0, 0, 1), true);
  c->AddState("Right", LineClip("Right", "", kTransformTypeName, "localPosition.x", 10, 10, 1), true);
  Animator* a = MakeAnimator(c);
  engine.RunFrame(0.1f);
  a->CrossFadeInFixedTime("Right", 0.4f);
  engine.RunFrame(0.1f);
  EXPECT_NEAR(root->transform().localPosition().x, 2.5f, 1e-4f);
  engine.RunFrame(0.2f);
  EXPECT_NEAR(root->transform().localPosition().x, 7.5f, 1e-4f);
  engine.RunFrame(0.2f);
  EXPECT_NEAR(root->transform().localPosition().x, 10, 1e-4f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "Right");
}

TEST_F(AnimatorTest, UnscaledAnimatorsRunWhilePausedAndDisabledOnesFreeze) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Fade", LineClip("Fade", "", "Fader", "alpha", 0, 1, 1));
  Animator* a = MakeAnimator(c);
  Time::SetTimeScale(0);
  engine.RunFrame(0.25f);
  EXPECT_NEAR(fader->alpha(), 0, 1e-5f);  // scaled time stands still
  // The time scale stays 0 from here on, so all further progress comes from unscaled time.
  a->updateMode = AnimatorUpdateMode::UnscaledTime;
  engine.RunFrame(0.25f);
  EXPECT_NEAR(fader->alpha(), 0.25f, 1e-5f);

  a->SetEnabled(false);
  engine.RunFrame(0.25f);
  EXPECT_NEAR(fader->alpha(), 0.25f, 1e-5f);
  EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.25f, 1e-5f);
  a->SetEnabled(true);  // carries on where it stopped
  engine.RunFrame(0.25f);
  EXPECT_NEAR(fader->alpha(), 0.5f, 1e-5f);

  // An inactive object stops its animator just as disabling the component does: the time stays at
  // 0.5.
  root->SetActive(false);
  engine.RunFrame(0.25f);
  EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.5f, 1e-5f);
}

// The clip lasts 0.3 s with one event on its very end. Frames of 0.2 s pass the 0.1 s event first
// and the end second. An event whose method nobody declares is logged rather than fatal.
TEST_F(AnimatorTest, ClipEventsCallBehaviourMethodsByName) {
  LogCapture log;
  auto open = LineClip("PopupSlideOpen", "", "Fader", "alpha", 0, 1, 0.3f);
  open->AddEvent(0.3f, "OpenAnimationComplete");
  open->AddEvent(0.1f, "NobodyHasThis");
  auto c = std::make_shared<AnimatorController>();
  // The first state added is the one the animator starts in; Idle has no clip, so no events can
  // fire before Play.
  c->AddState("Idle");
  c->AddState("PopupSlideOpen", open);
  Animator* a = MakeAnimator(c);
  engine.RunFrame(0.5f);
  EXPECT_TRUE(fader->calls.empty());  // the open state is not playing yet

  a->Play("PopupSlideOpen");
  engine.RunFrame(0.2f);
  EXPECT_TRUE(fader->calls.empty());
  EXPECT_EQ(log.Count("NobodyHasThis"), 1);
  engine.RunFrame(0.2f);
  EXPECT_EQ(fader->calls, std::vector<std::string>{"OpenAnimationComplete"});
  engine.RunFrame(0.2f);  // held at the end: no second call
  EXPECT_EQ(fader->calls.size(), 1u);
  a->Play("PopupSlideOpen");  // replayed from the start
  // This frame lands exactly on the clip's end, and the event there must still fire.
  engine.RunFrame(0.3f);
  EXPECT_EQ(fader->calls.size(), 2u);
}

TEST_F(AnimatorTest, StateHooksFromDataAndCodeRunOnEnter) {
  // The type has to be registered before CreateStateHook can make one from its name.
  RegisterStateHookType<EnterCounter>();
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Entered", AnimatorParameterType::Int);
  c->AddParameter("Go", AnimatorParameterType::Trigger);
  c->AddState("Idle", nullptr, true);
  AnimatorState& walk = c->AddState("Walk", nullptr, true);
  walk.hooks.push_back({"EnterCounter", CreateStateHook("EnterCounter")});
  ASSERT_NE(walk.hooks[0].hook, nullptr);
  // The trigger alone decides this transition; the condition's 0 is a threshold that If has no use
  // for.
  c->AddTransition("Idle", "Walk").conditions = {{"Go", ConditionMode::If, 0}};
  Animator* a = MakeAnimator(c);
  std::vector<std::string> entered;
  a->onStateEnter.Subscribe([&](Animator&, std::string_view s) { entered.emplace_back(s); });
  a->SetTrigger("Go");
  engine.RunFrame(0.05f);
  EXPECT_EQ(entered, std::vector<std::string>{"Walk"});
  EXPECT_EQ(a->GetInt("Entered"), 1);
  // Play enters the state at once, without a frame, and entering the state already playing counts
  // as a new entry.
  a->Play("Walk");
  EXPECT_EQ(a->GetInt("Entered"), 2);
  EXPECT_EQ(static_cast<EnterCounter&>(*walk.hooks[0].hook).last, "Walk");
}

// The clip moves along +Z, which a yaw of 90 turns into +X. Half a second gives 0.5 * 2 = 1 unit,
// so x goes from 3 to 4. After 1.1 s it is 3 + 2.2: the curve's jump from 2 back to 0 at the loop
// must not pull the object back.
TEST_F(AnimatorTest, RootMotionMovesTheObjectByTheClipsChange) {
  // Walks 2 units forward per loop of one second.
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Walk", LineClip("Walk", "", kTransformTypeName, "localPosition.z", 0, 2, 1), true);
  Animator* a = MakeAnimator(c);
  a->applyRootMotion = true;
  root->transform().SetLocalPosition({3, 0, 10});
  root->transform().SetLocalEulerAngles({0, 90, 0});  // facing +X
  engine.RunFrame(0.25f);
  engine.RunFrame(0.25f);
  EXPECT_NEAR(root->transform().localPosition().x, 4, 1e-3f);
  EXPECT_NEAR(root->transform().localPosition().z, 10, 1e-3f);
  engine.RunFrame(0.3f);
  engine.RunFrame(0.3f);  // through the loop's end: 1.1 loops in all
  EXPECT_NEAR(root->transform().localPosition().x, 3 + 2.2f, 1e-3f);

  // Without root motion the curve's value replaces z: at 1.2 s the clip is 0.2 into its second
  // loop, and 0.2 * 2 = 0.4.
  a->applyRootMotion = false;  // written as it stands
  engine.RunFrame(0.1f);
  EXPECT_NEAR(root->transform().localPosition().z, 0.4f, 1e-3f);
}

TEST_F(AnimatorTest, ClipLengthsByNameAndSingleLayer) {
  LogCapture log;
  auto c = std::make_shared<AnimatorController>();
  c->AddState("KatanaFromLeft", LineClip("KatanaFromLeft", "", "Fader", "alpha", 0, 1, 0.55f));
  Animator* a = MakeAnimator(c);
  EXPECT_FLOAT_EQ(a->GetClipLength("KatanaFromLeft"), 0.55f);
  // An unknown clip name gives length 0 and a log entry instead of failing.
  EXPECT_FLOAT_EQ(a->GetClipLength("Nope"), 0.0f);
  EXPECT_TRUE(log.Contains("Nope"));
  // There is only layer 0, so Play on any other reports false. The last argument below is a
  // normalized start time, which can be read back before a frame has run.
  EXPECT_FALSE(a->Play("KatanaFromLeft", 2));
  EXPECT_TRUE(a->Play("KatanaFromLeft", 0, 0.5f));
  EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.5f);
}

}  // namespace
