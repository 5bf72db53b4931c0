/*
 * Moves a content rectangle behind a viewport by rewriting its anchoredPosition, and links that
 * position to two optional scrollbars. Bounds gives both rectangles in the viewport's space, and
 * CalculateOffset turns them into the correction that closes a gap at an edge. Dragging places the
 * content directly, while Step runs once per LateUpdate to spring, coast or clamp it, measure drag
 * velocity and report changes. The bars feed back through subscriptions held between OnEnable and
 * OnDisable. A Scrollbar stores a value and a size, both 0 to 1, and shows them through its
 * handle's anchors.
 */
#include "engine/ui/scroll_view.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The critically damped spring towards `target` (the usual smooth-damp), updating `velocity`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(1e-4f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // True when the step moved up and passed the target, or moved down and reached or passed it.
  // Snapping there also drops the velocity, or the next step would carry on beyond.
  if ((target - current > 0) == (out > target)) {  // no overshoot
    out = target;
    velocity = 0;
  }
  return out;
}

// How far content pulled `overStretch` past an edge shows: less and less the further it goes.
float RubberDelta(float overStretch, float viewSize) {
  // An empty view would divide by zero below. Otherwise the result keeps the sign of the pull and
  // stays below the view size: pulling 100 past the edge of a 100 view shows about 35.5.
  if (viewSize <= 0) return 0;
  return (1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * (overStretch < 0 ? -1.0f : 1.0f);
}

}  // namespace

// Without a viewport, the rectangle on this object serves as the view.
RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

Vec2 ScrollRect::ContentPosition() const { return content ? content->anchoredPosition : Vec2(0); }

void ScrollRect::SetContentPosition(Vec2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  // A locked axis keeps its present coordinate, whatever the caller computed for it.
  if (!horizontal) position.x = c->anchoredPosition.x;
  if (!vertical) position.y = c->anchoredPosition.y;
  c->anchoredPosition = position;
}

bool ScrollRect::Bounds(Vec4& contentBounds, Vec4& viewBounds) const {
  RectTransform* c = content.get();
  RectTransform* v = View();
  if (!c || !v) return false;
  const Rect& vr = v->rect();
  viewBounds = {vr.x, vr.y, vr.x + vr.width, vr.y + vr.height};
  // The content is a child of the viewport: place it from its current anchored position, so moves
  // made this frame count before the next layout.
  const Vec2 parentMin(vr.x, vr.y), parentSize(vr.width, vr.height);
  const Vec2 aMin = parentMin + c->anchorMin * parentSize, aMax = parentMin + c->anchorMax * parentSize;
  // Includes the content's own scale, so zoomed content scrolls over its visible size.
  const Vec2 size = (aMax - aMin + c->sizeDelta) * Vec2(c->transform().localScale());
  const Vec2 pivotAt = aMin + (aMax - aMin) * c->pivot + c->anchoredPosition;
  Vec2 lo = pivotAt - c->pivot * size, hi = lo + size;
  // Content smaller than the view counts as view-sized, grown around its pivot.
  for (int i = 0; i < 2; ++i) {
    const float excess = parentSize[i] - (hi[i] - lo[i]);
    if (excess > 0) {
      // Content 60 high in a view of 100 with pivot 1 gains all 40 at the bottom, so its top edge
      // is the one held to the view's top.
      lo[i] -= excess * c->pivot[i];
      hi[i] += excess * (1 - c->pivot[i]);
    }
  }
  contentBounds = {lo.x, lo.y, hi.x, hi.y};
  return true;
}

// Returns the extra shift that would bring the content back over the view after it moves by
// `delta`. For a view of 0 to 100 and content of 0 to 300, a delta of 20 leaves a gap of 20 at the
// low edge and gives -20.
Vec2 ScrollRect::CalculateOffset(const Vec2& delta) const {
  Vec4 cb, vb;
  if (movementType == MovementType::Unrestricted || !Bounds(cb, vb)) return Vec2(0);
  Vec2 offset(0);
  for (int i = 0; i < 2; ++i) {
    if ((i == 0 && !horizontal) || (i == 1 && !vertical)) continue;
    const float lo = cb[i] + delta[i], hi = cb[i + 2] + delta[i];
    // One test per side is enough: Bounds makes the content at least view-sized, so gaps cannot
    // open at both ends.
    if (lo > vb[i]) offset[i] = vb[i] - lo;
    else if (hi < vb[i + 2]) offset[i] = vb[i + 2] - hi;
  }
  return offset;
}

Vec2 ScrollRect::OutOfBounds() const { return CalculateOffset(Vec2(0)); }

