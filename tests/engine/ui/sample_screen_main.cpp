// Draws the sample UI screen in a real window and writes a screenshot:
//   ui_sample_screen --screenshot FILE.png [--width 540] [--height 1170] [--frames 3]
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/asset_store.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/sample_screen.h"

#include <cstdlib>
#include <string>

// Renders the sample screen for a fixed number of frames and saves the last one as a PNG. Options
// are checked first, then come the window, the GL backend, the engine's systems, a camera and the
// screen itself; the UI system has to be added before the screen is built. The exit code is 2 for
// a bad command line, 1 when the window, backend, read-back or file fails, and 0 on success.
int main(int argc, char** argv) {
  using namespace engine;
  std::string out;
  int width = 540, height = 1170, frames = 3;
  // Options are read in name and value pairs, so a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--screenshot") out = v;
    else if (a == "--width") width = std::atoi(v.c_str());
    else if (a == "--height") height = std::atoi(v.c_str());
    else if (a == "--frames") frames = std::atoi(v.c_str());
    else {
      Log::Error("Unknown option '{}'", a);
      return 2;
    }
  }
  // A value that is not a number comes out of atoi as 0 and is refused here too.
  if (out.empty() || width <= 0 || height <= 0 || frames <= 0) {
    Log::Error("Usage: ui_sample_screen --screenshot FILE.png [--width W] [--height H] [--frames N]");
    return 2;
  }
  WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.vsync = false;
  wo.highDpi = false;
  std::unique_ptr<Window> window = Window::Create(wo);
  if (!window) return 1;
  auto backend = GlRenderBackend::Create(window->gles());
  if (!backend) return 1;
  {
    // The inner block ends the engine and the store while the window still exists.
    AssetStore store;
    store.AddDefaultRoots();
    Engine engine;
    auto& platform = engine.AddSystem<PlatformSystem>(engine, window.get());
    auto& render = engine.AddSystem<RenderSystem>(std::move(backend));
    const Vec2 size = platform.screenSize();
    render.SetTargetSize(int(size.x), int(size.y));
    engine.AddSystem<UISystem>(engine);
    SceneObject* cam = engine.scene().CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = sample::kBackground;
    sample::Build(engine.scene());
    for (int f = 0; f < frames; ++f) {
      engine.RunFrame(1.0f / 60.0f);
      // The last frame is not swapped: after a swap the back buffer's contents are undefined, and
      // the read-back below needs them. With 3 frames there are 2 swaps.
      if (f + 1 < frames) window->SwapBuffers();
    }
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    if (!render.backend().ReadPixels(w, h, pixels) || !WritePng(out, w, h, pixels)) return 1;
    Log::Info("Sample screen {}x{} written to {}", w, h, out);
  }
  return 0;
}
