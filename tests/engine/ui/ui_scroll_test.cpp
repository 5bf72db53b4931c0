// Scroll views: elastic return over time, inertia that decays, rubber-band drags, clamping, and a
// drag over a button that scrolls instead of clicking.
#include "engine/ui/scroll_view.h"
#include "tests/engine/ui/ui_test_util.h"

namespace engine::testing_ui {
namespace {

// The base fixture is constructed first, so the engine and the UI system exist when MakeCanvas
// runs in the member initializer. SetUp then builds a view 1000 units tall over content 3000 tall,
// which leaves 3000 - 1000 = 2000 units of vertical travel.
struct ScrollTest : UiFixture {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = nullptr;
  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  void SetUp() override {
    view = Child("View", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 1000});
    view->sceneObject().AddComponent<Image>();
    view->sceneObject().AddComponent<RectMask>();
    // Both anchors lie on the view's top edge, so the size's x of 0 means as wide as the view,
    // while its y of 3000 is the full height.
    content = Child("Content", &view->transform(), {0, 1}, {1, 1}, {0, 0}, {0, 3000});
    // With the pivot on the content's top edge, anchoredPosition.y of 0 lines both tops up, a
    // positive y moves the content up, and 2000 shows its bottom.
    content->pivot = {0.5f, 1};
    scroll = view->sceneObject().AddComponent<ScrollRect>();
    scroll->content = content;
    // The first two tests call Step without running a frame, so the rects have to be laid out
    // here.
    ui.Layout();
  }
};

TEST_F(ScrollTest, ElasticEdgeSpringsBackOverTime) {
  content->anchoredPosition.y = -300;  // pulled down past the top edge
  // The result is the correction that leads back into range, so its sign is opposite to the
  // position's: -300 gives +300.
  EXPECT_NEAR(scroll->OutOfBounds().y, 300, 1e-3f);
  float previous = 300;
  for (int i = 0; i < 6; ++i) {  // 0.1 s: moving back, never past the edge
    scroll->Step(1.0f / 60.0f);
    const float now = scroll->OutOfBounds().y;
    EXPECT_LT(now, previous);
    EXPECT_GE(now, 0);
    previous = now;
  }
  EXPECT_GT(previous, 10) << "a spring, not a jump";
  for (int i = 0; i < 60; ++i) scroll->Step(1.0f / 60.0f);
  EXPECT_NEAR(scroll->OutOfBounds().y, 0, 0.5f);
  EXPECT_NEAR(content->anchoredPosition.y, 0, 0.5f);
  // This compares exactly: the spring has to finish with its velocity at zero, not merely close to
  // it.
  EXPECT_EQ(scroll->velocity(), Vec2(0));
}

TEST_F(ScrollTest, InertiaDecaysByTheDecelerationRate) {
  content->anchoredPosition.y = 1000;  // in the middle of the range (0..2000)
  // At this speed the content coasts about 173 units in the first second and about 200 in all, so
  // it stays well inside the range and the elastic edge plays no part.
  scroll->SetVelocity({0, 400});
  const float dt = 1.0f / 50.0f;
  float travelled = 0;
  for (int i = 0; i < 50; ++i) {
    const float before = content->anchoredPosition.y;
    scroll->Step(dt);
    travelled += content->anchoredPosition.y - before;
  }
  EXPECT_NEAR(scroll->velocity().y, 400 * 0.135f, 1.0f) << "one second leaves decelerationRate of the speed";
  // The integral of 400 * 0.135^t over one second.
  EXPECT_NEAR(travelled, 400 * (1 - 0.135f) / -std::log(0.135f), 8.0f);
  // Decay alone would leave 400 * 0.135^9 after these further 8 seconds, tiny but above zero, so
  // the exact check below needs Step to cut small speeds off.
  for (int i = 0; i < 400; ++i) scroll->Step(dt);
  EXPECT_EQ(scroll->velocity().y, 0) << "it comes to rest";
  scroll->inertia = false;
  scroll->SetVelocity({0, 400});
  // With inertia on, a step at this speed would move the content by nearly 8 units.
  const float rest = content->anchoredPosition.y;
  scroll->Step(dt);
  EXPECT_EQ(content->anchoredPosition.y, rest);
}

TEST_F(ScrollTest, PointerDragsScrollsRubberBandsAndFlicks) {
  Frame();
  const float s = canvas->scaleFactor();
  const Vec2 at = Centre(*view);
  Press(at);
  Move(at + Vec2(0, 20));   // past the drag threshold: the drag begins here
  Move(at + Vec2(0, 220));  // 200 pixels further up
  EXPECT_TRUE(scroll->dragging());
  // The travel counts from where the drag began, so the first 20 pixels are left out. Dividing by
  // the scale turns pixels into canvas units: at a scale of 0.5, 200 pixels are 400 units.
  EXPECT_NEAR(content->anchoredPosition.y, 200 / s, 0.5f);
  Release(at + Vec2(0, 220));
  EXPECT_FALSE(scroll->dragging());
  EXPECT_GT(scroll->velocity().y, 0) << "the flick keeps going";
  const float released = content->anchoredPosition.y;
  Frame();
  EXPECT_GT(content->anchoredPosition.y, released);

  // Dragging down past the top edge moves the content less than the pointer.
  scroll->StopMovement();
  // The second drag has to start at rest on the top edge, with nothing left of the flick.
  content->anchoredPosition.y = 0;
  Frame();
  Press(at);
  Move(at - Vec2(0, 20));
  Move(at - Vec2(0, 420));
  const float pulled = -content->anchoredPosition.y;
  EXPECT_GT(pulled, 0);
  // The drag covers 420 - 20 = 400 pixels past its start. At a scale of 0.5 that is 800 units, and
  // the content must have moved less than 640.
  EXPECT_LT(pulled, 400 / s * 0.8f);
  Release(at - Vec2(0, 420));
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_NEAR(content->anchoredPosition.y, 0, 0.5f) << "and springs back once let go";
}

TEST_F(ScrollTest, ClampedContentNeverLeavesItsLimits) {
  scroll->movementType = MovementType::Clamped;
  Frame();
  const Vec2 at = Centre(*view);
  Press(at);
  Move(at - Vec2(0, 20));
  Move(at - Vec2(0, 500));
  EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3f);
  Release(at - Vec2(0, 500));
  // This is checked both ways: setting 0 must give a position of 2000, and reading the value back
  // must give 0.
  scroll->SetVerticalNormalizedPosition(0);  // the bottom of the content in view
  EXPECT_NEAR(content->anchoredPosition.y, 2000, 1e-2f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
}

TEST_F(ScrollTest, DragThatStartsOnAButtonScrollsInsteadOfClicking) {
  RectTransform* row = Child("Row", &content->transform(), {0.5f, 1}, {0.5f, 1}, {0, -200}, {600, 200});
  row->sceneObject().AddComponent<Image>();
  auto* button = row->sceneObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Subscribe([&] { ++clicks; });
  Frame();
  const Vec2 at = Centre(*row);
  Press(at);
  EXPECT_TRUE(button->isPressed());
  Move(at + Vec2(0, 30));
  EXPECT_FALSE(button->isPressed()) << "the scroll view took the press";
  Move(at + Vec2(0, 60));
  // The row moves along with the pointer, so the click has to be withheld because the press was
  // lost, not because the pointer left the button.
  Release(at + Vec2(0, 60));
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(content->anchoredPosition.y, 0);
  scroll->StopMovement();
  Frame();
  // The row has scrolled since the first press, so its centre is read again. The movement was
  // stopped beforehand to keep it from drifting away between press and release.
  Tap(Centre(*row));
  EXPECT_EQ(clicks, 1) << "a tap still clicks";
}

}  // namespace
}  // namespace engine::testing_ui
