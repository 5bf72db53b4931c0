// The canvas controller's rules on a bare canvas with hand-made screens: one screen of a kind at
// a time, close callbacks after the close animation, the animation counter and its blocker, name
// matching, and the safe-area frame.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/device.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_builder.h"

#include <gtest/gtest.h>

namespace trickshot::ui_tests {
namespace {

using engine::SceneObject;

// Runs the canvas controller on a small hand-built tree: an animated popup, one without an
// animator, a panel and a blocker, all put straight into its fields. Cases open and close screens
// through the static calls, step 20 ms frames until the clips end, and compare the active objects
// with the animation count. A running clip holds that count up, and the blocker shows while it is
// above zero. The count, the device values and buildScreensOnCreate outlive a case, so TearDown
// puts them back. TestPopup adds a counter of how often it was enabled.
class TestPopup : public UI_Popup {
  TRICKSHOT_TYPE(TestPopup)
 public:
  void OnBackButton() override {}
  void Reflect(engine::FieldVisitor&) override {}
  int opens = 0;
  // Counts first, then hands on to the base class, whose own enabling work the popup still needs.
  void OnEnable() override {
    ++opens;
    UI_Popup::OnEnable();
  }
};
// A type separate from TestPopup lets a case show that typed lookup keeps to its own list: asking
// the panels for a TestPopup gives null.
class TestPanel : public UI_Panel {
  TRICKSHOT_TYPE(TestPanel)
 public:
  void OnBackButton() override {}
  void Reflect(engine::FieldVisitor&) override {}
};

class CanvasRulesTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  CanvasController* canvas = nullptr;
  SceneObject* settings = nullptr;  // animated
  SceneObject* pause = nullptr;     // no animator
  SceneObject* main = nullptr;

  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    engine.AddSystem<engine::AnimationSystem>();
    // Has to be off before the controller is added below, so that the hand-made screens are the
    // ones it works with.
    CanvasController::buildScreensOnCreate = false;
    SceneObject* root = engine::CreateUIObject("Canvas");
    canvas = root->AddComponent<CanvasController>();
    canvas->canvas = root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::CanvasScaler>();
    SceneObject* frame = ui::Fill("SafeFrame", &root->transform());
    canvas->narrowViewScaler = &engine::RectOf(*frame);
    settings = MakePopup(frame, "Settings", true);
    pause = MakePopup(frame, "Pause", false);
    main = ui::Fill("main", &frame->transform());  // lower case on purpose
    main->SetActive(false);
    main->AddComponent<TestPanel>();
    canvas->panels = {main};
    // The order matters: lookup by type returns the first match, and both popups carry a
    // TestPopup.
    canvas->popups = {settings, pause};
    SceneObject* blocker = ui::Fill("Blocker", &root->transform());
    blocker->SetActive(false);
    canvas->interactionBlocker = blocker;
  }
  void TearDown() override {
    CanvasController::buildScreensOnCreate = true;
    CanvasController::SetAnimationCount(0);
    engine::Device::SetModelName("");
    engine::Device::SetSafeAreaInsets({});
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  SceneObject* MakePopup(SceneObject* frame, const char* name, bool animated) {
    ui::PopupParts p = ui::MakePopup(&frame->transform(), name, {800, 800}, ui::palette::kCard, ui::palette::kBand, name);
    // Removed at once rather than at the end of a frame, so the popup already has no animator when
    // TestPopup is added.
    if (!animated) p.root->scene().DestroyImmediate(p.root->GetComponent<engine::Animator>());
    p.root->AddComponent<TestPopup>();
    return p.root;
  }
  // Fixed 20 ms steps: Frames(30) is 0.6 s and Frames(5) is 0.1 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(0.02f);
  }
  bool blockerShown() const { return canvas->interactionBlocker->activeSelf(); }
};

TEST_F(CanvasRulesTest, OpeningAPopupHidesTheOpenOneAtOnceWithoutItsCloseCallback) {
  CanvasController::Open(Popups::Settings);
  Frames(30);
  bool called = false;
  // Set by hand to stand for a callback still waiting on an animation. Opening another popup must
  // drop it, and the 30 frames afterwards would reveal a late call.
  settings->GetComponent<TestPopup>()->onAnimationComplete = [&] { called = true; };
  CanvasController::Open(Popups::Pause);
  EXPECT_FALSE(settings->activeSelf());
  EXPECT_TRUE(pause->activeSelf());
  Frames(30);
  EXPECT_FALSE(called);
}

