/*
 * Tests two things on engines that live for one test each: the singleton bases that create or only
 * find their instance, and the frame rate monitor built on top of them. Warnings and creation
 * messages are read through a LogCapture set up before the call that logs them. The monitor's
 * tests feed frames of a fixed length and count its low and high events. Those events are static,
 * so the fixture has to unsubscribe when it ends.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "src/foundation/fps_average.h"
#include "src/foundation/singleton.h"

#include <gtest/gtest.h>

using namespace trickshot;
using engine::Engine;
using engine::LogCapture;
using engine::LogLevel;

namespace test_singletons {
class Manager : public SingletonCreate<Manager> {
  TRICKSHOT_TYPE(Manager)
 public:
  int inits = 0;
  void Init() override { ++inits; }
};
class SceneOnly : public SingletonScene<SceneOnly> {
  TRICKSHOT_TYPE(SceneOnly)
};
}  // namespace test_singletons

namespace {
using test_singletons::Manager;
using test_singletons::SceneOnly;

TEST(SingletonCreateTest, CreatesAnObjectNamedAfterTheClassWhenNoneExists) {
  Engine engine;
  LogCapture capture;
  Manager* m = Manager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->sceneObject().name(), "Manager");
  EXPECT_EQ(Manager::Instance(), m);
  EXPECT_EQ(m->inits, 0);  // the accessor does not call Init
  EXPECT_TRUE(m->sceneObject().persistent());
  // The creation message is logged in development builds only, so the expected count depends on
  // the build.
  EXPECT_EQ(capture.Count("SingletonCreate: Create Manager"), engine::Log::Development() ? 1 : 0);
}

TEST(SingletonCreateTest, SecondObjectOfTheClassIsDestroyedWithOneWarning) {
  Engine engine;
  LogCapture capture;
  Manager* first = engine::CreateObject("a")->AddComponent<Manager>();
  // A handle, unlike a raw pointer, can be asked after the frame whether its object still exists.
  engine::Handle<engine::SceneObject> second = engine::CreateObject("b");
  second->AddComponent<Manager>();
  engine.RunFrame(0.01f);
  EXPECT_FALSE(second);
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "More than 1 singleton exists: test_singletons::Manager"), 1);
}

TEST(SingletonCreateTest, DestroyedInstanceIsResolvedAnew) {
  Engine engine;
  Manager* first = Manager::Instance();
  // Takes effect during the next frame, so the accessor is called again only after one has run.
  engine::Destroy(&first->sceneObject());
  engine.RunFrame(0.01f);
  Manager* second = Manager::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->sceneObject().activeInHierarchy());
}

// Unlike Manager, this kind returns null with a warning while the scene has none, and it does not
// make its object persistent.
TEST(SingletonSceneTest, FindsButNeverCreates) {
  Engine engine;
  LogCapture capture;
  EXPECT_EQ(SceneOnly::Instance(), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Could not find singleton of type: test_singletons::SceneOnly"), 1);
  SceneOnly* s = engine::CreateObject("s")->AddComponent<SceneOnly>();
  EXPECT_EQ(SceneOnly::Instance(), s);
  EXPECT_FALSE(s->sceneObject().persistent());
}

class FPSAverageTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: the engine must exist before Instance()
  // creates the monitor in its scene, and the counters before the callbacks that raise them.
  Engine engine;
  FPSAverage* fps = FPSAverage::Instance();
  int low = 0, high = 0;
  engine::SubscriptionId lowId = FPSAverage::OnLowFPS.Subscribe([this] { ++low; });
  engine::SubscriptionId highId = FPSAverage::OnHighFPS.Subscribe([this] { ++high; });
  // The callbacks capture `this`. Left subscribed, they would be called on a destroyed fixture by
  // a later test.
  ~FPSAverageTest() override {
    FPSAverage::OnLowFPS.Unsubscribe(lowId);
    FPSAverage::OnHighFPS.Unsubscribe(highId);
  }
  void Run(float fpsRate, float seconds) {
    int frames = int(seconds * fpsRate + 0.5f);
    for (int i = 0; i < frames; ++i) engine.RunFrame(1.0f / fpsRate);
  }
};

// An average covers 30 frames, which is 0.75 s at 40 fps and 0.5 s at 60 fps. Six in a row on the
// other side cause a switch: 3 s at 40 fps make four, and 1.5 s more make six. After a switch, a
// focus change is needed before the next one, and six further fast averages have to follow it.
TEST_F(FPSAverageTest, SlowFramesSwitchOnceAndFocusAllowsTheWayBack) {
  Run(40, 3);
  EXPECT_EQ(low, 0);  // four averages so far
  Run(40, 1.5f);
  EXPECT_EQ(low, 1);  // the sixth slow average switched
  EXPECT_TRUE(fps->isLowFPS);
  Run(40, 5);
  EXPECT_EQ(low, 1);
  Run(60, 5);
  EXPECT_EQ(high, 0);  // no second switch before a focus change
  engine.SendApplicationFocus(false);
  engine.SendApplicationFocus(true);
  Run(60, 2.5f);  // five fast averages
  EXPECT_EQ(high, 0);
  Run(60, 0.5f);  // the sixth
  EXPECT_EQ(high, 1);
  EXPECT_FALSE(fps->isLowFPS);
}

// Ten slow averages in total do not switch, because the fast one in the middle starts the count
// again. The sixth after the reset does.
TEST_F(FPSAverageTest, AnAverageOnTheRightSideResetsTheCount) {
  for (int i = 0; i < 5; ++i) Run(40, 0.75f);  // five slow averages (30 frames each)
  Run(60, 0.5f);                               // one fast average resets
  for (int i = 0; i < 5; ++i) Run(40, 0.75f);
  EXPECT_EQ(low, 0);
  Run(40, 0.75f);
  EXPECT_EQ(low, 1);
}

}  // namespace
