// Draws one of the game's screens in a real window over the shipped game and writes a screenshot
// and the screen rectangles of its key elements (for the screenshot test's pixel checks):
//   ui_screen_shot --screen main|ingame|pause|settings|victory|gameover|replay|fade|exit|levelselect|tutorial|alert
//                  --out FILE.png --rects FILE.json [--width 540] [--height 1170]
//                  [--safe-top PX] [--safe-bottom PX] [--data-dir DIR] [--shots N]
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/device.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/window.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_system.h"
#include "src/game/game_manager.h"
#include "src/game/game_types.h"
#include "src/game/player_data.h"
#include "src/ui/button_base.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_ingame.h"
#include "src/ui/ui_main.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace engine;
using namespace trickshot;

namespace {

// The elements each screen's check looks at, under the safe frame.
const std::map<std::string, std::vector<std::string>> kElements = {
    {"main", {"Main/TitleBand", "Main/StartButton", "Main/SettingsButton", "Main/LevelPill"}},
    {"ingame", {"Ingame/Window/PauseButton", "Ingame/Window/RestartButton", "Ingame/LevelTitle", "Ingame/TopStack/Stars"}},
    {"pause", {"Pause/Window", "Pause/Window/TitleBand", "Pause/Window/ResumeButton", "Pause/Window/MenuButton",
               "Pause/Window/SoundToggle/Switch", "Pause/Window/MusicToggle/Switch"}},
    {"settings", {"Settings/Window", "Settings/Window/TitleBand", "Settings/Window/CloseButton",
                  "Settings/Window/PrivacyButton", "Settings/Window/TermsButton", "Settings/Window/SoundToggle/Switch"}},
    {"victory", {"Victory/Window", "Victory/Window/TitleBand", "Victory/Window/NextButton",
                 "Victory/Window/ReplayButton", "Victory/Window/MenuButton", "Victory/Window/Star2",
                 "Victory/Window/TitleBand/SettingsButton"}},
    {"gameover", {"GameOver/Window", "GameOver/Window/TitleBand", "GameOver/Window/RetryButton",
                  "GameOver/Window/MenuButton"}},
    {"replay", {"Replay/TopBar", "Replay/BottomBar", "Replay/Badge"}},
    {"fade", {"FadeOut/Black", "FadeOut/BossText"}},
    {"exit", {"Exit/Window", "Exit/Window/TitleBand", "Exit/Window/YesButton", "Exit/Window/NoButton"}},
    {"levelselect", {"LevelSelect/TitleBand", "LevelSelect/TitleBand/BackButton", "LevelSelect/Scroll",
                     "LevelSelect/Scroll/Content/LevelButton_1", "LevelSelect/Scroll/Content/LevelButton_2",
                     "LevelSelect/Scroll/Content/LevelButton_4", "LevelSelect/TitleBand/Title"}},
    {"tutorial", {"Ingame/Tutorial/Gfx0/Hand", "Ingame/Tutorial/TextBacking", "Ingame/Tutorial/TextBacking/Text0",
                  "Ingame/Window/PauseButton"}},
    {"alert", {"GenericAlert/Window", "GenericAlert/Window/TitleBand", "GenericAlert/Window/Button1",
               "GenericAlert/Window/TitleBand/CloseButton", "GenericAlert/Window/Body"}},
};

// Ends the level as a win would. One shot is fired first, then each living target is reported hit
// and destroyed; hostages are left alone. Existing() may give null, and with no manager or
// controller nothing happens.
void KillAllTargets() {
  GameManager* m = GameManager::Existing();
  GameController* c = m ? m->gameController.get() : nullptr;
  if (!c) return;
  c->BulletShoot();
  // The loop runs over a copy of the handles, so a change to the controller's list during a hit
  // cannot upset the iteration. A handle whose character is already gone yields null and is passed
  // over.
  for (auto& h : std::vector<Handle<Character>>(c->characters))
    if (Character* ch = h.get(); ch && ch->characterType == Character::CharacterTypeEnum::Target) {
      // The hit is reported while the character still exists, since its position is read here; the
      // object is destroyed only afterwards.
      c->TargetHit(ch->transform().position(), {0.3f, 1, 0.3f});
      Destroy(&ch->sceneObject());
    }
}

}  // namespace