TEST_F(CanvasRulesTest, AnAnimatedCloseHidesOnlyWhenItsClipEndsAndTheBlockerCoversTheWait) {
  CanvasController::Open(Popups::Settings);
  // Checked before any frame runs: the count and the blocker go up inside Open itself, leaving no
  // gap in which a tap could get through.
  EXPECT_EQ(CanvasController::AnimationCount(), 1);
  EXPECT_TRUE(blockerShown());
  // The cast drops a part frame, so three more are added to be sure the clip's end has been
  // handled.
  Frames(int(ui::kPopupOpenSeconds / 0.02f) + 3);
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  EXPECT_FALSE(blockerShown());
  int calls = 0;
  CanvasController::ClosePopup(Popups::Settings, [&] { ++calls; });
  EXPECT_EQ(CanvasController::AnimationCount(), 1);
  Frames(5);
  EXPECT_TRUE(settings->activeSelf()) << "still closing";
  EXPECT_TRUE(blockerShown());
  EXPECT_EQ(calls, 0);
  // Together with the five frames already run, this goes 0.1 s beyond the length of the close
  // clip.
  Frames(int(ui::kPopupCloseSeconds / 0.02f));
  EXPECT_FALSE(settings->activeSelf());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  EXPECT_FALSE(blockerShown());
}

TEST_F(CanvasRulesTest, TheAnimationsRunOnRealTimeWhileTheGameIsPaused) {
  engine::Time::SetTimeScale(0);
  CanvasController::Open(Popups::Settings);
  Frames(int(ui::kPopupOpenSeconds / 0.02f) + 3);
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  // Restored here because this fixture's TearDown does not touch the time scale.
  engine::Time::SetTimeScale(1);
}

TEST_F(CanvasRulesTest, AScreenWithoutAnimatorOpensAndClosesAtOnceAndLeavesTheCountAlone) {
  CanvasController::Open(Popups::Pause);
  EXPECT_TRUE(pause->activeSelf());
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  bool closed = false;
  CanvasController::ClosePopup(Popups::Pause, [&] { closed = true; });
  // No frame has run since ClosePopup, so both the hiding and the callback happen inside the call.
  EXPECT_FALSE(pause->activeSelf());
  EXPECT_TRUE(closed);
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
}

TEST_F(CanvasRulesTest, ClosingAScreenThatIsNotShownRunsTheCallbackAtOnce) {
  bool closed = false;
  CanvasController::ClosePopup(Popups::Settings, [&] { closed = true; });
  EXPECT_TRUE(closed);
  closed = false;
  // A missing screen still runs the callback, so a caller waiting to continue is not left stuck.
  CanvasController::ClosePopup(Popups::Victory, [&] { closed = true; });  // no such screen here
  EXPECT_TRUE(closed);
}

