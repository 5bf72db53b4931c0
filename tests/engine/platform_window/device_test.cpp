// Device facts: safe area emulation, model name, web addresses; the frame timer.
#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/frame_timer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Device, SafeAreaFollowsInsetsAndScreenSize) {
  Device::SetScreenSize({1080, 2340});
  Device::SetSafeAreaInsets({});
  EXPECT_EQ(Device::safeArea(), (PixelRect{0, 0, 1080, 2340}));
  Device::SetSafeAreaInsets({.left = 0, .right = 0, .top = 132, .bottom = 63});  // a notched phone
  // The origin is at the bottom left, so y is the bottom inset, 63, and the height is 2340 - 132 -
  // 63 = 2145. The area's top edge is then at 2208, which leaves y = 2300 outside.
  EXPECT_EQ(Device::safeArea(), (PixelRect{0, 63, 1080, 2145}));
  EXPECT_FALSE(Device::safeArea().Contains({540, 2300})) << "under the notch";
  EXPECT_TRUE(Device::safeArea().Contains({540, 1000}));
  // A negative inset counts as zero, and a right inset wider than the 1080 pixel screen shrinks
  // the width to zero.
  Device::SetSafeAreaInsets({.left = -5, .right = 2000, .top = 0, .bottom = 0});
  EXPECT_EQ(Device::safeArea().width, 0) << "insets never make a negative area";
  EXPECT_EQ(Device::safeArea().x, 0);
  Device::SetSafeAreaInsets({});
}

TEST(Device, ModelNameIsNeverEmptyAndCanBeEmulated) {
  EXPECT_FALSE(Device::modelName().empty());
  Device::SetModelName("Test Phone 9");
  EXPECT_EQ(Device::modelName(), "Test Phone 9");
  // An empty name ends the emulation instead of becoming the model name.
  Device::SetModelName("");
  EXPECT_NE(Device::modelName(), "Test Phone 9");
}

TEST(Device, OpenUrlAcceptsOnlyWebAndMailAddresses) {
  std::vector<std::string> opened;
  Device::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  LogCapture log;
  EXPECT_TRUE(Device::OpenURL("https://example.org/privacy"));
  EXPECT_TRUE(Device::OpenURL("mailto:help@example.org"));
  EXPECT_FALSE(Device::OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(Device::OpenURL(""));
  EXPECT_FALSE(Device::OpenURL("https://example.org/a b"));
  // The opener ran only for the two accepted addresses; the three refused ones each left a warning
  // instead.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "not opened"), 3);
  // The opener holds a reference to the local vector, so it has to be removed before the test
  // returns.
  Device::SetUrlOpener(nullptr);
}

TEST(FrameTimer, AveragesOverTheRecentWindowAndCountsSlowFrames) {
  FrameTimer t;
  // With no frames yet the rate is zero, not a division by zero.
  EXPECT_EQ(t.averageFps(), 0);
  for (int i = 0; i < FrameTimer::kWindow; ++i) t.AddFrame(0.050);  // slow start
  for (int i = 0; i < FrameTimer::kWindow; ++i) t.AddFrame(0.010);
  // The second loop has pushed every 50 ms frame out of the window, so the recent average is 10
  // ms. The total average still covers both halves: (50 + 10) / 2 = 30 ms.
  EXPECT_NEAR(t.averageMs(), 10, 1e-9);
  EXPECT_NEAR(t.averageFps(), 100, 1e-6);
  EXPECT_NEAR(t.totalAverageMs(), 30, 1e-9);
  EXPECT_NEAR(t.maxMs(), 50, 1e-9);
  // Slow frames are counted over the whole run, and a 50 ms frame counts towards both thresholds.
  EXPECT_EQ(t.framesOver16ms(), FrameTimer::kWindow);
  EXPECT_EQ(t.framesOver33ms(), FrameTimer::kWindow);
  EXPECT_EQ(t.frames(), 2 * FrameTimer::kWindow);
}

}  // namespace
}  // namespace engine
