// ScrollRect: a viewport that shows part of a larger content rectangle, dragged by the pointer,
// with elastic edges (content pulled past an edge springs back over `elasticity` seconds), inertia
// (a flick keeps moving and slows by `decelerationRate` per second) and optional scrollbars. It runs
// on real time, so it scrolls while the game is paused. The content must be a child of the viewport
// (the viewport is the ScrollRect's own rectangle unless one is set); put a RectMask on the
// viewport to clip the content.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/selectable.h"

namespace engine {

class RectTransform;
class Scrollbar;

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public Behaviour, public PointerHandler {
  TRICKSHOT_TYPE(ScrollRect)
 public:
  Handle<RectTransform> content;
  Handle<RectTransform> viewport;  // none: this object's rectangle
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;         // seconds to spring back (about)
  bool inertia = true;
  float decelerationRate = 0.135f; // fraction of the speed left after one second
  Handle<Scrollbar> horizontalScrollbar;
  Handle<Scrollbar> verticalScrollbar;
  Event<Vec2> onValueChanged;      // the normalised position, each frame it moves

  // Content speed in viewport units per second.
  Vec2 velocity() const { return velocity_; }
  void SetVelocity(const Vec2& v) { velocity_ = v; }
  void StopMovement() { velocity_ = Vec2(0); }
  bool dragging() const { return dragging_; }

  // 0 = left / bottom, 1 = right / top of the scrollable range.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(const Vec2& p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);

  // How far the content must move to come back inside its limits (viewport units).
  Vec2 OutOfBounds() const;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  uint32_t pointerEvents() const override { return kPointerDrag; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void Reflect(FieldVisitor& v) override;

  // Advances the movement by `seconds` (LateUpdate does it with the real frame time).
  void Step(float seconds);

 private:
  RectTransform* View() const;
  // Content and viewport bounds in the viewport's space: min xy, max zw.
  bool Bounds(Vec4& contentBounds, Vec4& viewBounds) const;
  Vec2 CalculateOffset(const Vec2& delta) const;
  void SetContentPosition(Vec2 position);
  Vec2 ContentPosition() const;
  void UpdateScrollbars();
  Vec2 PointerInView(const Vec2& pixel) const;

  Vec2 velocity_{0};
  bool dragging_ = false;
  Vec2 dragStartPointer_{0};
  Vec2 dragStartContent_{0};
  Vec2 previousPosition_{0};
  bool hasPrevious_ = false;
  Vec2 lastNormalized_{-1};
  SubscriptionId horizontalSubscription_ = 0, verticalSubscription_ = 0;
  bool settingScrollbars_ = false;
};

enum class ScrollbarDirection { LeftToRight, BottomToTop };

// A track with a handle showing which part of a scroll view is in sight; dragging it scrolls.
class Scrollbar : public Selectable {
  TRICKSHOT_TYPE(Scrollbar)
 public:
  Handle<RectTransform> handleRect;
  ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
  Event<float> onValueChanged;

  float value() const { return value_; }  // 0..1
  float size() const { return size_; }    // 0..1, the handle's share of the track
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetSize(float s);

  uint32_t pointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void Reflect(FieldVisitor& v) override;

 private:
  void SetFromPointer(const Vec2& pixel);
  void UpdateVisuals();
  float value_ = 0;
  float size_ = 0.2f;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::MovementType, "Unrestricted", "Elastic", "Clamped")
TRICKSHOT_ENUM_NAMES(engine::ScrollbarDirection, "LeftToRight", "BottomToTop")
