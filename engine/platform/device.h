// Device facts and system calls: screen size, safe area (settable, to emulate notched phones),
// model name, opening a web address, quitting.
#pragma once

#include "engine/core/math.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// A pixel rectangle, origin bottom left.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const PixelRect&) const = default;
};

// Insets from each screen edge, in pixels (a notch is a top inset).
struct SafeAreaInsets {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class Device {
 public:
  // The drawable size in pixels (the window keeps it current).
  static Vec2 screenSize();
  static void SetScreenSize(const Vec2& pixels);

  // The part of the screen free of notches and rounded corners, in pixels, origin bottom left.
  static PixelRect safeArea();
  // Emulates a device's insets (clamped so the area never goes negative).
  static void SetSafeAreaInsets(const SafeAreaInsets& insets);
  static SafeAreaInsets safeAreaInsets();

  // The device's model name ("Pixel 7", or the computer's product name); never empty.
  static std::string modelName();
  // Overrides the model name (tests, device emulation); empty restores the real one.
  static void SetModelName(std::string name);

  // Opens a web address in the system browser. Only http, https and mailto addresses are
  // accepted; false (and a warning) otherwise or when the system refuses.
  static bool OpenURL(std::string_view url);
  // Replaces how addresses are opened (headless runs and tests log instead); null restores it.
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);

  // Asks the running engine to quit at the end of the frame.
  static void Quit();
};

}  // namespace engine
