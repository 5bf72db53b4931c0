// The game in a browser page. The page (index.html, pre.js) loads the data file, mounts the
// persistent folder and starts this main; from then on the browser's frame callback runs one
// engine frame per displayed frame, with the engine's own fixed-step accumulator for physics.
// Everything runs on the page's one thread.
//
// The page passes `--level N` for an address with ?level=N: level N straight away, as the desktop's
// --level does. The safe-area insets come from the page (Module.safeAreaPixels), read every frame.
#include "app/web/web_probe.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/device.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/sqlite_sync_listener.h"
#include "engine/platform/web_storage.h"
#include "engine/platform/window.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "src/game/game_manager.h"
#include "src/game/game_types.h"
#include "src/game/player_data.h"

#include <emscripten.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace trickshot::web {

using namespace engine;

namespace {

// Where the data file puts the assets (app/web/CMakeLists.txt): the authored ones and those the
// desktop build generated.
constexpr const char* kSourceAssets = "/assets/source";
constexpr const char* kGeneratedAssets = "/assets/generated";

struct WebGame {
  std::unique_ptr<Window> window;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<AssetStore> assets;
  PlatformSystem* platform = nullptr;
  double lastFrameMs = -1;
  FrameProbe probe;
};

WebGame* gGame = nullptr;

// The page's safe-area insets, read again every frame: a turn of the phone changes them with the
// canvas size, and the screens refit on the size change that follows.
void ReadSafeArea() {
  const float top = float(EM_ASM_DOUBLE({ return Module.safeAreaPixels ? Module.safeAreaPixels.top : 0; }));
  const float bottom = float(EM_ASM_DOUBLE({ return Module.safeAreaPixels ? Module.safeAreaPixels.bottom : 0; }));
  const float left = float(EM_ASM_DOUBLE({ return Module.safeAreaPixels ? Module.safeAreaPixels.left : 0; }));
  const float right = float(EM_ASM_DOUBLE({ return Module.safeAreaPixels ? Module.safeAreaPixels.right : 0; }));
  Device::SetSafeAreaInsets({left, right, top, bottom});
}

void Frame(void*) {
  WebGame& g = *gGame;
  const double startMs = emscripten_get_now();
  // The first frame and a frame after the tab was hidden (the browser stops the callbacks) step
  // one display frame; the engine clamps any longer step to a third of a second anyway.
  const double realMs = g.lastFrameMs < 0 ? 1000.0 / 60.0 : startMs - g.lastFrameMs;
  g.lastFrameMs = startMs;
  ReadSafeArea();
  g.engine->RunFrame(float(realMs / 1000.0));
  g.platform->frameTimer().AddFrame((emscripten_get_now() - startMs) / 1000.0);
  g.window->SwapBuffers();
  g.probe.AfterFrame(*g.engine, startMs);
  if (g.engine->quitRequested()) {
    // The exit popup's yes: a page cannot close itself, so it leaves as the back button would.
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.onGameQuit) Module.onGameQuit(); });
  }
}

bool Start(int argc, char** argv) {
  int level = -1;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--level") level = std::max(0, std::atoi(argv[i + 1]));

  // The progress store lives in the persistent folder, flushed to IndexedDB after every write.
  DataPaths::SetDataDirectory(kPersistentFolder);
  InstallSqliteSyncListener([] { SchedulePersistentFlush(); });

  auto g = std::make_unique<WebGame>();
  WindowOptions wo;
  wo.gles = true;  // WebGL 2
  wo.vsync = false;  // the browser's frame callback paces the frames; there is no swap interval
  // The page sizes the canvas; SDL follows it (a resizable window fills its canvas).
  const double cssWidth = EM_ASM_DOUBLE({ return window.innerWidth; });
  const double cssHeight = EM_ASM_DOUBLE({ return window.innerHeight; });
  wo.width = std::max(16, int(cssWidth));
  wo.height = std::max(16, int(cssHeight));
  g->window = Window::Create(wo);
  if (!g->window) return false;
  auto backend = GlRenderBackend::Create(true);
  if (!backend) return false;

  g->engine = std::make_unique<Engine>();
  Engine& engine = *g->engine;
  g->platform = &engine.AddSystem<PlatformSystem>(engine, g->window.get());
  auto& render = engine.AddSystem<RenderSystem>(std::move(backend));
  const Vec2 screen = g->platform->screenSize();
  render.SetTargetSize(int(screen.x), int(screen.y));
  g->platform->onResize = [&render](const Vec2& s) { render.SetTargetSize(int(s.x), int(s.y)); };
  ReadSafeArea();

  g->assets = std::make_unique<AssetStore>();
  g->assets->AddRoot(kSourceAssets);
  g->assets->AddRoot(kGeneratedAssets);
  RegisterGameTypes();
  engine.AddSystem<PhysicsSystem>(engine);
  engine.AddSystem<AnimationSystem>();
  engine.AddSystem<UISystem>(engine);
  // Emscripten's OpenAL over Web Audio; the browser lets it sound from the first touch on.
  engine.AddSystem<AudioSystem>(CreateDefaultAudioBackend());
  if (level >= 0) PlayerData::SetSelectedLevelIdx(level);
  const bool straightIn = level >= 0;
  engine.RegisterScene("MainScene", [straightIn](Scene&) {
    GameManager* manager = GameManager::Instance();
    if (manager && straightIn) manager->StartLevelMenu();
  });
  if (!engine.LoadSceneNow("MainScene") || !GameManager::Instance() || !GameManager::Instance()->gameController ||
      !GameManager::Instance()->gameController->GetLevel()) {
    Log::Error("Level {} could not be started", PlayerData::SelectedLevelIdx());
    return false;
  }
  gGame = g.release();
  return true;
}

}  // namespace

FrameProbe* CurrentProbe() { return gGame ? &gGame->probe : nullptr; }

}  // namespace trickshot::web

int main(int argc, char** argv) {
  if (!trickshot::web::Start(argc, argv)) {
    EM_ASM({ if (Module.onGameFailed) Module.onGameFailed(); });
    return 1;
  }
  // Frames from the browser's frame callback (0: its own rate); main returns and the page lives on.
  emscripten_set_main_loop_arg(trickshot::web::Frame, nullptr, 0, false);
  return 0;
}

// The page's back action: a phone's back gesture or button reaches a page as a step back in its
// history, which the page turns into this call. It becomes the key SDL reports for Android's
// back key, so the game sees it as it does there.
extern "C" EMSCRIPTEN_KEEPALIVE void trickshot_back() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_AC_BACK;
  e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}
