// The input state: primary pointer, multi-touch switch, back key, focus loss.
#include "engine/platform/input.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(InputState, PrimaryPointerPressHoldRelease) {
  InputState in;
  in.BeginFrame();
  in.PointerPressed(InputState::kMouse, {10, 20});
  EXPECT_TRUE(in.pointerDown());
  EXPECT_TRUE(in.pointerHeld());
  EXPECT_FALSE(in.pointerUp());
  EXPECT_EQ(in.pointerPosition(), Vec2(10, 20));
  // BeginFrame clears the press and release edges but keeps the held state and position, so it
  // must run before the frame's events are fed in.
  in.BeginFrame();
  in.PointerMoved(InputState::kMouse, {15, 25});
  EXPECT_FALSE(in.pointerDown());
  EXPECT_TRUE(in.pointerHeld());
  EXPECT_EQ(in.pointerPosition(), Vec2(15, 25));
  in.BeginFrame();
  in.PointerReleased(InputState::kMouse, {16, 26});
  EXPECT_TRUE(in.pointerUp());
  EXPECT_FALSE(in.pointerHeld());
  in.BeginFrame();
  EXPECT_FALSE(in.pointerUp());
}

// Both edges are recorded separately from the held state, so a tap shorter than a frame is still
// seen although the pointer ends up not held.
TEST(InputState, PressAndReleaseInOneFrameShowBoth) {
  InputState in;
  in.BeginFrame();
  in.PointerPressed(InputState::kMouse, {1, 1});
  in.PointerReleased(InputState::kMouse, {1, 1});
  EXPECT_TRUE(in.pointerDown());
  EXPECT_TRUE(in.pointerUp());
  EXPECT_FALSE(in.pointerHeld());
}

TEST(InputState, SecondFingerIsIgnoredUnlessMultiTouchIsOn) {
  InputState in;
  in.BeginFrame();
  in.PointerPressed(7, {100, 100});
  in.PointerPressed(8, {300, 300});
  EXPECT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.pointerPosition(), Vec2(100, 100));
  // Finger 8 was never accepted as a touch, so its movement must not reach the pointer.
  in.PointerMoved(8, {310, 310});
  EXPECT_EQ(in.pointerPosition(), Vec2(100, 100)) << "only the first touch drives the pointer";
  in.PointerReleased(7, {100, 100});
  EXPECT_TRUE(in.pointerUp());

  InputState multi;
  multi.SetMultiTouchEnabled(true);
  multi.BeginFrame();
  multi.PointerPressed(7, {100, 100});
  multi.PointerPressed(8, {300, 300});
  EXPECT_EQ(multi.touches().size(), 2u);
  EXPECT_EQ(multi.pointerPosition(), Vec2(100, 100)) << "the primary pointer is still the first touch";
  multi.BeginFrame();
  multi.PointerReleased(8, {300, 300});
  // Lifting the second finger is no release of the primary pointer, which still belongs to finger
  // 7.
  EXPECT_FALSE(multi.pointerUp());
  // An ended touch stays in the list for the rest of its frame so that readers can see it end; the
  // next BeginFrame drops it.
  EXPECT_TRUE(multi.touches()[1].ended);
  multi.BeginFrame();
  EXPECT_EQ(multi.touches().size(), 1u);
}

TEST(InputState, BackKeyDownOnlyOnTheFrameItWentDown) {
  InputState in;
  in.BeginFrame();
  in.KeyPressed(Key::Back);
  EXPECT_TRUE(in.keyDown(Key::Back));
  in.BeginFrame();
  // The key is already held, so a repeated press adds no new down edge.
  in.KeyPressed(Key::Back);  // key repeat
  EXPECT_FALSE(in.keyDown(Key::Back));
  EXPECT_TRUE(in.keyHeld(Key::Back));
  in.KeyReleased(Key::Back);
  EXPECT_TRUE(in.keyUp(Key::Back));
}

TEST(InputState, LosingFocusReleasesWhatIsHeld) {
  InputState in;
  in.BeginFrame();
  in.PointerPressed(InputState::kMouse, {5, 5});
  in.KeyPressed(Key::Space);
  in.BeginFrame();
  // Releasing everything raises the same up edge as a real release, so code waiting for the
  // pointer to come up is not left hanging.
  in.ReleaseAll();
  EXPECT_TRUE(in.pointerUp());
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_FALSE(in.keyHeld(Key::Space));
}

TEST(Input, ReadsTheInstalledState) {
  InputState mine;
  // Input keeps a pointer to this local state, so it must be detached before the test ends. Button
  // 0 reads the primary pointer.
  Input::SetState(&mine);
  mine.BeginFrame();
  mine.PointerPressed(InputState::kMouse, {3, 4});
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::mousePosition(), Vec2(3, 4));
  Input::SetState(nullptr);
  // With no state installed, queries answer false.
  EXPECT_FALSE(Input::GetMouseButton(0));
}

}  // namespace
}  // namespace engine
