// Input: the state of the primary pointer (mouse button 0 or the first touch), touches, the back
// key and a few keys, as game code reads it during a frame. Positions are pixels of the drawable
// with the origin at the bottom left, y up.
//
// Every source feeds the same calls: the SDL event pump for a real mouse and touch screen, the
// scripted-input player for tests. "Down" and "up" are true during the frame in which they
// happened; BeginFrame clears them.
#pragma once

#include "engine/core/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Backspace and Return serve text fields; F1 opens development tools. The keys after F1 serve
// desktop tools (the level editor): text editing, modifiers, shortcuts.
enum class Key {
  Back, Space, Backspace, Return, F1,
  Tab, Delete, Left, Right, Up, Down, Home, End, PageUp, PageDown, F5,
  Ctrl, Shift, Alt,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Count
};

// Mouse buttons besides the primary pointer (button 0), for desktop tools.
enum class MouseButton { Right = 1, Middle = 2 };

struct Touch {
  int64_t id = 0;
  Vec2 position{0};
  bool began = false;  // this frame
  bool ended = false;  // this frame (the touch is gone next frame)
};

class InputState {
 public:
  // Pointer ids: the mouse, or a touch's finger id.
  static constexpr int64_t kMouse = -1;

  // Starts a new frame: clears this-frame flags and drops ended touches.
  void BeginFrame();

  // --- feeding ---
  void PointerPressed(int64_t pointerId, const Vec2& position);
  void PointerMoved(int64_t pointerId, const Vec2& position);
  void PointerReleased(int64_t pointerId, const Vec2& position);
  void KeyPressed(Key key);
  void KeyReleased(Key key);
  // Forgets every held pointer and key (focus lost): held pointers are released this frame.
  void ReleaseAll();
  // Text typed this frame (UTF-8), from the system's text input while it is wanted.
  void TextEntered(std::string_view utf8) { text_ += utf8; }
  void MouseButtonPressed(MouseButton button);
  void MouseButtonReleased(MouseButton button);
  // Wheel steps this frame (y up: away from the user).
  void WheelScrolled(const Vec2& steps) { wheel_ += steps; }

  // --- reading ---
  bool pointerDown() const { return pointerDown_; }  // went down this frame
  bool pointerHeld() const { return pointerHeld_; }  // is down now
  bool pointerUp() const { return pointerUp_; }      // went up this frame
  Vec2 pointerPosition() const { return pointerPosition_; }
  bool keyDown(Key key) const { return keys_[int(key)].down; }
  bool keyHeld(Key key) const { return keys_[int(key)].held; }
  bool keyUp(Key key) const { return keys_[int(key)].up; }
  // Text typed this frame, UTF-8 (empty most frames).
  const std::string& textEntered() const { return text_; }
  bool mouseButtonDown(MouseButton b) const { return buttons_[int(b)].down; }
  bool mouseButtonHeld(MouseButton b) const { return buttons_[int(b)].held; }
  bool mouseButtonUp(MouseButton b) const { return buttons_[int(b)].up; }
  Vec2 wheel() const { return wheel_; }
  // Whether a text field wants typed text (the platform shows the on-screen keyboard).
  bool textInputWanted() const { return textInputWanted_; }
  void SetTextInputWanted(bool on) { textInputWanted_ = on; }
  // Touches in the order they began; only the first while multi-touch is off.
  const std::vector<Touch>& touches() const { return touches_; }

  // Off: a second finger is ignored while the first is down (the game's default).
  bool multiTouchEnabled() const { return multiTouch_; }
  void SetMultiTouchEnabled(bool on) { multiTouch_ = on; }

 private:
  Touch* FindTouch(int64_t id);
  bool IsPrimary(int64_t id) const { return primaryId_ == id; }

  bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
  Vec2 pointerPosition_{0};
  int64_t primaryId_ = 0;
  bool hasPrimary_ = false;
  struct KeyState {
    bool down = false, held = false, up = false;
  };
  KeyState keys_[int(Key::Count)];
  KeyState buttons_[3];
  Vec2 wheel_{0};
  std::vector<Touch> touches_;
  bool multiTouch_ = false;
  std::string text_;
  bool textInputWanted_ = false;
};

// Game code's view of the input of the running process.
class Input {
 public:
  static InputState& state();
  // The state to read from now on (the platform system installs its own); null restores the
  // built-in one.
  static void SetState(InputState* state);

  static bool GetMouseButtonDown(int button) { return button == 0 && state().pointerDown(); }
  static bool GetMouseButton(int button) { return button == 0 && state().pointerHeld(); }
  static bool GetMouseButtonUp(int button) { return button == 0 && state().pointerUp(); }
  static Vec2 mousePosition() { return state().pointerPosition(); }
  static bool GetKeyDown(Key key) { return state().keyDown(key); }
  static bool GetKey(Key key) { return state().keyHeld(key); }
  static int touchCount() { return int(state().touches().size()); }
  static const Touch& GetTouch(int index);
  static bool multiTouchEnabled() { return state().multiTouchEnabled(); }
  static void SetMultiTouchEnabled(bool on) { state().SetMultiTouchEnabled(on); }
};

}  // namespace engine
