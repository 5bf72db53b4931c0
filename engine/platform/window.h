// Window: the game's SDL window with its GL context. Desktop gets a GL 3.3 core context, phones
// (or `gles` on desktop, where the driver offers it) an OpenGL ES 3.0 one. The window is
// high-DPI aware: the drawable may have more pixels than the window has points.
#pragma once

#include "engine/core/math.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
  std::string title = "Trickshot";
  int width = 540;    // points
  int height = 1170;  // points (portrait)
  bool resizable = true;
  bool highDpi = true;
#if defined(__ANDROID__)
  bool gles = true;
#else
  bool gles = false;
#endif
  bool vsync = true;
};

class Window {
 public:
  // Opens the window and makes its context current; null (and an error with SDL's reason) on
  // failure. Initialises SDL's video subsystem on first use.
  static std::unique_ptr<Window> Create(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Size in pixels of what GL draws to.
  Vec2 drawableSize() const;
  // Size in window points (what SDL's mouse coordinates use).
  Vec2 windowSize() const;
  bool gles() const { return gles_; }
  void SwapBuffers();
  void SetTitle(const std::string& title);
  // Resizes the window to `width` x `height` points; the platform system reports the new drawable
  // size (onResize) from the next frame on.
  void SetSize(int width, int height);
  SDL_Window* sdlWindow() const { return window_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
};

}  // namespace engine
