/*
 * Places a small pool of element copies under a moving content rectangle, so a long list costs
 * only what the view can cover. Initialize sets the column count, Init builds the layout and the
 * pool, and from then on each LateUpdate runs Step, which turns the content position into a first
 * element index and rebinds the pool when that index changes. lastStartIdx holds the index placed
 * last, with INT_MIN meaning that nothing valid is placed. A new elementsTotalCount alone is not
 * noticed: set forceUpdate with it, or the old binding and content length stay until the next
 * placement.
 */
#include "src/ui/continuous_scroll.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace trickshot {

using namespace engine;

bool ContinuousScroll::isVertical() const {
  const ScrollRect* s = scrollRect.get();
  // A list without a ScrollRect counts as vertical.
  return !s || !s->horizontal;
}

Vec2 ContinuousScroll::TemplateSize() const {
  const UI_LevelElementBase* t = levelElementTemplate.get();
  if (!t) return Vec2(1);
  const Vec2 size = RectOf(t->sceneObject()).sizeDelta;
  // At least 1 on each axis, because EnsureElementCount divides by these sizes.
  return {std::max(size.x, 1.0f), std::max(size.y, 1.0f)};
}

Vec2 ContinuousScroll::ViewportSize() const {
  const ScrollRect* s = scrollRect.get();
  if (!s) return Vec2(0);
  const RectTransform* view = s->viewport ? s->viewport.get() : s->GetComponent<RectTransform>();
  return view ? Vec2(view->rect().width, view->rect().height) : Vec2(0);
}

bool ContinuousScroll::ScreenIsLandscape() const {
  const Vec2 screen = Device::screenSize();
  return screen.x > screen.y;
}

void ContinuousScroll::Initialize() {
  elements.clear();
  isLandscape = ScreenIsLandscape();
  // Set before Init, which sizes both the content and the pool from columnCount.
  columnCount = lastColumnCount = isLandscape ? landscapeColumnCount : portraitColumnCount;
  Init();
  initialized_ = true;
  Step();
}

void ContinuousScroll::Init() {
  if (init) return;
  init = true;
  RectTransform* c = content.get();
  RectTransform* t = levelElementTemplate ? &RectOf(levelElementTemplate->sceneObject()) : nullptr;
  if (c && !isVertical()) {
    // The pivot sits on the leading edge, so a longer content grows away from the start and placed
    // elements keep their positions.
    c->pivot = {0, 0.5f};
    c->anchorMin = {0, 0};
    c->anchorMax = {0, 1};
    c->sizeDelta.y = 0;  // as tall as its parent
    // The template's anchors must be set before EnsureElementCount clones it: placement computes
    // positions relative to them.
    if (t) t->anchorMin = t->anchorMax = {0, 0.5f};
  } else if (c) {
    c->pivot = {0.5f, 1};
    c->anchorMin = {0, 1};
    c->anchorMax = {1, 1};
    c->anchoredPosition = {0, 0};
    if (t) t->anchorMin = t->anchorMax = {0.5f, 1};
  }
  lastStartIdx = INT_MIN;
  SetContentSize();
  EnsureElementCount();
  TryPlaceElements(true);
}

void ContinuousScroll::LateUpdate() {
  if (initialized_) Step();
}

void ContinuousScroll::Step() {
  const bool wasLandscape = isLandscape;
  isLandscape = ScreenIsLandscape();
  columnCount = isLandscape ? landscapeColumnCount : portraitColumnCount;
  bool force = forceUpdate || wasLandscape != isLandscape;
#ifdef TRICKSHOT_DEVELOPMENT
  if (!force) force = Input::GetKeyDown(Key::Space);  // re-place everything at will
#endif
  TryPlaceElements(force);
  forceUpdate = false;
}

void ContinuousScroll::SetContentSize() {
  RectTransform* c = content.get();
  if (!c) return;
  const Vec2 t = TemplateSize();
  // elementsTotalCount is the last index, so this is the index of the last row: one less than the
  // number of rows and equal to the number of gaps. With last index 9 and 2 columns it is 4,
  // giving 5 elements and 4 gaps along the scroll axis.
  const int rows = columnCount > 0 ? elementsTotalCount / columnCount : 0;
  const int axis = isVertical() ? 1 : 0;
  const float length = t[axis] * float(rows + 1) + spacing[axis] * float(rows) + borderTopBot.x + borderTopBot.y;
  c->sizeDelta[axis] = length;
}

void ContinuousScroll::EnsureElementCount() {
  UI_LevelElementBase* tpl = levelElementTemplate.get();
  if (!tpl) return;
  const Vec2 t = TemplateSize(), v = ViewportSize();
  // The larger need of the two axes serves both orientations. A 1000 x 1800 view with a 400 x 200
  // template gives max(3, 9) = 9, so 2 columns need (9 + 2) * 2 = 22 copies.
  const int k = std::max(int(std::ceil(v.x / t.x)), int(std::ceil(v.y / t.y)));
  const size_t needed = size_t(std::max(0, (k + 2) * columnCount));
  if (elements.size() == needed) return;
  SceneObject& original = tpl->sceneObject();
  original.SetActive(true);
  while (elements.size() < needed) {
    SceneObject* copy = Instantiate(original, original.transform().parent(), false);
    // A failed copy still takes a slot, so the loop ends; placement skips the empty handle.
    elements.emplace_back(copy ? copy->GetComponent<UI_LevelElementBase>() : nullptr);
  }
  while (elements.size() > needed) {
    if (UI_LevelElementBase* last = elements.back().get()) {
      last->sceneObject().SetActive(false);
      Destroy(&last->sceneObject());
    }
    elements.pop_back();
  }
  original.SetActive(false);
  lastStartIdx = INT_MIN;  // the new pool is bound and placed at the next placement
}

