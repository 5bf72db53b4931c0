/*
 * Brings up SDL video, a window and a GL context as one object that exists only if all of them
 * succeeded. Create checks the size, sets the input hints, starts video, fixes the context
 * attributes, then makes the window and its context; each failure is logged and gives null. The
 * remaining methods forward to SDL through the stored window handle, and the destructor gives back
 * the context and window but leaves SDL running.
 */
#include "engine/platform/window.h"

#include "engine/core/log.h"
#include "engine/platform/device.h"

#include <SDL.h>

namespace engine {

namespace {
// SDL keeps these attributes globally and reads them while creating a window and context, so this
// has to run before SDL_CreateWindow. The reset drops values set for an earlier window.
void SetContextAttributes(bool gles) {
  SDL_GL_ResetAttributes();
  if (gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Eight stencil bits match the 0xFF masks the GL backend uses for its stencil modes.
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0) {
    Log::Error("Window: size {}x{} is not positive", options.width, options.height);
    return nullptr;
  }
  // Mouse and touch are read separately; SDL must not synthesise one from the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error("Window: SDL video could not start: {}", SDL_GetError());
    return nullptr;
  }
  SetContextAttributes(options.gles);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  // The object owns its handles from here on, so an early return destroys whatever was made so
  // far.
  std::unique_ptr<Window> w(new Window());
  w->gles_ = options.gles;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
  if (!w->window_) {
    Log::Error("Window: SDL could not open a {}x{} window: {}", options.width, options.height, SDL_GetError());
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    Log::Error("Window: no {} context: {}", options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // A refused swap interval is not fatal: it is only logged, and only when vsync was asked for.
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
    Log::Info("Window: vertical sync is not available; frames are paced by the target frame rate");
  // Passes on pixels, not points: a 540x1170 window on a display with scale 2 reports 1080x2340.
  Device::SetScreenSize(w->drawableSize());
  return w;
}

// The context goes before the window it was made for. The null checks cover a window abandoned
// halfway through Create.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  // SDL's video stays up until the process ends: shutting it down unloads the GL driver, and
  // whatever the driver still holds could then no longer be told apart from our own leaks.
}

Vec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::SetSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

}  // namespace engine
