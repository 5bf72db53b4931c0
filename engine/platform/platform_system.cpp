/*
 * Fills one InputState per frame from SDL's event queue, when there is a window, and from the
 * scripted player, when one is set. BeginFrame clears the last frame's flags, then pumps events,
 * then runs the script, so scripted commands land on top of the real input of the same frame.
 * Mouse and touch positions are first turned into drawable pixels from the bottom left. Focus,
 * pause and quit go to the engine, size changes to Device and onResize.
 */
#include "engine/platform/platform_system.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/device.h"
#include "engine/platform/window.h"

#include <SDL.h>

#include <optional>

namespace engine {

namespace {
// The keys the input state knows besides those the game itself reads.
std::optional<Key> DesktopKey(SDL_Keycode k) {
  // SDL's letter keycodes are the lowercase ASCII values, so SDLK_c is 2 past SDLK_a and gives
  // Key::A + 2. This needs Key to declare A to Z consecutively.
  if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + int(k - SDLK_a));
  switch (k) {
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_F5: return Key::F5;
    case SDLK_LCTRL: case SDLK_RCTRL: return Key::Ctrl;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LALT: case SDLK_RALT: return Key::Alt;
    default: return std::nullopt;
  }
}
}  // namespace

PlatformSystem::PlatformSystem(Engine& engine, Window* window) : engine_(engine), window_(window) {
  Input::SetState(&input_);
  Device::SetScreenSize(screenSize());
}

PlatformSystem::~PlatformSystem() {
  // Another state may have been set since, so Input is cleared only while it still points at ours.
  if (&Input::state() == &input_) Input::SetState(nullptr);
}

Vec2 PlatformSystem::screenSize() const { return window_ ? window_->drawableSize() : headlessSize_; }

void PlatformSystem::SetHeadlessScreenSize(const Vec2& pixels) {
  headlessSize_ = glm::max(pixels, Vec2(1));
  if (!window_) Device::SetScreenSize(headlessSize_);
}

void PlatformSystem::BeginFrame() {
  input_.BeginFrame();
  if (window_) PumpEvents();
  if (script_) {
    const Clock& clock = engine_.clock();
    // If StartRunClock ran at frameCount 120, the next frame has 121 and the script gets 121 - 1 -
    // 120 = frame 0.
    script_->Update(input_, clock.frameCount - 1 - runStartFrame_, clock.unscaledTime - runStartSeconds_, screenSize());
  }
}

void PlatformSystem::StartRunClock() {
  const Clock& clock = engine_.clock();
  runStartFrame_ = clock.frameCount;
  runStartSeconds_ = clock.unscaledTime;
}

Vec2 PlatformSystem::WindowPointToPixels(float x, float y) const {
  // SDL's mouse uses window points from the top left; ours are drawable pixels from the bottom left.
  const Vec2 points = window_->windowSize(), pixels = window_->drawableSize();
  // With a window of 400x800 points and a drawable of 800x1600 pixels the scale is 2, and point
  // (100, 200) becomes (200, 1600 - 400) = (200, 1200). A window size of zero takes scale 1
  // instead of dividing by zero.
  const Vec2 scale = points.x > 0 && points.y > 0 ? pixels / points : Vec2(1);
  return {x * scale.x, pixels.y - y * scale.y};
}

void PlatformSystem::PumpEvents() {
  // Text fields ask for typed text through the input state; SDL starts or stops its text input
  // (the on-screen keyboard on phones) to match.
  if (input_.textInputWanted() != textInputActive_) {
    textInputActive_ = input_.textInputWanted();
    textInputActive_ ? SDL_StartTextInput() : SDL_StopTextInput();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: engine_.RequestQuit(); break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also makes mouse events out of touches, marked SDL_TOUCH_MOUSEID. They are dropped
        // because the finger cases below report the same touch, which would otherwise press twice.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          input_.PointerPressed(InputState::kMouse, WindowPointToPixels(float(e.button.x), float(e.button.y)));
        if (e.button.button == SDL_BUTTON_RIGHT) input_.MouseButtonPressed(MouseButton::Right);
        if (e.button.button == SDL_BUTTON_MIDDLE) input_.MouseButtonPressed(MouseButton::Middle);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          input_.PointerReleased(InputState::kMouse, WindowPointToPixels(float(e.button.x), float(e.button.y)));
        if (e.button.button == SDL_BUTTON_RIGHT) input_.MouseButtonReleased(MouseButton::Right);
        if (e.button.button == SDL_BUTTON_MIDDLE) input_.MouseButtonReleased(MouseButton::Middle);
        break;
      case SDL_MOUSEWHEEL: input_.WheelScrolled({float(e.wheel.x), float(e.wheel.y)}); break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          input_.PointerMoved(InputState::kMouse, WindowPointToPixels(float(e.motion.x), float(e.motion.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Touch coordinates are 0..1 of the window from the top left.
        const Vec2 px = screenSize() * Vec2(e.tfinger.x, 1.0f - e.tfinger.y);
        // The finger id serves as the pointer id from down to up, which keeps several touches
        // apart.
        const int64_t id = int64_t(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) input_.PointerPressed(id, px);
        else if (e.type == SDL_FINGERMOTION) input_.PointerMoved(id, px);
        else input_.PointerReleased(id, px);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Keycode k = e.key.keysym.sym;
        const bool down = e.type == SDL_KEYDOWN;
        // Escape and Android's back button share Key::Back, the key that a script's back command
        // presses too.
        if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) down ? input_.KeyPressed(Key::Back) : input_.KeyReleased(Key::Back);
        if (k == SDLK_SPACE) down ? input_.KeyPressed(Key::Space) : input_.KeyReleased(Key::Space);
        if (k == SDLK_BACKSPACE) down ? input_.KeyPressed(Key::Backspace) : input_.KeyReleased(Key::Backspace);
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER) down ? input_.KeyPressed(Key::Return) : input_.KeyReleased(Key::Return);
        if (k == SDLK_F1) down ? input_.KeyPressed(Key::F1) : input_.KeyReleased(Key::F1);
        if (const std::optional<Key> extra = DesktopKey(k)) down ? input_.KeyPressed(*extra) : input_.KeyReleased(*extra);
        break;
      }
      case SDL_TEXTINPUT: input_.TextEntered(e.text.text); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!focused_) engine_.SendApplicationFocus(focused_ = true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (focused_) {
              // Once focus is gone the matching key-up and button-up events may not reach this
              // window, so whatever is held is released here, before the engine hears of the loss.
              // Otherwise a key could stay down.
              input_.ReleaseAll();
              engine_.SendApplicationFocus(focused_ = false);
            }
            break;
          case SDL_WINDOWEVENT_MINIMIZED: engine_.SendApplicationPause(true); break;
          case SDL_WINDOWEVENT_RESTORED: engine_.SendApplicationPause(false); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Device is updated before the callback, so an onResize handler that reads the size
            // there gets the new one.
            Device::SetScreenSize(screenSize());
            if (onResize) onResize(screenSize());
            break;
          default: break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND: engine_.SendApplicationPause(true); break;
      case SDL_APP_DIDENTERFOREGROUND: engine_.SendApplicationPause(false); break;
      default: break;
    }
  }
}

}  // namespace engine