void ContinuousScroll::TryPlaceElements(bool force) {
  // The pool follows the column count and the view at every placement, forced or not: a pool
  // resized without being placed would leave unbound copies on screen.
  EnsureElementCount();
  const bool changed = force || columnCount != lastColumnCount || lastStartIdx == INT_MIN;
  lastColumnCount = columnCount;
  const Vec2 t = TemplateSize();
  const float w = t.x, h = t.y;
  const Vec2 p = content ? content->anchoredPosition : Vec2(0);
  const bool vertical = isVertical();
  // Vertical content moves to positive y as it scrolls, horizontal content to negative x. The
  // horizontal offset also starts two element widths early.
  const float offset = vertical ? p.y - borderTopBot.x : borderTopBot.x - p.x - 2 * w;
  const float stride = vertical ? h + spacing.y : w + spacing.x;
  const int C = std::max(columnCount, 1);
  // Rounded down to a whole row, so an element keeps its column while scrolling. With y 500,
  // border 20, stride 120 and 2 columns: 480 / 120 = row 4, start index 8. The result is never
  // negative and so never equals the INT_MIN mark.
  const int start = std::max(0, int(std::floor(offset / stride))) * C;
  if (!changed && start == lastStartIdx) return;
  lastStartIdx = start;
  // Centres the columns on the anchor: 2 columns sit at -0.5 and +0.5 strides, a single one at 0.
  const float half = float(C - 1) * 0.5f, b = borderTopBot.x;
  for (size_t i = 0; i < elements.size(); ++i) {
    UI_LevelElementBase* element = elements[i].get();
    if (!element) continue;
    const int e = start + int(i);
    SceneObject& o = element->sceneObject();
    // The element at elementsTotalCount itself is still shown, as that is the last valid index.
    if (e > elementsTotalCount) {
      o.SetActive(false);
      element->boundIndex = -1;
      continue;
    }
    o.SetActive(true);
    // Only -1 is written to boundIndex here, so Setup has to store the index itself for
    // ElementShowing to find the element. The click step captures e by value and is replaced at
    // each rebinding.
    element->Setup(e, [this, e] { ClickedLevel(e); });
    const int row = e / C, col = e % C;
    RectTransform& rt = RectOf(o);
    if (vertical) rt.anchoredPosition = {(float(col) - half) * (w + spacing.x), -(b + float(row) * (h + spacing.y) + h / 2)};
    else rt.anchoredPosition = {b + float(row) * (w + spacing.x) + w / 2, (half - float(col)) * (h + spacing.y)};
    o.SetName("LevelButton_" + std::to_string(e + 1));
  }
  SetContentSize();
}

void ContinuousScroll::ClickedLevel(int levelIdx) { clickedLevel.Invoke(levelIdx); }

void ContinuousScroll::OnEnable() {
  if (!initialized_) return;
  Init();
  forceUpdate = true;
  const int a = getStartElementIdx ? getStartElementIdx() : 0;
  RectTransform* c = content.get();
  if (c) {
    const Vec2 t = TemplateSize();
    if (ScrollRect* s = scrollRect.get()) s->StopMovement();
    if (isVertical()) {
      const float P = float(portraitColumnCount), C = float(std::max(columnCount, 1));
      // Puts the start element one row below the top when the portrait column count is in use: for
      // element 10 with 2 columns, (10 - 2) / 2 = 4 rows are scrolled past and the element is in
      // row 5.
      float y = borderTopBot.x + ((float(a) - P) / C) * (t.y + spacing.y);
      // Kept inside the scrollable range, so the list opens at rest instead of springing back.
      y = std::clamp(y, 0.0f, std::max(0.0f, c->sizeDelta.y - ViewportSize().y));
      c->anchoredPosition.y = y;
    } else {
      const float L = float(std::max(landscapeColumnCount, 1));
      float x = borderTopBot.x - ((float(a) - L) / L) * (t.x + spacing.x);
      // The scrolled range runs from view width minus content width up to 0. The inner min keeps
      // the bounds in order when the content is narrower than the view, which std::clamp requires.
      x = std::clamp(x, std::min(0.0f, ViewportSize().x - c->sizeDelta.x), 0.0f);
      c->anchoredPosition.x = x;
    }
  }
  Step();
}

UI_LevelElementBase* ContinuousScroll::ElementShowing(int e) const {
  for (const auto& h : elements)
    if (UI_LevelElementBase* element = h.get(); element && element->sceneObject().activeSelf() && element->boundIndex == e)
      return element;
  return nullptr;
}

void ContinuousScroll::Reflect(FieldVisitor& v) {
  v.Field("levelElementTemplate", levelElementTemplate);
  v.Field("scrollRect", scrollRect);
  v.Field("content", content);
  v.Field("spacing", spacing);
  v.Field("borderTopBot", borderTopBot);
  v.Field("portraitColumnCount", portraitColumnCount);
  v.Field("landscapeColumnCount", landscapeColumnCount);
}

}  // namespace trickshot
