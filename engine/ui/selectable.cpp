/*
 * Turns pointer events into state changes on buttons, toggles and sliders, and shows that state on
 * screen. A press or release changes the pressed flag in the base class, and ApplyLook derives the
 * tint or sprite from that flag and from whether interaction is allowed. Looks are derived again
 * in each LateUpdate, so a changed `interactable` or canvas group needs no notification. Toggle
 * and Slider funnel user input and code changes through one setter, which stores the value,
 * updates the visuals and only then raises the events.
 */
#include "engine/ui/selectable.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool UiAction::Invoke() const {
  Behaviour* b = target.get();
  if (!b) {
    Log::Warning("UI action '{}' has no target (missing or destroyed)", method);
    return false;
  }
  return b->CallMethod(method);
}

// --- Selectable ---

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// Drops the press so that the control does not still look held when it is enabled again.
void Selectable::OnDisable() {
  pressed_ = false;
  ApplyLook();
}

void Selectable::LateUpdate() { ApplyLook(); }

bool Selectable::IsInteractable() const { return interactable && GroupsAllowInteraction(sceneObject()); }

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyLook();
}

// Clears the press even when interaction was forbidden while the pointer was down; otherwise the
// control would stay pressed.
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyLook();
}

void Selectable::ApplyLook() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  const bool enabledLook = IsInteractable();
  if (transition == Transition::ColorTint) {
    g->SetTint(!enabledLook ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor);
  } else if (transition == Transition::SpriteSwap) {
    if (auto* image = dynamic_cast<Image*>(g)) {
      // The normal sprite is captured once, before the first swap, because afterwards the image
      // may be holding the pressed or disabled one.
      if (!spriteRemembered_) {
        normalSprite_ = image->sprite;
        spriteRemembered_ = true;
      }
      const SpritePtr& want = !enabledLook && disabledSprite ? disabledSprite
                              : pressed_ && pressedSprite    ? pressedSprite
                                                             : normalSprite_;
      image->sprite = want;
    }
  }
}

void Selectable::Reflect(FieldVisitor& v) {
  v.Field("interactable", interactable);
  v.Field("transition", transition);
  v.Field("targetGraphic", targetGraphic);
  v.Field("colors", colors);
  v.Field("pressedSprite", pressedSprite);
  v.Field("disabledSprite", disabledSprite);
}

// --- Button ---

void Button::Press() {
  // Code may call Press directly, so the active state is checked here too.
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Invoke();
  for (const UiAction& a : actions) a.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Reflect(FieldVisitor& v) {
  Selectable::Reflect(v);
  v.Field("actions", actions);
}

// --- Toggle ---

void Toggle::Start() { ShowGraphic(); }

// The new value is stored before anything is raised, so handlers read it through isOn(), and a
// handler setting the same value again returns at once.
void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  ShowGraphic();
  onValueChanged.Invoke(on);
  for (const UiAction& a : actions) a.Invoke();
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  // Raised before the flip: handlers of onClick still read the old isOn().
  onClick.Invoke();
  SetIsOn(!isOn_);
}

void Toggle::Reflect(FieldVisitor& v) {
  Selectable::Reflect(v);
  v.Field("isOn", isOn_);
  v.Field("graphic", graphic);
  v.Field("actions", actions);
}

// --- Slider ---

void Slider::Start() { UpdateVisuals(); }

// Also works when minValue exceeds maxValue: with limits 10 and 0, a value of 7.5 gives -2.5 / -10
// = 0.25. Equal limits give 0 instead of a division by zero.
float Slider::normalizedValue() const {
  return maxValue == minValue ? 0.0f : std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValueWithoutNotify(float v) {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  value_ = v;
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  // Compared after clamping and rounding, so with wholeNumbers a drag from 3 to 3.2 raises
  // nothing.
  if (value_ != before) onValueChanged.Invoke(value_);
}

// Moves only anchors, along the slider's axis. At n = 0.25 from right to left, the fill spans
// 0.75..1 and both handle anchors sit at 0.75.
void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = horizontal ? 0 : 1;
  if (RectTransform* fill = fillRect.get()) {
    Vec2 lo(0), hi(1);
    if (reversed) lo[axis] = 1 - n;
    else hi[axis] = n;
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.get()) {
    Vec2 lo(0), hi(1);
    lo[axis] = hi[axis] = reversed ? 1 - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

// The track is the slider's own rectangle. With x = -100, width 200 and a pointer at local x =
// -50, n is 0.25; reversed it becomes 0.75, which is 7.5 in a 0..10 range.
void Slider::SetFromPointer(const Vec2& pixel) {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const Rect& r = rt->rect();
  const Vec2 local = rt->ScreenToLocal(pixel);
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  float n = horizontal ? (local.x - r.x) / std::max(r.width, 1e-6f) : (local.y - r.y) / std::max(r.height, 1e-6f);
  n = std::clamp(n, 0.0f, 1.0f);
  if (reversed) n = 1 - n;
  SetValue(minValue + (maxValue - minValue) * n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::Reflect(FieldVisitor& v) {
  Selectable::Reflect(v);
  v.Field("fillRect", fillRect);
  v.Field("handleRect", handleRect);
  v.Field("direction", direction);
  v.Field("minValue", minValue);
  v.Field("maxValue", maxValue);
  v.Field("wholeNumbers", wholeNumbers);
  v.Field("value", value_);
}

}  // namespace engine
