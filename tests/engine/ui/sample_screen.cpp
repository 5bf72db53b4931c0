/*
 * Builds a fixed sample screen in code: a canvas with one rounded panel holding texts, a progress
 * bar, a round gauge, a toggle and two buttons. Build works from the top down, because each new
 * object needs its parent's transform. Small helpers place an object and add its graphic, and the
 * parts a caller may want to reach are returned as raw pointers in a SampleScreen. Later siblings
 * are given positions by hand, so moving or resizing one does not shift the others.
 */
#include "tests/engine/ui/sample_screen.h"

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::sample {

namespace {

// Both anchors get the same point of the parent. Callers that want the child to fill its parent
// call Stretch afterwards; called earlier, it would be overwritten here.
SceneObject* Child(Scene& scene, const char* name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  SceneObject* o = scene.CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return o;
}

Image* Rounded(SceneObject* o, const Color& color, float radius) {
  auto* image = o->AddComponent<Image>();
  image->color = color;
  image->shape = ImageShape::RoundedRect;
  image->cornerRadius = radius;
  return image;
}

Text* Label(SceneObject* o, const char* text, float size, const Color& color, bool bold, TextAnchor alignment) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = alignment;
  return t;
}

// Joins the other helpers: a rounded image, a Button on the same object and a stretched caption as
// its child. The caption is handed back through label, which is written without a check and so
// must not be null.
Button* MakeButton(Scene& scene, Transform* parent, const char* name, Vec2 position, const Color& color,
                   const char* caption, Text** label) {
  SceneObject* o = Child(scene, name, parent, {0.5f, 0.5f}, position, {640, 150});
  // Half the height of 150, so the ends are full half circles. Change the two together.
  Rounded(o, color, 75);
  auto* button = o->AddComponent<Button>();
  SceneObject* l = Child(scene, "Label", &o->transform(), {0.5f, 0.5f}, {0, 0}, {600, 130});
  RectOf(*l).Stretch();
  *label = Label(l, caption, 64, Color::White(), true, TextAnchor::MiddleCenter);
  return button;
}

}  // namespace

SampleScreen Build(Scene& scene) {
  SampleScreen s;
  SceneObject* root = scene.CreateObject("Canvas");
  root->AddComponent<RectTransform>();
  s.canvas = root->AddComponent<Canvas>();
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0;
  Transform* top = &root->transform();

  // Against the 1080x1920 reference, a centred 920x1500 panel leaves 80 at each side and 210 above
  // and below.
  SceneObject* panel = Child(scene, "Panel", top, {0.5f, 0.5f}, {0, 0}, {920, 1500});
  s.panel = Rounded(panel, kPanel, 56);
  Transform* p = &panel->transform();

  SceneObject* title = Child(scene, "Title", p, {0.5f, 1}, {0, -140}, {860, 160});
  s.title = Label(title, "关卡3完成", 120, kTitle, true, TextAnchor::MiddleCenter);

  SceneObject* caption = Child(scene, "Caption", p, {0.5f, 1}, {0, -290}, {860, 100});
  s.caption = Label(caption, "暂停", 80, kRetry, false, TextAnchor::MiddleCenter);

  // The 18 full-width characters at size 46 need about 828 units, more than the width of 800, so
  // even the Chinese part does not fit on one line. The text also mixes two scripts in one label.
  SceneObject* paragraph = Child(scene, "Paragraph", p, {0.5f, 1}, {0, -470}, {800, 200});
  s.paragraph = Label(paragraph, "拖动瞄准，向上拖动以扩展手榴弹射程。Rockets explode on impact!", 46, kTitle, false,
                      TextAnchor::UpperLeft);

  SceneObject* track = Child(scene, "BarTrack", p, {0.5f, 1}, {0, -660}, {760, 60});
  s.barTrack = Rounded(track, kBarTrack, 30);
  // Made a child of the track and stretched, so it takes the track's size and the zero size passed
  // here does not matter. The fill amount then shows 0.7 of the 760 width, about 532.
  SceneObject* fill = Child(scene, "BarFill", &track->transform(), {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectOf(*fill).Stretch();
  s.barFill = Rounded(fill, kBarFill, 30);
  s.barFill->type = ImageType::Filled;
  s.barFill->fillMethod = FillMethod::Horizontal;
  s.barFill->fillAmount = 0.7f;

  SceneObject* ring = Child(scene, "GaugeTrack", p, {0.5f, 1}, {-230, -860}, {220, 220});
  Image* track360 = ring->AddComponent<Image>();
  track360->color = kBarTrack;
  track360->shape = ImageShape::Circle;
  // Lies over a full circle of the same size. Filled to 0.6 it covers 216 degrees, and the track's
  // colour shows through in the rest.
  SceneObject* gauge = Child(scene, "Gauge", &ring->transform(), {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectOf(*gauge).Stretch();
  s.gauge = gauge->AddComponent<Image>();
  s.gauge->color = kGauge;
  s.gauge->shape = ImageShape::Circle;
  s.gauge->type = ImageType::Filled;
  s.gauge->fillMethod = FillMethod::Radial360;
  s.gauge->fillOrigin = 2;  // from the top
  s.gauge->fillAmount = 0.6f;

  SceneObject* toggle = Child(scene, "Toggle", p, {0.5f, 1}, {170, -860}, {360, 120});
  s.toggle = toggle->AddComponent<Toggle>();
  SceneObject* box = Child(scene, "Box", &toggle->transform(), {0, 0.5f}, {60, 0}, {110, 110});
  s.toggleBox = Rounded(box, kBarTrack, 24);
  SceneObject* check = Child(scene, "Check", &box->transform(), {0.5f, 0.5f}, {0, 0}, {70, 70});
  s.toggleCheck = check->AddComponent<Image>();
  s.toggleCheck->color = kCheck;
  s.toggleCheck->shape = ImageShape::Circle;
  // The toggle is linked to its graphics here, after both exist: the box is its target graphic and
  // the check mark its own graphic.
  s.toggle->targetGraphic = s.toggleBox;
  s.toggle->graphic = s.toggleCheck;
  SceneObject* toggleLabel = Child(scene, "Label", &toggle->transform(), {1, 0.5f}, {-110, 0}, {220, 110});
  Label(toggleLabel, "音效", 64, kTitle, false, TextAnchor::MiddleLeft);

  Text* label = nullptr;
  // MakeButton anchors to the panel's centre, so these y values count from the middle, unlike the
  // rows above, which are anchored to the top. The buttons are 200 apart and 150 high, leaving a
  // gap of 50.
  s.retry = MakeButton(scene, p, "Retry", {0, -340}, kRetry, "Try again", &label);
  // Must be stored before the next call, which reuses the same variable for the second caption.
  // That second label is not returned.
  s.retryLabel = label;
  s.resume = MakeButton(scene, p, "Resume", {0, -540}, kResume, "继续", &label);
  return s;
}

}  // namespace engine::sample
