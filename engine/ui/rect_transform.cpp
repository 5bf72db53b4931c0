/*
 * Converts between a parent's rectangle, the anchor fields and a pivot position. Layout is the
 * forward step: it derives rect_ and the Transform's local position from the fields. The setters
 * work backwards, solving for the anchoredPosition or sizeDelta that Layout will turn into the
 * wanted result, and two of them rely on the parentRect_ saved by the last Layout. The screen
 * queries combine rect_ with pixelMatrix_, so they too describe the last layout.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

#include <algorithm>

namespace engine {

// Moves the lower-left corner while offsetMax() stays put. Raising the x offset by 10 with a pivot
// of 0.5 shrinks the width by 10 and shifts the anchored position by 5.
void RectTransform::SetOffsetMin(const Vec2& v) {
  const Vec2 offset = v - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += offset * (Vec2(1) - pivot);
}

// The mirror case: the position shifts by the pivot's share of the growth, which leaves
// offsetMin() unchanged.
void RectTransform::SetOffsetMax(const Vec2& v) {
  const Vec2 offset = v - offsetMax();
  sizeDelta += offset;
  anchoredPosition += offset * pivot;
}

void RectTransform::Stretch() {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  anchoredPosition = Vec2(0);
  sizeDelta = Vec2(0);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  const int i = axis == RectAxis::Horizontal ? 0 : 1;
  const float parentSize = i == 0 ? parentRect_.width : parentRect_.height;
  // In a parent 400 wide with anchors 0 to 1, a size of 300 gives a delta of -100. Before the
  // first layout the parent size is 0, so the result then fits only anchors that coincide on this
  // axis.
  sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::SetLocalPosition(const Vec3& local) {
  const Vec2 parentMin(parentRect_.x, parentRect_.y), parentSize(parentRect_.width, parentRect_.height);
  const Vec2 aMin = parentMin + anchorMin * parentSize, aMax = parentMin + anchorMax * parentSize;
  // Inverts the pivotAt formula in Layout, so the next layout against the same parent rectangle
  // gives this position again.
  anchoredPosition = Vec2(local) - (aMin + (aMax - aMin) * pivot);
  Transform& t = transform();
  // Written at once so that readers of the Transform need not wait for the next layout.
  if (t.localPosition() != local) t.SetLocalPosition(local);
}

void RectTransform::Layout(const Rect& parent) {
  parentRect_ = parent;
  const Vec2 parentMin(parent.x, parent.y), parentSize(parent.width, parent.height);
  const Vec2 aMin = parentMin + anchorMin * parentSize, aMax = parentMin + anchorMax * parentSize;
  const Vec2 size = aMax - aMin + sizeDelta;
  const Vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;
  // The origin is the pivot: a width of 100 with pivot 0.5 starts at x = -50.
  rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  Transform& t = transform();
  const Vec3 local(pivotAt, t.localPosition().z);
  if (t.localPosition() != local) t.SetLocalPosition(local);
}

std::array<Vec2, 4> RectTransform::GetScreenCorners() const {
  const Rect& r = rect_;
  const Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  std::array<Vec2, 4> out;
  for (int i = 0; i < 4; ++i) out[size_t(i)] = Vec2(pixelMatrix_ * Vec4(local[i], 0, 1));
  return out;
}

Rect RectTransform::ScreenRect() const {
  const auto c = GetScreenCorners();
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 RectTransform::ScreenToLocal(const Vec2& pixel) const {
  // The screen ray runs along z (overlay drawing): meet the element's plane z = 0.
  const Mat4 inv = glm::inverse(pixelMatrix_);
  Vec4 p = inv * Vec4(pixel, 0, 1);
  const Vec4 d = inv * Vec4(0, 0, 1, 0);
  // Slides the point along the ray until z is 0. A ray nearly parallel to the plane has no usable
  // crossing, so the point is kept as it is and the division skipped.
  if (std::abs(d.z) > 1e-8f) p -= d * (p.z / d.z);
  return Vec2(p);
}

bool RectTransform::ContainsScreenPoint(const Vec2& pixel) const {
  const Vec2 p = ScreenToLocal(pixel);
  // All four borders count as inside, so a pixel on a shared edge lies in both neighbours.
  return p.x >= rect_.x && p.y >= rect_.y && p.x <= rect_.x + rect_.width && p.y <= rect_.y + rect_.height;
}

void RectTransform::Reflect(FieldVisitor& v) {
  v.Field("anchorMin", anchorMin);
  v.Field("anchorMax", anchorMax);
  v.Field("pivot", pivot);
  v.Field("anchoredPosition", anchoredPosition);
  v.Field("sizeDelta", sizeDelta);
}

SceneObject* CreateUIObject(std::string name, Transform* parent) {
  // A parented object is created in its parent's scene.
  SceneObject* o = parent ? parent->sceneObject().scene().CreateObject(std::move(name), parent)
                          : CreateObject(std::move(name));
  o->AddComponent<RectTransform>();
  return o;
}

RectTransform& RectOf(SceneObject& object) { return *object.EnsureComponent<RectTransform>(); }

}  // namespace engine
