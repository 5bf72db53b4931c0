// ContinuousScroll: a recycling scroll list. It keeps only enough element objects to cover the
// visible area plus two rows, binds them to element indices as the content moves (a drag or a
// fling of the ScrollRect), switches its column count between portrait and landscape and sizes the
// scrolled content for the whole list. The level select panel fills it with level buttons.
//
// A "column" runs across the scroll direction: in a vertical list `columnCount` elements share a
// row; in a horizontal list they share a column.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"

#include <climits>
#include <functional>
#include <vector>

namespace trickshot {

// An element of the list: bound to an element index and a click step by Setup.
class UI_LevelElementBase : public engine::Behaviour {
 public:
  virtual void Setup(int levelIdx, std::function<void()> onClicked) = 0;
  // The element index the element shows now (-1: none yet).
  int boundIndex = -1;
};

class ContinuousScroll : public engine::Behaviour {
  TRICKSHOT_TYPE(ContinuousScroll)
 public:
  engine::Event<int> clickedLevel;           // the element index of a clicked element
  std::function<int()> getStartElementIdx;   // the element to scroll to when the list is shown
  engine::Handle<UI_LevelElementBase> levelElementTemplate;  // kept hidden
  engine::Handle<engine::ScrollRect> scrollRect;
  engine::Handle<engine::RectTransform> content;
  engine::Vec2 spacing{20, 20};
  engine::Vec2 borderTopBot{20, 20};  // x: leading border, y: trailing border
  std::vector<engine::Handle<UI_LevelElementBase>> elements;
  int lastStartIdx = -1;
  int portraitColumnCount = 2;
  int landscapeColumnCount = 6;
  int columnCount = 8;
  int lastColumnCount = 0;
  bool init = false;
  bool isLandscape = false;
  bool forceUpdate = false;
  int elementsTotalCount = 0;  // the LAST element index (number of elements - 1)

  // The list is vertical when the scroll view does not scroll horizontally.
  bool isVertical() const;

  // The owner's one call: the pool, the layout and the first placement.
  void Initialize();
  void Init();
  // The per-frame step (after the scroll view moved the content this frame).
  void LateUpdate() override;
  void Step();
  void SetContentSize();
  void EnsureElementCount();
  void TryPlaceElements(bool force);
  void ClickedLevel(int levelIdx);
  // Each showing after Initialize: scroll so the start element is near the top, place everything.
  void OnEnable() override;

  // The element bound to element index `e`, or null when none shows it.
  UI_LevelElementBase* ElementShowing(int e) const;

  void Reflect(engine::FieldVisitor& v) override;

 private:
  engine::Vec2 TemplateSize() const;
  engine::Vec2 ViewportSize() const;
  bool ScreenIsLandscape() const;
  bool initialized_ = false;  // Initialize has run
};

}  // namespace trickshot
