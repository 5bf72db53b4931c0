// InputField: a one-line text field. A tap focuses it (the platform's text input turns on: the
// on-screen keyboard on phones); typed text, Backspace and Return arrive through Input. It shows
// `placeholder` while empty, keeps at most `characterLimit` characters (0: no limit) and raises
// onValueChanged on every change, onSubmit on Return and onEndEdit when it loses focus.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

#include <string>

namespace engine {

class InputField : public Selectable {
  TRICKSHOT_TYPE(InputField)
 public:
  Handle<Text> textComponent;   // shows the text
  Handle<Graphic> placeholder;  // shown while the text is empty
  Handle<Graphic> caret;        // optional: a thin image placed after the text, blinking while focused
  int characterLimit = 0;       // code points; 0 means none
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onSubmit;
  Event<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the limit); a change raises onValueChanged.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnPointerClick(PointerEventData&) override;
  void OnDeselect() override;
  void Reflect(FieldVisitor& v) override;

 private:
  void ShowText();
  std::string text_;
  bool focused_ = false;
  double focusTime_ = 0;
};

}  // namespace engine