Vec2 ScrollRect::normalizedPosition() const {
  Vec4 cb, vb;
  if (!Bounds(cb, vb)) return Vec2(0);
  Vec2 n(0);
  for (int i = 0; i < 2; ++i) {
    const float hidden = (cb[i + 2] - cb[i]) - (vb[i + 2] - vb[i]);
    // 0 means the low edges (left, bottom) meet and 1 the high edges. Content with nothing hidden
    // reports 0 and avoids the division.
    n[i] = hidden > 1e-4f ? (vb[i] - cb[i]) / hidden : 0.0f;
  }
  return n;
}

void ScrollRect::SetNormalizedPosition(const Vec2& p) {
  Vec4 cb, vb;
  RectTransform* c = content.get();
  if (!c || !Bounds(cb, vb)) return;
  for (int i = 0; i < 2; ++i) {
    const float hidden = (cb[i + 2] - cb[i]) - (vb[i + 2] - vb[i]);
    if (hidden <= 0) continue;
    // With a view of 0 to 100 and content 300 long, 200 is hidden, so p = 1 asks for a low edge at
    // -200 and the content's high edge lands on 100.
    const float wantMin = vb[i] - std::clamp(p[i], 0.0f, 1.0f) * hidden;
    c->anchoredPosition[i] += wantMin - cb[i];
  }
  // Stops any coasting, which would otherwise carry the content off the requested position.
  velocity_ = Vec2(0);
  UpdateScrollbars();
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, normalizedPosition().y}); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }

Vec2 ScrollRect::PointerInView(const Vec2& pixel) const {
  RectTransform* v = View();
  return v ? v->ScreenToLocal(pixel) : pixel;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!content) return;
  dragging_ = true;
  velocity_ = Vec2(0);
  // Kept in the view's local space, so the content follows the pointer at any canvas scale.
  dragStartPointer_ = PointerInView(e.position);
  dragStartContent_ = ContentPosition();
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !content) return;
  const Vec2 delta = PointerInView(e.position) - dragStartPointer_;
  // Measured from the start of the drag, not the last event, so the rubber-band reduction is not
  // applied again to its own result.
  Vec2 position = dragStartContent_ + delta;
  const Vec2 offset = CalculateOffset(position - ContentPosition());
  // This stops the content at the edge; Elastic then gives part of the excess back. Pulled 20 past
  // the edge of a 100 view, it shows about 9.9 past it.
  position += offset;
  if (movementType == MovementType::Elastic) {
    Vec4 cb, vb;
    if (Bounds(cb, vb))
      for (int i = 0; i < 2; ++i)
        if (offset[i] != 0) position[i] -= RubberDelta(offset[i], vb[i + 2] - vb[i]);
  }
  SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() { Step(Time::unscaledDeltaTime()); }

void ScrollRect::Step(float dt) {
  if (!content || dt <= 0) return;
  const Vec2 offset = CalculateOffset(Vec2(0));
  Vec2 position = ContentPosition();
  // During a drag OnDrag owns the position, so spring and inertia wait for the release.
  if (!dragging_ && (offset != Vec2(0) || velocity_ != Vec2(0))) {
    for (int i = 0; i < 2; ++i) {
      if ((i == 0 && !horizontal) || (i == 1 && !vertical)) {
        velocity_[i] = 0;
        continue;
      }
      if (movementType == MovementType::Elastic && offset[i] != 0) {
        float speed = velocity_[i];
        // The spring starts from the current velocity, so a flick that runs past an edge slows
        // down and returns without a jump.
        position[i] = SmoothDamp(position[i], position[i] + offset[i], speed, elasticity, dt);
        velocity_[i] = std::abs(speed) < 1 ? 0 : speed;
      } else if (inertia) {
        // decelerationRate is the share of speed left after one second, independent of frame rate:
        // at 0.25, half a second leaves 0.5.
        velocity_[i] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[i]) < 1) velocity_[i] = 0;
        position[i] += velocity_[i] * dt;
      } else {
        velocity_[i] = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - ContentPosition());
    SetContentPosition(position);
  }
  // Follows the content's real movement during the drag, so inertia continues from it on release.
  // hasPrevious_ keeps the first step from measuring against a position never recorded.
  if (dragging_ && inertia && hasPrevious_) {
    const Vec2 now = (ContentPosition() - previousPosition_) / dt;
    // Blending smooths uneven pointer events: a 0.02 s frame takes 20% of the new speed, and
    // frames of 0.1 s or more take all of it.
    velocity_ = glm::mix(velocity_, now, std::min(dt * 10.0f, 1.0f));
  }
  previousPosition_ = ContentPosition();
  hasPrevious_ = true;
  UpdateScrollbars();
  const Vec2 n = normalizedPosition();
  // Compares with the last reported value, so movement from drags, inertia, scrollbars or outside
  // code is reported here, at most once per step.
  if (n != lastNormalized_) {
    lastNormalized_ = n;
    onValueChanged.Invoke(n);
  }
}

