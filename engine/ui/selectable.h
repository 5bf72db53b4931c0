// Controls: Selectable (interactable flag, normal / pressed / disabled looks as colour tints or
// sprite swaps on a target graphic), Button (a click Event plus persistent actions bound in data),
// Toggle (isOn with a change event, also raised by code changes) and Slider (a value dragged along
// a track with a fill and a handle).
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

#include <string>
#include <vector>

namespace engine {

class RectTransform;

enum class Transition { None, ColorTint, SpriteSwap };

struct ColorBlock {
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  void Reflect(FieldVisitor& v) {
    v.Field("normalColor", normalColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
  }
};

// A method of a behaviour to call by name (Behaviour::CallMethod), stored in data.
struct UiAction {
  Handle<Behaviour> target;
  std::string method;
  void Reflect(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("method", method);
  }
  // Calls it; false (and a warning) when the target is gone or has no such method.
  bool Invoke() const;
};

class Selectable : public Behaviour, public PointerHandler {
 public:
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Handle<Graphic> targetGraphic;  // the look to change (default: a graphic on the same object)
  ColorBlock colors;
  SpritePtr pressedSprite;   // SpriteSwap looks (the image's own sprite is the normal look)
  SpritePtr disabledSprite;

  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Interactable, and no CanvasGroup above forbids it.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  uint32_t pointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;

  void Reflect(FieldVisitor& v) override;

 protected:
  // Shows the normal, pressed or disabled look now.
  void ApplyLook();
  bool pressed_ = false;

 private:
  SpritePtr normalSprite_;
  bool spriteRemembered_ = false;
};

class Button : public Selectable {
  TRICKSHOT_TYPE(Button)
 public:
  Event<> onClick;
  std::vector<UiAction> actions;  // run after onClick's handlers, in order

  // Clicks the button as a tap would (only when interactable).
  void Press();
  void OnPointerClick(PointerEventData&) override;
  void Reflect(FieldVisitor& v) override;
};

class Toggle : public Selectable {
  TRICKSHOT_TYPE(Toggle)
 public:
  Event<bool> onValueChanged;
  Event<> onClick;                // a tap flipped it (not raised by changes from code)
  std::vector<UiAction> actions;  // run after onValueChanged's handlers
  Handle<Graphic> graphic;        // shown while on (a check mark)

  bool isOn() const { return isOn_; }
  // Sets the value; a change raises onValueChanged (from code too) and the actions.
  void SetIsOn(bool on);
  // Sets the value without raising anything.
  void SetIsOnWithoutNotify(bool on);

  void Start() override;
  void OnPointerClick(PointerEventData&) override;
  void Reflect(FieldVisitor& v) override;

 private:
  void ShowGraphic();
  bool isOn_ = true;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
  TRICKSHOT_TYPE(Slider)
 public:
  Event<float> onValueChanged;
  Handle<RectTransform> fillRect;    // anchored to cover 0..value of its parent
  Handle<RectTransform> handleRect;  // anchored at value of its parent
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;

  float value() const { return value_; }
  float normalizedValue() const;
  // Clamps (and rounds with wholeNumbers); a change raises onValueChanged.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  void Start() override;
  uint32_t pointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
  void OnPointerDown(PointerEventData&) override;
  void OnDrag(PointerEventData&) override;
  void Reflect(FieldVisitor& v) override;

  float GetValue() const { return value_; }

 private:
  void SetFromPointer(const Vec2& pixel);
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::Transition, "None", "ColorTint", "SpriteSwap")
TRICKSHOT_ENUM_NAMES(engine::SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")
