/*
 * Turns press, move and release events into state that game code polls during a frame. One pointer
 * at a time is primary: it keeps that role until its release, and another pressed meanwhile does
 * not take over. BeginFrame has to run before a frame's events are fed, since it clears the down
 * and up flags they set. Input reads whichever InputState is installed, the built-in one by
 * default.
 */
#include "engine/platform/input.h"

#include <algorithm>

namespace engine {

void InputState::BeginFrame() {
  pointerDown_ = pointerUp_ = false;
  for (KeyState& k : keys_) k.down = k.up = false;
  for (KeyState& b : buttons_) b.down = b.up = false;
  wheel_ = Vec2(0);
  text_.clear();
  std::erase_if(touches_, [](const Touch& t) { return t.ended; });
  for (Touch& t : touches_) t.began = false;
}

// Skips ended touches, so a finger id that comes back within the same frame gets a new entry.
Touch* InputState::FindTouch(int64_t id) {
  for (Touch& t : touches_)
    if (t.id == id && !t.ended) return &t;
  return nullptr;
}

void InputState::PointerPressed(int64_t id, const Vec2& position) {
  if (id != kMouse) {
    const bool anyDown = std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) { return !t.ended; });
    if (!multiTouch_ && anyDown) return;  // only the first finger counts
    if (!FindTouch(id)) touches_.push_back({id, position, true, false});
  }
  if (hasPrimary_) return;  // the primary pointer is already held by another source
  hasPrimary_ = true;
  primaryId_ = id;
  pointerDown_ = true;
  pointerHeld_ = true;
  pointerPosition_ = position;
}

void InputState::PointerMoved(int64_t id, const Vec2& position) {
  if (Touch* t = FindTouch(id)) t->position = position;
  // A mouse moves the pointer position even when no button is held, like a desktop cursor.
  if ((hasPrimary_ && IsPrimary(id)) || (!hasPrimary_ && id == kMouse)) pointerPosition_ = position;
}

void InputState::PointerReleased(int64_t id, const Vec2& position) {
  if (Touch* t = FindTouch(id)) {
    t->position = position;
    t->ended = true;
  }
  // Lifting a finger that is not primary ends its touch but leaves the pointer held.
  if (!hasPrimary_ || !IsPrimary(id)) return;
  hasPrimary_ = false;
  pointerHeld_ = false;
  // pointerDown_ is left alone, so a press and release within one frame report both down and up.
  pointerUp_ = true;
  pointerPosition_ = position;
}

void InputState::KeyPressed(Key key) {
  KeyState& k = keys_[int(key)];
  if (!k.held) k.down = true;  // key repeat does not count as a new press
  k.held = true;
}

void InputState::KeyReleased(Key key) {
  KeyState& k = keys_[int(key)];
  if (k.held) k.up = true;
  k.held = false;
}

void InputState::MouseButtonPressed(MouseButton button) {
  KeyState& b = buttons_[int(button)];
  if (!b.held) b.down = true;
  b.held = true;
}

void InputState::MouseButtonReleased(MouseButton button) {
  KeyState& b = buttons_[int(button)];
  if (b.held) b.up = true;
  b.held = false;
}

void InputState::ReleaseAll() {
  if (hasPrimary_) PointerReleased(primaryId_, pointerPosition_);
  for (Touch& t : touches_) t.ended = true;
  // KeyReleased raises the up flag only for held keys, so the loop can cover them all.
  for (int i = 0; i < int(Key::Count); ++i) KeyReleased(Key(i));
  MouseButtonReleased(MouseButton::Right);
  MouseButtonReleased(MouseButton::Middle);
}

namespace {
InputState gBuiltIn;
InputState* gCurrent = &gBuiltIn;
}  // namespace

InputState& Input::state() { return *gCurrent; }
// Only the pointer is kept, so the caller must keep the state alive until another is installed.
void Input::SetState(InputState* state) { gCurrent = state ? state : &gBuiltIn; }

const Touch& Input::GetTouch(int index) {
  static const Touch kNone;
  const auto& t = state().touches();
  // An index out of range gives a shared default touch. Otherwise the reference points into the
  // touch list, which later events or BeginFrame can change.
  return index >= 0 && index < int(t.size()) ? t[size_t(index)] : kNone;
}

}  // namespace engine
