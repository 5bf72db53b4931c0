// A sample UI screen with every kind of element: a rounded panel, a bold Chinese title, a caption,
// a wrapped paragraph, a filled bar, a radial gauge, a toggle and two buttons, on a 1080x1920
// reference canvas. The screenshot program draws it; the tests lay the same screen out headless to
// know where each element must appear.
#pragma once

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace engine::sample {

// Colours the screenshot test looks for.
inline constexpr Color kBackground{0.10f, 0.12f, 0.20f, 1};
inline constexpr Color kPanel{0.96f, 0.95f, 0.92f, 1};
inline constexpr Color kTitle{0.13f, 0.14f, 0.20f, 1};
inline constexpr Color kBarTrack{0.78f, 0.78f, 0.80f, 1};
inline constexpr Color kBarFill{0.20f, 0.72f, 0.32f, 1};
inline constexpr Color kGauge{0.20f, 0.45f, 0.90f, 1};
inline constexpr Color kRetry{0.90f, 0.30f, 0.25f, 1};
inline constexpr Color kResume{0.25f, 0.50f, 0.95f, 1};
inline constexpr Color kCheck{0.20f, 0.72f, 0.32f, 1};

struct SampleScreen {
  Canvas* canvas = nullptr;
  Image* panel = nullptr;
  Text* title = nullptr;       // "关卡3完成"
  Text* caption = nullptr;     // "暂停"
  Text* paragraph = nullptr;   // wrapped Chinese and Latin
  Image* barTrack = nullptr;
  Image* barFill = nullptr;    // horizontal fill 0.7
  Image* gauge = nullptr;      // radial fill 0.6 on a circle
  Toggle* toggle = nullptr;
  Image* toggleBox = nullptr;
  Image* toggleCheck = nullptr;
  Button* retry = nullptr;     // "Try again"
  Text* retryLabel = nullptr;
  Button* resume = nullptr;    // "继续"
};

// Builds the screen in `scene` (the scene's engine needs a UISystem).
SampleScreen Build(Scene& scene);

}  // namespace engine::sample
