/*
 * Keeps the edited string in text_ and mirrors it into a Text, a placeholder and a caret. Focus
 * starts with a click or a direct call and ends on Return, deselection or disabling. While
 * focused, Update applies the frame's key input to a decoded copy and hands the result to SetText,
 * which stores it through SetTextWithoutNotify and raises the change event. ShowText then pushes
 * the state to the three visuals, so it runs after each change of text or focus.
 */
#include "engine/ui/input_field.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"

#include <cmath>

namespace engine {

namespace {
// Counts code points, not bytes, so the cut never splits a multi-byte UTF-8 sequence. A limit of
// zero or less returns the text untouched.
std::string CutToLimit(const std::string& text, int limit) {
  if (limit <= 0) return text;
  std::u32string cps = DecodeUtf8(text);
  if (cps.size() > size_t(limit)) cps.resize(size_t(limit));
  return EncodeUtf8(cps);
}
}  // namespace

void InputField::Start() { ShowText(); }

void InputField::SetTextWithoutNotify(const std::string& text) {
  text_ = CutToLimit(text, characterLimit);
  ShowText();
}

void InputField::SetText(const std::string& text) {
  const std::string before = text_;
  SetTextWithoutNotify(text);
  // Compares after the cut, so text that differs only beyond the limit raises nothing.
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  focusTime_ = Time::unscaledTime();
  Input::state().SetTextInputWanted(true);
  if (UISystem* ui = UISystem::For(sceneObject().scene())) ui->SetSelected(this);
  ShowText();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the selection changes: an OnDeselect arriving from SetSelected then returns at
  // once, and onEndEdit is raised once per edit.
  focused_ = false;
  Input::state().SetTextInputWanted(false);
  if (UISystem* ui = UISystem::For(sceneObject().scene()); ui && ui->selected() == this) ui->SetSelected(nullptr);
  ShowText();
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }
void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Update() {
  if (!focused_) return;
  const InputState& in = Input::state();
  std::u32string cps = DecodeUtf8(text_);
  bool changed = false;
  // Backspace is applied before the frame's typed characters, so it removes the last old
  // character, not a new one.
  if (in.keyDown(Key::Backspace) && !cps.empty()) {
    cps.pop_back();
    changed = true;
  }
  for (char32_t c : DecodeUtf8(in.textEntered())) {
    if (c < 0x20 || c == 0x7F) continue;  // control characters are not text
    if (characterLimit > 0 && cps.size() >= size_t(characterLimit)) break;
    cps.push_back(c);
    changed = true;
  }
  if (changed) SetText(EncodeUtf8(cps));
  if (in.keyDown(Key::Return)) {
    // Submit comes before the end of editing: listeners of onSubmit run while the field is still
    // focused, and onEndEdit follows.
    onSubmit.Invoke(text_);
    DeactivateInputField();
  }
  // Needed even without input, because the blink depends on the time alone.
  ShowText();
}

void InputField::ShowText() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
  Graphic* c = caret.get();
  if (!c) return;
  // The caret blinks twice a second on real time, after the last glyph of the text.
  const bool on = focused_ && std::fmod(Time::unscaledTime() - focusTime_, 1.0) < 0.5;
  c->SetEnabled(on);
  Text* t = textComponent.get();
  RectTransform* caretRect = c->rectTransform();
  RectTransform* textRect = t ? t->rectTransform() : nullptr;
  if (!on || !t || !caretRect || !textRect) return;
  // Laid out now, because the text may have just changed and the last build's lines would put the
  // caret at the old end.
  const TextLayout& layout = t->LayoutNow(textRect->rect());
  float x = textRect->rect().x;
  if (!layout.lines.empty()) {
    const TextLine& last = layout.lines.back();
    const int column = int(t->alignment) % 3;
    const float w = textRect->rect().width;
    // With a rect 200 wide and a last line of 60, the caret goes 60, 130 or 200 from the left edge
    // for columns 0, 1 and 2.
    x += column == 0 ? last.width : column == 1 ? (w + last.width) * 0.5f : w;
  }
  // The caret sits in the text's parent-space position plus the offset within the text rect.
  const Vec3 textLocal = textRect->transform().localPosition();
  caretRect->SetLocalPosition({textLocal.x + x + 2, textLocal.y, caretRect->transform().localPosition().z});
}

void InputField::Reflect(FieldVisitor& v) {
  Selectable::Reflect(v);
  v.Field("textComponent", textComponent);
  v.Field("placeholder", placeholder);
  v.Field("caret", caret);
  v.Field("characterLimit", characterLimit);
  v.Field("text", text_);
}

}  // namespace engine
