/*
 * Checks which hooks a component receives, in what order and at what point of a frame. Small test
 * behaviours append a string for a hook to one shared list, and the tests compare that list with
 * an exact sequence after driving the engine by hand through RunFrame, SetActive, SetEnabled or
 * Destroy. CreateObject and Destroy take no engine argument, so an Engine is built before they are
 * used. The list is cleared just before the step under test, so leftover events from the setup
 * would otherwise break the comparison.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Outlives every test and engine in the program, so events recorded while one engine shuts down
// are still here when the next test begins.
std::vector<std::string> g_events;

// Records every hook it receives as "<name>.<Hook>".
class Recorder : public Behaviour {
  TRICKSHOT_TYPE(Recorder)
 public:
  std::string label = "r";
  void Awake() override { g_events.push_back(label + ".Awake"); }
  void OnEnable() override { g_events.push_back(label + ".OnEnable"); }
  void Start() override { g_events.push_back(label + ".Start"); }
  void FixedUpdate() override { g_events.push_back(label + ".FixedUpdate"); }
  void Update() override { g_events.push_back(label + ".Update"); }
  void LateUpdate() override { g_events.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_events.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_events.push_back(label + ".OnDestroy"); }
};

// On an active object Awake and OnEnable have already run inside AddComponent with the default
// label, so the clear drops those two events. It also drops everything recorded before the call,
// which matters when a test adds several recorders or when the call is made from a hook.
Recorder* AddRecorder(SceneObject* o, std::string label) {
  auto* r = o->AddComponent<Recorder>();
  r->label = std::move(label);
  g_events.clear();
  return r;
}

// Destroy only requests the destruction, so the rest of Update still runs and "update" is recorded
// after the call.
class SelfDestroyer : public Behaviour {
  TRICKSHOT_TYPE(SelfDestroyer)
 public:
  void Update() override {
    Destroy(&sceneObject());
    g_events.push_back("update");
  }
  void LateUpdate() override { g_events.push_back("late"); }
  void OnDestroy() override { g_events.push_back("destroy"); }
};
// Both pointers must be set before the object is destroyed: OnDestroy uses keep without a check,
// and a null target would make it a root.
class Rescuer : public Behaviour {
  TRICKSHOT_TYPE(Rescuer)
 public:
  Transform* keep = nullptr;
  Transform* to = nullptr;
  void OnDestroy() override { keep->SetParent(to); }
};
// Makes a new root object with a recorder when it is destroyed, as a singleton looked up from a
// destruction hook does.
class Reviver : public Behaviour {
  TRICKSHOT_TYPE(Reviver)
 public:
  // The clear in AddRecorder wipes what earlier hooks recorded, so after this hook the list holds
  // only what happens to the new object from then on.
  void OnDestroy() override { AddRecorder(CreateObject("late"), "late"); }
};
struct Focus : Behaviour {
  TRICKSHOT_TYPE(Focus)
 public:
  // One entry for each call, in call order, so a test can check the number of events as well as
  // their values.
  std::vector<bool> seen;
  void OnApplicationFocus(bool f) override { seen.push_back(f); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  // The engine member is built before SetUp and destroyed after the test body, so its teardown
  // hooks can write to the list after the last expectation. This clear removes them for the next
  // test.
  void SetUp() override { g_events.clear(); }
  Engine engine;
};

TEST_F(LifecycleTest, HooksOfAFrameRunInTheDocumentedOrder) {
  SceneObject* o = CreateObject("a");
  g_events.clear();
  auto* r = o->AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent (label still the default).
  EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  r->label = "a";
  g_events.clear();
  // Start is not part of AddComponent. It waits for the first frame and runs ahead of that frame's
  // physics step.
  engine.RunFrame(0.02f);  // exactly one physics step
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilFirstActivation) {
  SceneObject* o = CreateObject("a");
  // The object must be off before the recorder is added, or Awake would run at once inside
  // AddComponent.
  o->SetActive(false);
  AddRecorder(o, "a");
  g_events.clear();
  engine.RunFrame(0.02f);
  EXPECT_TRUE(g_events.empty());
  o->SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  // The list is not cleared here: the second activation adds OnEnable but no second Awake, because
  // Awake runs once in a component's life.
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtree) {
  SceneObject* parent = CreateObject("p");
  SceneObject* child = CreateObject("c", &parent->transform());
  AddRecorder(parent, "p");
  AddRecorder(child, "c");
  g_events.clear();
  parent->SetActive(false);
  // The parent is told before its child.
  EXPECT_EQ(g_events, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  g_events.clear();
  // The child is already off through its parent, so clearing its own flag records no further
  // OnDisable. It only decides what happens when the parent comes back.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"p.OnEnable"}));  // the child stays off
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameCallsAndStartWaitsForEnable) {
  SceneObject* o = CreateObject("a");
  auto* r = AddRecorder(o, "a");
  r->SetEnabled(false);
  g_events.clear();
  engine.RunFrame(0.02f);
  EXPECT_EQ(g_events, std::vector<std::string>{});
  r->SetEnabled(true);
  // The first frame used up its whole 0.02 s, so this one leaves 0.01 s in the accumulator, half a
  // step, and FixedUpdate is missing from the list. Start comes now since the disabled frame did
  // not run it.
  engine.RunFrame(0.01f);  // no physics step this frame
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrameAndHandlesTurnNull) {
  SceneObject* o = CreateObject("a");
  SceneObject* child = CreateObject("child", &o->transform());
  auto* r = AddRecorder(o, "a");
  Handle<SceneObject> handle = o;
  Handle<SceneObject> childHandle = child;
  Handle<Recorder> component = r;
  engine.RunFrame(0.01f);
  g_events.clear();
  // The request marks the object at once, so IsDestroyed is true while the handle still resolves.
  // Only the flush runs the hooks and turns the handles null.
  Destroy(o);
  EXPECT_TRUE(handle);  // still there until the frame ends
  EXPECT_TRUE(o->IsDestroyed());
  // Does the end-of-frame work directly, so no Update or LateUpdate gets into the list.
  engine.scene().FlushDestroyed();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(handle);
  // The child was never passed to Destroy: it goes with its parent, as does the component.
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(component);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(engine.scene().roots().empty());
}

TEST(SceneTeardown, AnObjectMadeByADestructionHookIsDestroyedWithTheRest) {
  g_events.clear();
  {
    // A local engine in its own scope, in place of the fixture, lets the test look at the list
    // after the engine's destructor has run.
    Engine local;
    CreateObject("editor")->AddComponent<Reviver>();
    local.RunFrame(0.01f);
    g_events.clear();
    // The Reviver's OnDestroy adds the root "late" while the scene is being emptied, so a single
    // pass over the roots known at the start would miss it. AddRecorder cleared its Awake and
    // OnEnable, which is why the list begins with OnDisable.
    local.scene().DestroyAllNow();
    EXPECT_EQ(g_events, (std::vector<std::string>{"late.OnDisable", "late.OnDestroy"}));
    EXPECT_TRUE(local.scene().roots().empty()) << "a root left behind points at a freed object";
    g_events.clear();
  }  // the engine's own teardown finds nothing left to destroy
  EXPECT_EQ(g_events, std::vector<std::string>{});
}

TEST_F(LifecycleTest, ObjectDestroyedInUpdateGetsNoLaterHooksThatFrame) {
  CreateObject("a")->AddComponent<SelfDestroyer>();
  // "late" is absent though LateUpdate is overridden: the object was marked in Update, so the
  // later pass skips it, and "destroy" follows at the end of the frame.
  engine.RunFrame(0.01f);
  // Destroyed objects get no more frame hooks after the request.
  EXPECT_EQ(g_events, (std::vector<std::string>{"update", "destroy"}));
}

TEST_F(LifecycleTest, ChildMovedOutDuringDestructionSurvives) {
  SceneObject* pool = CreateObject("pool");
  SceneObject* dying = CreateObject("dying");
  SceneObject* effect = CreateObject("effect", &dying->transform());
  auto* rescuer = dying->AddComponent<Rescuer>();
  // The effect starts as a child of the dying object and would be destroyed with it. The rescuer's
  // OnDestroy moves it under the pool, so the set of children to destroy must not be fixed before
  // that hook has run.
  rescuer->keep = &effect->transform();
  rescuer->to = &pool->transform();
  Handle<SceneObject> effectHandle = effect;
  Destroy(dying);
  engine.RunFrame(0.01f);
  // Asserts rather than expects, because the lines below use the raw pointer and must not run if
  // the object is gone.
  ASSERT_TRUE(effectHandle);
  EXPECT_EQ(effect->transform().parent(), &pool->transform());
  EXPECT_TRUE(effect->activeInHierarchy());
}

TEST_F(LifecycleTest, PersistentObjectsSurviveASceneLoad) {
  int built = 0;
  // The builder runs when the load is carried out, not here. It captures the local counter by
  // reference, which works because the frame that calls it is run inside this test.
  engine.RegisterScene("Next", [&](Scene& s) {
    ++built;
    s.CreateObject("fresh");
  });
  SceneObject* keep = CreateObject("keep");
  keep->DontDestroyOnLoad();
  Handle<SceneObject> gone = CreateObject("gone");
  // True means the name is known and the load is queued. Nothing is built or destroyed until
  // RunFrame reaches its end.
  ASSERT_TRUE(engine.LoadScene("Next"));
  EXPECT_TRUE(gone);  // the load waits for the end of the frame
  engine.RunFrame(0.01f);
  EXPECT_EQ(built, 1);
  EXPECT_FALSE(gone);
  EXPECT_NE(engine.scene().Find("keep"), nullptr);
  EXPECT_NE(engine.scene().Find("fresh"), nullptr);
  LogCapture log;
  // An unknown name fails at the call itself, with one warning.
  EXPECT_FALSE(engine.LoadScene("Missing"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "Scene \"Missing\" is unknown"), 1);
}

TEST_F(LifecycleTest, FindByTypeSeesActiveObjectsUnlessAskedForInactive) {
  SceneObject* a = CreateObject("a");
  SceneObject* b = CreateObject("b", &a->transform());
  SceneObject* c = CreateObject("c");
  a->AddComponent<Recorder>()->label = "a";
  b->AddComponent<Recorder>()->label = "b";
  c->AddComponent<Recorder>()->label = "c";
  c->SetActive(false);
  // Joins the labels in result order, so one string checks both which components were found and
  // their order.
  auto labels = [](const std::vector<Recorder*>& v) {
    std::string s;
    for (auto* r : v) s += r->label;
    return s;
  };
  EXPECT_EQ(labels(engine.scene().FindObjectsOfType<Recorder>()), "ab");
  EXPECT_EQ(labels(engine.scene().FindObjectsOfType<Recorder>(true)), "abc");
  // The search begins at the object itself, so b finds its own recorder and not the one on a.
  EXPECT_EQ(b->GetComponentInParent<Recorder>()->label, "b");
  // The count takes in the recorder on a as well as the one on its child b.
  EXPECT_EQ(a->GetComponentsInChildren<Recorder>().size(), 2u);
  b->SetActive(false);
  EXPECT_EQ(a->GetComponentsInChildren<Recorder>().size(), 1u);
  EXPECT_EQ(a->GetComponentsInChildren<Recorder>(true).size(), 2u);
}

// Only Update is its own; LateUpdate comes from the base.
class LateBase : public Behaviour {
  TRICKSHOT_TYPE(LateBase)
 public:
  void LateUpdate() override { g_events.push_back("base.LateUpdate"); }
};
// Its hook mask must include the LateUpdate it inherits. A mask built only from what the class
// itself declares would leave it out of the LateUpdate pass.
class UpdateOnly : public LateBase {
  TRICKSHOT_TYPE(UpdateOnly)
 public:
  void Update() override { g_events.push_back("u.Update"); }
};
// Overrides no hook, so its mask is 0 when its type is known at compile time.
class Idle : public Behaviour {
  TRICKSHOT_TYPE(Idle)
};

TEST_F(LifecycleTest, FramePassesCallTheComponentsThatOverrideTheirHookInCreationOrder) {
  EXPECT_EQ(FrameHooksOf<Recorder>(), kFixedUpdateHook | kUpdateHook | kLateUpdateHook);
  EXPECT_EQ(FrameHooksOf<UpdateOnly>(), kUpdateHook | kLateUpdateHook);
  EXPECT_EQ(FrameHooksOf<LateBase>(), kLateUpdateHook);
  EXPECT_EQ(FrameHooksOf<Idle>(), 0);
  SceneObject* o = CreateObject("a");
  // Order of creation matters below: UpdateOnly is added before Recorder, so it comes first in
  // both the Update and the LateUpdate pass.
  o->AddComponent<Idle>();
  EXPECT_EQ(o->AddComponent<UpdateOnly>()->frameHooks(), kUpdateHook | kLateUpdateHook);
  // Made without its type known: counts as overriding every hook.
  EXPECT_EQ(o->AddComponent(std::make_unique<Idle>())->frameHooks(), kAllFrameHooks);
  auto* r = o->AddComponent<Recorder>();
  r->label = "r";
  // Leaves 0.001 s in the accumulator. The next frame brings it to 0.021 s, which still holds a
  // single step of 0.02 s.
  engine.RunFrame(0.001f);  // the starts
  g_events.clear();
  engine.RunFrame(0.02f);  // exactly one physics step
  EXPECT_EQ(g_events, (std::vector<std::string>{"r.FixedUpdate", "u.Update", "r.Update", "base.LateUpdate", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ApplicationEventsReachComponents) {
  auto* f = CreateObject("f")->AddComponent<Focus>();
  engine.RunFrame(0.01f);
  engine.SendApplicationFocus(false);
  engine.SendApplicationFocus(true);
  EXPECT_EQ(f->seen, (std::vector<bool>{false, true}));
}

}  // namespace

namespace {
TEST(DormantSceneTest, TemplatesRunNoHooks) {
  Engine engine;
  g_events.clear();
  {
    // Declared after the engine it is given, so it is destroyed first. Its scope closes before the
    // list is checked, which means the hooks of teardown are covered too.
    Scene templates(&engine);
    templates.SetDormant(true);
    SceneObject* t = templates.CreateObject("template");
    t->AddComponent<Recorder>()->label = "t";
    t->SetActive(false);
    t->SetActive(true);
    // Activation is still tracked in a dormant scene; only the hooks are held back.
    EXPECT_TRUE(t->activeInHierarchy());
  }
  EXPECT_TRUE(g_events.empty());
}
}  // namespace

namespace {

// Destroys and finds other objects from its disable hook, as a character does with its health bar.
class TidyOnDisable : public Behaviour {
  TRICKSHOT_TYPE(TidyOnDisable)
 public:
  Handle<SceneObject> companion;
  // Points at a flag owned by the test, which must outlive the engine because the hook writes to
  // it during teardown.
  bool* ran = nullptr;
  void OnDisable() override {
    if (SceneObject* c = companion.get()) Destroy(c);
    // The result is dropped on purpose: what matters is that a search can be made while objects
    // are being torn down.
    FindObjectOfType<TidyOnDisable>();
    if (ran) *ran = true;
  }
};

TEST(Lifecycle, HooksThatDestroyOrFindWhileTheEngineGoesAwayRunSafely) {
  bool ran = false;
  {
    Engine engine;
    SceneObject* owner = CreateObject("Owner");
    auto* tidy = owner->AddComponent<TidyOnDisable>();
    tidy->companion = CreateObject("Companion");
    tidy->ran = &ran;
    // The engine is destroyed at the end of this scope, and that is what triggers OnDisable. The
    // companion is held by handle, so the hook destroys it only if it still resolves.
    engine.RunFrame(0.02f);
  }
  EXPECT_TRUE(ran);
}

}  // namespace