TEST_F(CanvasRulesTest, ANegativeCountIsReportedAndStoredAsZero) {
  // The capture receives warnings even though SetUp limits the console to errors.
  engine::LogCapture log;
  CanvasController::SetAnimationCount(-1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Negative animationCount!"), 1);
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  EXPECT_FALSE(blockerShown());
  CanvasController::SetLoadingCount(-2);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Negative loadingCount!"), 1);
  EXPECT_EQ(CanvasController::LoadingCount(), 0);
}

TEST_F(CanvasRulesTest, AnUnknownScreenIsReportedAndTheOthersAreStillHidden) {
  CanvasController::Open(Popups::Pause);
  engine::LogCapture log;
  // There is no Revive popup in the list, yet Pause is hidden all the same: a failed open leaves
  // no popup showing.
  CanvasController::Open(Popups::Revive);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No Popup with name: Revive"), 1);
  EXPECT_FALSE(pause->activeSelf());
  CanvasController::Open(Overlays::Replay);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No Overlay with name: Replay"), 1);
  CanvasController::Open(Panels::Skins);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No panel with name: Skins"), 1);
}

TEST_F(CanvasRulesTest, NamesMatchWithoutRegardToCaseAndTypedAccessFindsTheComponent) {
  CanvasController::Open(Panels::Main);
  EXPECT_TRUE(main->activeSelf()) << "\"main\" is the Main panel";
  EXPECT_EQ(CanvasController::GetPanel<TestPanel>(), main->GetComponent<TestPanel>());
  EXPECT_EQ(CanvasController::GetPopup<TestPopup>(), settings->GetComponent<TestPopup>());  // first in order
  EXPECT_EQ(CanvasController::GetPanel<TestPopup>(), nullptr);
}

TEST_F(CanvasRulesTest, ReopeningTheShownPopupPlaysItsOpenAgain) {
  CanvasController::Open(Popups::Settings);
  Frames(30);
  auto* popup = settings->GetComponent<TestPopup>();
  EXPECT_EQ(popup->opens, 1);
  CanvasController::Open(Popups::Settings);
  // A count of 2 means the popup was switched off and on again, since opens rises only in
  // OnEnable. The animation count stays at 1, so the restart is not counted twice.
  EXPECT_EQ(popup->opens, 2);
  EXPECT_EQ(CanvasController::AnimationCount(), 1) << "the open animation runs again";
  EXPECT_TRUE(popup->isAnimating());
}

TEST_F(CanvasRulesTest, AScreenHiddenMidAnimationGivesItsCountBack) {
  CanvasController::Open(Popups::Settings);
  EXPECT_EQ(CanvasController::AnimationCount(), 1);
  // The clip never reaches its end here, so hiding the screen has to hand back the count, or the
  // blocker would keep covering the canvas.
  CanvasController::CloseAllPopups();
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  EXPECT_FALSE(blockerShown()) << "the blocker does not stay up for good";
  CanvasController::Open(Popups::Settings);
  Frames(30);
  bool closed = false;
  CanvasController::ClosePopup(Popups::Settings, [&] { closed = true; });
  CanvasController::Open(Popups::Pause);  // cuts the close short
  EXPECT_EQ(CanvasController::AnimationCount(), 0);
  EXPECT_FALSE(closed) << "a close cut short never runs its callback";
}

TEST_F(CanvasRulesTest, AnIPhoneElevenInLandscapeGetsItsFixedInsets) {
  // No insets are set on the device, so the values checked below can come only from the model
  // name.
  engine::Device::SetModelName("iPhone11,2");
  engine::Device::SetScreenSize({2436, 1125});
  canvas->MakeCanvasFitIPhoneX();
  const engine::PixelRect s = CanvasController::safeAreaRect;
  EXPECT_FLOAT_EQ(s.x, 132);
  EXPECT_FLOAT_EQ(s.y, 48);
  EXPECT_FLOAT_EQ(2436 - (s.x + s.width), 132);
  EXPECT_FLOAT_EQ(1125 - (s.y + s.height), 48);
  engine::RectTransform& frame = *canvas->narrowViewScaler;
  // Canvas 1920 units high: the frame is the safe area in canvas units, centred on it.
  const float cw = 1920.0f / 1125 * 2436;
  // One pixel is 1920 / 1125 = 1.7067 canvas units, so 2436 - 264 = 2172 pixels give a width of
  // about 3706.9, and 1125 - 96 = 1029 pixels give a height of about 1756.2.
  EXPECT_NEAR(frame.sizeDelta.x, cw * (2436 - 264) / 2436, 0.01f);
  EXPECT_NEAR(frame.sizeDelta.y, 1920.0f * (1125 - 96) / 1125, 0.01f);
  // The left and right insets are equal, so the frame is not shifted sideways.
  EXPECT_NEAR(frame.anchoredPosition.x, 0, 1e-3f);
}

TEST_F(CanvasRulesTest, ANotchedPortraitPhoneKeepsTheScreensInsideTheSafeArea) {
  engine::Device::SetModelName("Test Phone");
  engine::Device::SetScreenSize({1080, 2340});
  engine::Device::SetSafeAreaInsets({0, 0, 132, 63});  // left, right, top, bottom
  canvas->MakeCanvasFitIPhoneX();
  engine::RectTransform& frame = *canvas->narrowViewScaler;
  EXPECT_EQ(frame.anchorMin, engine::Vec2(0.5f));
  EXPECT_NEAR(frame.sizeDelta.x, 1080, 1e-3f);
  // One pixel is one canvas unit here. The height is 2340 - 195 = 2145, and the centre moves by
  // (63 - 132) / 2 = -34.5, which is downwards.
  EXPECT_NEAR(frame.sizeDelta.y, 2340 - 132 - 63, 1e-3f);
  EXPECT_NEAR(frame.anchoredPosition.y, (63 - 132) / 2.0f, 1e-3f) << "moved down, away from the notch";
}

TEST_F(CanvasRulesTest, APortraitScreenNotNarrowerThanTheDesignKeepsTheFrameStretched) {
  engine::Device::SetModelName("Test Tablet");
  // The ratio is 1200 / 1600 = 0.75, against about 0.46 for the phone above. At this shape the
  // frame keeps filling its parent in spite of the 40 pixel top inset.
  engine::Device::SetScreenSize({1200, 1600});
  engine::Device::SetSafeAreaInsets({0, 0, 40, 0});
  canvas->MakeCanvasFitIPhoneX();
  engine::RectTransform& frame = *canvas->narrowViewScaler;
  EXPECT_EQ(frame.anchorMin, engine::Vec2(0));
  EXPECT_EQ(frame.anchorMax, engine::Vec2(1));
  EXPECT_EQ(frame.sizeDelta, engine::Vec2(0));
}

}  // namespace
}  // namespace trickshot::ui_tests
