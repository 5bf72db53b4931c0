// Layout of anchored rectangles under two window sizes, the scaler's modes, the notched safe area
// and local-position round trips.
#include "tests/engine/ui/ui_test_util.h"

namespace engine::testing_ui {
namespace {

using LayoutTest = UiFixture;

// Compares laid-out screen rectangles with values worked out by hand, to within a hundredth of a
// pixel. The tests build anchored elements in canvas units, set a window size and call Layout()
// directly, as nothing has to be drawn. A new size, inset or position shows in the rectangles only
// after the next Layout(). Rectangles are in window pixels with y growing upwards from the bottom,
// so offsets from the top edge are negative.
void ExpectRect(const engine::Rect& got, const engine::Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

TEST_F(LayoutTest, AnchoredRectanglesFollowTheWindowAtTwoSizes) {
  Canvas* canvas = MakeCanvas({1080, 1920}, 0);  // match width
  Transform* root = &canvas->transform();
  RectTransform* topLeft = Child("TopLeft", root, {0, 1}, {0, 1}, {20, -30}, {200, 100});
  // The anchored position places the pivot, so with the pivot in the top left corner, (20, -30) is
  // the gap from the canvas's corner to the element's.
  topLeft->pivot = {0, 1};
  RectTransform* strip = Child("Strip", root, {0, 0}, {1, 0});
  strip->pivot = {0.5f, 0};
  // Across the stretched axis the offsets are margins from both sides: 10 units in from the left
  // and 10 from the right.
  strip->SetOffsetMin({10, 0});
  strip->SetOffsetMax({-10, 150});
  RectTransform* centred = Child("Centred", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {300, 300});
  RectTransform* inner = Child("Inner", &centred->transform(), {1, 1}, {1, 1}, {0, 0}, {50, 50});
  inner->pivot = {1, 1};

  // The same elements are laid out at both sizes, so anything kept from the first would show up in
  // the second.
  for (const Vec2 screen : {Vec2(540, 1170), Vec2(720, 1280)}) {
    SetScreen(int(screen.x), int(screen.y));
    ui.Layout();
    const float s = screen.x / 1080;
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-5f);
    // The width is fixed at 1080 units and the height follows: 1170 / 0.5 = 2340, then 1280 /
    // (2/3) = 1920.
    EXPECT_NEAR(canvas->size().y, screen.y / s, 1e-3f);
    const float W = screen.x, H = screen.y;
    ExpectRect(topLeft->ScreenRect(), {20 * s, H - 30 * s - 100 * s, 200 * s, 100 * s}, "top left");
    ExpectRect(strip->ScreenRect(), {10 * s, 0, W - 20 * s, 150 * s}, "bottom strip");
    ExpectRect(centred->ScreenRect(), {W / 2 - 150 * s, H / 2 + 100 * s - 150 * s, 300 * s, 300 * s}, "centred");
    // The parent's top right corner is 150 units right of the window's centre and 100 + 150 = 250
    // above it. At 540x1170 that is (345, 710), so the 25 pixel square starts at (320, 685).
    ExpectRect(inner->ScreenRect(), {W / 2 + 150 * s - 50 * s, H / 2 + 250 * s - 50 * s, 50 * s, 50 * s}, "inner");
  }
}

TEST_F(LayoutTest, ScalerModes) {
  struct Case {
    CanvasScaleMode mode;
    Vec2 screen;
    float match;
    float constant;
    float want;
  };
  const Case cases[] = {
      {CanvasScaleMode::ScaleWithScreenSize, {540, 1170}, 0, 1, 0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, {540, 1170}, 1, 1, 1170.0f / 1920.0f},
      {CanvasScaleMode::ScaleWithScreenSize, {2160, 1920}, 0.5f, 1, std::sqrt(2.0f)},  // log blend of 2 and 1
      {CanvasScaleMode::ScaleWithScreenSize, {1080, 3840}, 0.5f, 1, std::sqrt(2.0f)},
      {CanvasScaleMode::ConstantPixelSize, {540, 1170}, 0, 2, 2},
  };
  for (const Case& c : cases) {
    CanvasScaler scaler;
    scaler.uiScaleMode = c.mode;
    scaler.referenceResolution = {1080, 1920};
    scaler.matchWidthOrHeight = c.match;
    scaler.scaleFactor = c.constant;
    // Blending happens on logarithms: for ratios 2 and 1 at match 0.5 the scale is 2^0.5, about
    // 1.414, where a plain average would give 1.5. The constant mode ignores the window and
    // returns its factor.
    EXPECT_NEAR(scaler.ComputeScale(c.screen), c.want, 1e-5f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

TEST_F(LayoutTest, SafeAreaFrameKeepsClearOfTheNotch) {
  Canvas* canvas = MakeCanvas();
  RectTransform* frame = Child("Frame", &canvas->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  frame->sceneObject().AddComponent<SafeAreaFitter>();
  RectTransform* header = Child("Header", &frame->transform(), {0, 1}, {1, 1}, {0, 0}, {0, 120});
  header->pivot = {0.5f, 1};
  Device::SetSafeAreaInsets({0, 0, 88, 68});  // left, right, top (notch), bottom (home bar)
  for (const Vec2 screen : {Vec2(540, 1170), Vec2(720, 1280)}) {
    SetScreen(int(screen.x), int(screen.y));
    ui.Layout();
    // Insets are window pixels and are not scaled, unlike the header's 120 units. At 540x1170 the
    // frame is 1170 - 88 - 68 = 1014 high, and with a scale of 0.5 the header is 60 high and
    // starts at 1022.
    ExpectRect(frame->ScreenRect(), {0, 68, screen.x, screen.y - 88 - 68}, "safe frame");
    const float s = canvas->scaleFactor();
    ExpectRect(header->ScreenRect(), {0, screen.y - 88 - 120 * s, screen.x, 120 * s}, "header below the notch");
  }
  // Only the insets change here; the window stays at 720x1280 from the last pass, leaving 660
  // pixels between the sides.
  Device::SetSafeAreaInsets({30, 30, 0, 0});
  ui.Layout();
  ExpectRect(frame->ScreenRect(), {30, 0, 720 - 60, 1280}, "side insets");
}

TEST_F(LayoutTest, LocalPositionAndSizeRoundTripThroughAnchors) {
  Canvas* canvas = MakeCanvas();
  RectTransform* a = Child("A", &canvas->transform(), {0.2f, 0.1f}, {0.8f, 0.3f}, {5, 7}, {10, 20});
  ui.Layout();
  a->SetLocalPosition({100, -200, 0});
  a->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 333);
  // This pass works the rectangle out from its anchors again, so the values survive only if the
  // setters stored them in anchored form. On a canvas 1080 wide the anchors span 648 units, and a
  // width of 333 needs a size offset of -315.
  ui.Layout();
  EXPECT_NEAR(a->transform().localPosition().x, 100, 1e-3f);
  EXPECT_NEAR(a->transform().localPosition().y, -200, 1e-3f);
  EXPECT_NEAR(a->rect().width, 333, 1e-3f);
  // A scaled parent scales its children on screen.
  a->transform().SetLocalScale({2, 2, 1});
  RectTransform* b = Child("B", &a->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
  ui.Layout();
  EXPECT_NEAR(b->ScreenRect().width, 40 * 2 * canvas->scaleFactor(), 1e-3f);
}

}  // namespace
}  // namespace engine::testing_ui