void ScrollRect::UpdateScrollbars() {
  Vec4 cb, vb;
  if (!Bounds(cb, vb)) return;
  const Vec2 n = normalizedPosition();
  // While this is set, the OnEnable subscriptions ignore the bars, so showing a position cannot
  // move the content again.
  settingScrollbars_ = true;
  for (int i = 0; i < 2; ++i) {
    Scrollbar* bar = i == 0 ? horizontalScrollbar.get() : verticalScrollbar.get();
    if (!bar) continue;
    const float contentSize = cb[i + 2] - cb[i];
    // A view of 100 over content of 400 gives a handle of 0.25; content without size gives a full
    // handle.
    bar->SetSize(contentSize > 0 ? std::clamp((vb[i + 2] - vb[i]) / contentSize, 0.0f, 1.0f) : 1.0f);
    bar->SetValueWithoutNotify(n[i]);
  }
  settingScrollbars_ = false;
}

// Only bars assigned by now are subscribed to. The callbacks capture `this`, so OnDisable has to
// remove them before the component goes away.
void ScrollRect::OnEnable() {
  if (Scrollbar* h = horizontalScrollbar.get())
    horizontalSubscription_ = h->onValueChanged.Subscribe([this](float v) {
      if (!settingScrollbars_) SetHorizontalNormalizedPosition(v);
    });
  if (Scrollbar* v = verticalScrollbar.get())
    verticalSubscription_ = v->onValueChanged.Subscribe([this](float value) {
      if (!settingScrollbars_) SetVerticalNormalizedPosition(value);
    });
}

void ScrollRect::OnDisable() {
  if (Scrollbar* h = horizontalScrollbar.get()) h->onValueChanged.Unsubscribe(horizontalSubscription_);
  if (Scrollbar* v = verticalScrollbar.get()) v->onValueChanged.Unsubscribe(verticalSubscription_);
  horizontalSubscription_ = verticalSubscription_ = 0;
  // Ends an unfinished drag, since OnDrag does nothing until the next OnBeginDrag.
  dragging_ = false;
  velocity_ = Vec2(0);
}

void ScrollRect::Reflect(FieldVisitor& v) {
  v.Field("content", content);
  v.Field("viewport", viewport);
  v.Field("horizontal", horizontal);
  v.Field("vertical", vertical);
  v.Field("movementType", movementType);
  v.Field("elasticity", elasticity);
  v.Field("inertia", inertia);
  v.Field("decelerationRate", decelerationRate);
  v.Field("horizontalScrollbar", horizontalScrollbar);
  v.Field("verticalScrollbar", verticalScrollbar);
}

// --- Scrollbar ---

void Scrollbar::SetValueWithoutNotify(float v) {
  value_ = std::clamp(v, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::SetValue(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Scrollbar::SetSize(float s) {
  size_ = std::clamp(s, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect.get();
  if (!handle) return;
  const int axis = direction == ScrollbarDirection::LeftToRight ? 0 : 1;
  // The handle's start travels over the part of the track it does not cover: value 0.5 with size
  // 0.25 spans 0.375 to 0.625, and value 1 ends exactly at 1.
  const float start = value_ * (1 - size_);
  Vec2 lo(0), hi(1);
  lo[axis] = start;
  hi[axis] = start + size_;
  handle->anchorMin = lo;
  handle->anchorMax = hi;
}

void Scrollbar::SetFromPointer(const Vec2& pixel) {
  RectTransform* rt = GetComponent<RectTransform>();
  // A full-size handle has no travel, and the division by 1 - size_ below needs size_ under 1.
  if (!rt || size_ >= 1) return;
  const int axis = direction == ScrollbarDirection::LeftToRight ? 0 : 1;
  const Rect& r = rt->rect();
  const float lo = axis == 0 ? r.x : r.y, length = axis == 0 ? r.width : r.height;
  if (length <= 0) return;
  const float at = (rt->ScreenToLocal(pixel)[axis] - lo) / length;  // 0..1 along the track
  // Inverts UpdateVisuals so that the handle centres on the pointer: at 0.5 with size 0.25 gives
  // 0.5. Nearer an end than half the handle, the result leaves 0 to 1 and SetValue clamps it.
  SetValue((at - size_ * 0.5f) / (1 - size_));
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Scrollbar::Reflect(FieldVisitor& v) {
  Selectable::Reflect(v);
  v.Field("handleRect", handleRect);
  v.Field("direction", direction);
  v.Field("value", value_);
  v.Field("size", size_);
}

}  // namespace engine