// Returns 2 for bad arguments, 1 when the window, backend, game or picture fails or a listed
// element is not shown, and 0 otherwise.
int main(int argc, char** argv) {
  std::string screen, out, rects, dataDir = "/tmp/trickshot-screen-shot";
  int width = 540, height = 1170, shots = 0;
  float safeTop = 0, safeBottom = 0;
  // Arguments are read in pairs, so each option needs a value. A number that cannot be parsed
  // becomes 0, which the check below turns into the usage message for width and height.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--screen") screen = v;
    else if (a == "--out") out = v;
    else if (a == "--rects") rects = v;
    else if (a == "--width") width = std::atoi(v.c_str());
    else if (a == "--height") height = std::atoi(v.c_str());
    else if (a == "--safe-top") safeTop = float(std::atof(v.c_str()));
    else if (a == "--safe-bottom") safeBottom = float(std::atof(v.c_str()));
    else if (a == "--data-dir") dataDir = v;
    else if (a == "--shots") shots = std::atoi(v.c_str());  // shots fired before the kill (fewer stars)
    else {
      Log::Error("Unknown option '{}'", a);
      return 2;
    }
  }
  // The screen must be a key of kElements, so the at() lookup further down cannot throw.
  if (!kElements.count(screen) || out.empty() || rects.empty() || width <= 0 || height <= 0) {
    Log::Error("Usage: ui_screen_shot --screen NAME --out FILE.png --rects FILE.json [--width W] [--height H]");
    return 2;
  }
  WindowOptions wo;
  wo.width = width;
  wo.height = height;
  // Without vsync the swaps do not wait for the display; game time comes from the fixed step, not
  // the clock.
  wo.vsync = false;
  wo.highDpi = false;
  // The window is declared outside the block because the platform system keeps a plain pointer to
  // it and the backend draws through its context. It must outlive the engine.
  std::unique_ptr<Window> window = Window::Create(wo);
  if (!window) return 1;
  auto backend = GlRenderBackend::Create(window->gles());
  if (!backend) return 1;
  int code = 0;
  {
    // Deletes whatever --data-dir names, with everything in it, so each run starts with no saved
    // progress. Give it a directory used for nothing else.
    std::filesystem::remove_all(dataDir);
    KeyValueStore::OpenDefault(dataDir);
    AssetStore store;
    store.AddDefaultRoots();
    RegisterGameTypes();
    // Declared after the store, so it is destroyed first and its systems go while the assets still
    // exist.
    Engine engine;
    auto& platform = engine.AddSystem<PlatformSystem>(engine, window.get());
    auto& render = engine.AddSystem<RenderSystem>(std::move(backend));
    const Vec2 size = platform.screenSize();
    render.SetTargetSize(int(size.x), int(size.y));
    Device::SetSafeAreaInsets({0, 0, safeTop, safeBottom});
    engine.AddSystem<PhysicsSystem>(engine);
    engine.AddSystem<AnimationSystem>();
    auto& ui = engine.AddSystem<UISystem>(engine);
    // Progress is set after the key-value store is opened and before the manager is created, so
    // the game starts with it in place.
    if (screen == "fade") PlayerData::SetSelectedLevelIdx(4);  // before a boss level: the announcement
    if (screen == "levelselect") {  // three levels won (3, 2 and 1 stars), the fourth the next to play
      PlayerData::SetUnlockedLevelIdx(3);
      PlayerData::SetSelectedLevelIdx(3);
      // Gives levels 0, 1 and 2 their 3, 2 and 1 stars. The unlocked index 3 is the button
      // LevelButton_4, one of the elements listed for this screen.
      for (int i = 0; i < 3; ++i) PlayerData::SetStarsInLevel(i, 3 - i);
    }
    GameManager* manager = GameManager::Instance();
    if (!manager) return 1;
    // Steps the game by whole frames of 1/60 s, so 30 frames are half a second of game time
    // however fast the machine is.
    auto frames = [&](int n) {
      for (int f = 0; f < n; ++f) {
        engine.RunFrame(1.0f / 60.0f);
        window->SwapBuffers();
      }
    };
    frames(10);
    // These screens all need a running level. "ingame" and "tutorial" take the same path and
    // differ only in the later wait, 50 frames against 60, and in the elements reported.
    if (screen == "ingame" || screen == "tutorial" || screen == "pause" || screen == "victory" || screen == "gameover" || screen == "replay") {
      Time::SetTimeScale(1);
      manager->StartLevelMenu();
      frames(30);
    }
    if (screen == "pause") CanvasController::GetPanel<UI_Ingame>()->OpenPauseMenu();
    if (screen == "settings") CanvasController::GetPanel<UI_Main>()->ClickedSettings();
    if (screen == "exit") CanvasController::Open(Popups::Exit);
    if (screen == "levelselect") CanvasController::GetPanel<UI_Main>()->ClickedLevelSelect();
    if (screen == "alert") ButtonUrl::OpenPage(UrlLinks::PrivacyPolicy);
    if (screen == "gameover") manager->GameOver();
    if (screen == "victory" || screen == "replay") {
      // These shots come on top of the one KillAllTargets fires: --shots 2 makes three in all.
      if (GameController* c = manager->gameController.get())
        for (int i = 0; i < shots; ++i) c->BulletShoot();
      KillAllTargets();
    }
    // The waits pick the moment of the picture: 300 frames are 5 s, the replay's 85 about 1.4 s,
    // and the default 50 about 0.8 s. A change to the timing of those screens has to be followed
    // here.
    if (screen == "victory") frames(60 * 5);       // settle, replay, popup, then the bar fills
    else if (screen == "tutorial") frames(60);     // flown in, the hand half way along its drag
    else if (screen == "replay") frames(60 * 1 + 25);  // a moment into the replay
    else if (screen == "fade") {
      UI_FadeOut::FadeOut(nullptr, nullptr, true, false);
      // With the single frame run before the pixels are read, the fade has advanced 20 frames, a
      // third of a second. The count depends on the clip's length.
      frames(19);  // just covered: the clip's last frames
    } else {
      frames(50);
    }
    // The paper is stopped for the picture: its pieces would land on the points the layout checks
    // sample (the confetti is checked in the level flow suite).
    if (screen == "victory") manager->StopConfetti();
    // This frame is drawn but not swapped, because the back buffer's contents are no longer
    // defined after a swap and the pixels are read from it next.
    engine.RunFrame(1.0f / 60.0f);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    if (!render.backend().ReadPixels(w, h, pixels) || !WritePng(out, w, h, pixels)) return 1;

    nlohmann::json j;
    j["screen"] = {w, h};
    const PixelRect safe = Device::safeArea();
    j["safeArea"] = {safe.x, safe.y, safe.width, safe.height};
    j["scaleFactor"] = CanvasController::Existing()->canvas->scaleFactor();
    nlohmann::json elements = nlohmann::json::object();
    // The paths in kElements start below this transform, so "Main/StartButton" is looked up from
    // the safe frame and not from the canvas.
    Transform* frame = &CanvasController::Existing()->narrowViewScaler->transform();
    for (const std::string& path : kElements.at(screen)) {
      Transform* t = frame->Find(path);
      // A missing or hidden element is logged and left out of the JSON, but the loop goes on, so
      // one run names all of them and still writes both files.
      if (!t || !t->sceneObject().activeInHierarchy()) {
        Log::Error("{}: element {} is not shown", screen, path);
        code = 1;
        continue;
      }
      const engine::Rect r = RectOf(t->sceneObject()).ScreenRect();
      nlohmann::json e = {{"rect", {r.x, r.y, r.width, r.height}}};
      if (Image* image = t->sceneObject().GetComponent<Image>()) {
        // This is the tint set on the image, not a colour read from the picture.
        e["color"] = {image->color.r, image->color.g, image->color.b, image->color.a};
        e["sprite"] = bool(image->sprite);  // a tint over a picture, not a flat colour
      }
      // Other labels keep their rectangle but get no "text" entry.
      if (Text* text = t->sceneObject().GetComponent<Text>(); text && text->color.r > 0.9f && text->color.a > 0.9f)
        e["text"] = text->text;  // a light label
      elements[path] = e;
    }
    j["elements"] = elements;
    j["animationCount"] = CanvasController::AnimationCount();
    j["midAnimation"] = screen == "fade";  // the fade is caught while it covers the screen
    // The temporary stream closes at the end of the statement, so the file is complete before
    // success is logged.
    std::ofstream(rects) << j.dump(2) << "\n";
    (void)ui;
    Log::Info("Screen {} {}x{} written to {}", screen, w, h, out);
  }
  // Runs after the block has ended, when the engine and its systems are gone and can no longer use
  // the store.
  KeyValueStore::ResetDefault();
  return code;
}
