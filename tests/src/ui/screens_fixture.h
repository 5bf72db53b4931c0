// A booted game over seven small fixture levels by default (the funnel loops back to index 5;
// level 3 is the first with a grenade; a case may ask for more levels and other weapons), the shipped settings and texts, a fresh progress store and a services
// stand-in with no interstitials, stepped at 50 frames a second. The screens come from the canvas
// controller as at a normal start.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "src/game/color_styles.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>

namespace trickshot::ui_tests {

namespace fs = std::filesystem;
using LevelState = PlayerData::LevelStateEnum;

class ScreensTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("trickshot-screens-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  GameManager* manager = nullptr;
  bool bossFunnel = false;
  bool newWeapons = true;
  int levelCount = 7;
  // The weapon after the two pistol shots of level i ("" for none): the grenade from level 3 on.
  std::function<std::string(int)> levelWeapon = [](int i) { return i >= 3 ? std::string("Grenade") : std::string(); };

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // One target and one hostage, `shots` shots of `weapon` (after `pistols` pistol shots), 3 stars
  // with `three` shots.
  static std::string LevelFile(const std::string& name, int pistols, const std::string& weapon, int shots, int three,
                               bool boss) {
    std::string groups = R"([{"bulletType":"Bullet","amountOfBullets":)" + std::to_string(pistols) + "}";
    if (shots > 0) groups += R"(,{"bulletType":")" + weapon + R"(","amountOfBullets":)" + std::to_string(shots) + "}";
    groups += "]";
    return R"({"objects":[{"name":")" + name + R"(","components":[{"type":"Level","isBossLevel":)" +
           (boss ? "true" : "false") + R"(,"levelBulletTypes":)" + groups + R"(,"amountOfBullets3Stars":)" +
           std::to_string(three) +
           R"(}],"children":[{"name":"Enemy","components":[{"type":"Character","characterType":"Target"}]},)"
           R"({"name":"Hostage","components":[{"type":"Character","characterType":"Hostage"}]}]}]})";
  }
  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    fs::remove_all(root);
  }
  // Writes the catalogue and boots the game (the main menu over level `selected`).
  void Boot(int selected = 0, int width = 1080, int height = 2340) {
    WriteCatalogue();
    StartSystems(width, height);
    PlayerData::SetSelectedLevelIdx(selected);
    if (selected > 0) PlayerData::SetUnlockedLevelIdx(selected);
    manager = GameManager::Instance();
    ASSERT_NE(manager, nullptr);
    Run(0.5f);  // the main menu has opened
  }
  // The seven fixture levels in funnel "C" (`extraFunnels`: more catalogue entries, JSON).
  void WriteCatalogue(const std::string& extraFunnels = "") {
    std::string list;
    for (int i = 0; i < levelCount; ++i) {
      const std::string weapon = levelWeapon ? levelWeapon(i) : std::string();
      const bool boss = bossFunnel && i % 5 == 4;
      Write(root / "Levels" / ("S" + std::to_string(i) + ".json"),
            LevelFile("S" + std::to_string(i), 2, weapon, weapon.empty() ? 0 : 1, 1, boss));
      list += std::string(i ? "," : "") + "\"Levels/S" + std::to_string(i) + "\"";
    }
    Write(root / "Funnels" / "C.json", std::string(R"({"type":"LevelFunnelDataAsset","isBossLevels":)") +
                                           (bossFunnel ? "true" : "false") + R"(,"useNewWeapons":)" +
                                           (newWeapons ? "true" : "false") + R"(,"levels":[)" + list + "]}");
    Write(root / "LevelAssets.json",
          R"({"type":"LevelAssets","funnelData":[{"funnelName":"C","funnel":"Funnels/C"})" + extraFunnels + "]}");
  }
  // The engine's systems, the asset roots, a fresh progress store and the SDK simulator.
  void StartSystems(int width = 1080, int height = 2340) {
    platform = &engine.AddSystem<engine::PlatformSystem>(engine, nullptr);
    platform->SetHeadlessScreenSize({float(width), float(height)});
    engine.AddSystem<engine::PhysicsSystem>(engine);
    engine.AddSystem<engine::AnimationSystem>();
    render = &engine.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
    render->SetTargetSize(width, height);
    engine::Device::SetScreenSize({float(width), float(height)});
    ui = &engine.AddSystem<engine::UISystem>(engine);
    store = std::make_unique<engine::AssetStore>();
    store->AddRoot(root);
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(root / "data");
    SdkSimulator::Reset({});  // online, no interstitial, rewarded videos ready
  }
  void TearDown() override {
    fixtures::ClearScene(engine);
    fixtures::ReleaseGameData();
    engine::Time::SetTimeScale(1);
    store.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }

  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 50 + 0.5f); ++i) engine.RunFrame(0.02f);
  }
  GameController& controller() { return *manager->gameController; }
  // The shown screen of each kind ("" for none).
  static std::string Shown(std::vector<engine::Handle<engine::SceneObject>>& list) {
    for (auto& h : list)
      if (h && h->activeInHierarchy()) return h->name();
    return "";
  }
  std::string Panel() { return Shown(CanvasController::Instance()->panels); }
  std::string Popup() { return Shown(CanvasController::Instance()->popups); }
  std::string Overlay() { return Shown(CanvasController::Instance()->overlays); }
  // An object under the safe frame by path ("Victory/Window/NextButton").
  static engine::SceneObject* Find(const std::string& path) {
    engine::RectTransform* frame = CanvasController::Instance()->narrowViewScaler.get();
    engine::Transform* t = frame ? frame->transform().Find(path) : nullptr;
    return t ? &t->sceneObject() : nullptr;
  }
  static engine::Button* ButtonAt(const std::string& path) {
    engine::SceneObject* o = Find(path);
    return o ? o->GetComponent<engine::Button>() : nullptr;
  }
  static std::string TextAt(const std::string& path) {
    engine::SceneObject* o = Find(path);
    engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "<no label at " + path + ">";
  }
  // Plays a scripted input (the app's script language) to its end.
  void Script(const std::string& text) {
    engine::InputScript parsed;
    std::string error;
    ASSERT_TRUE(engine::ParseInputScript(text, "test", parsed, error)) << error;
    platform->SetScript(std::make_unique<engine::ScriptedInputPlayer>(std::move(parsed)));
    for (int i = 0; i < 2000 && !platform->script()->finished(); ++i) engine.RunFrame(0.02f);
    engine.RunFrame(0.02f);
  }
  // Where a screen element's centre is, as the script's viewport point.
  engine::Vec2 ViewportOf(engine::SceneObject* o) {
    const engine::Rect r = engine::RectOf(*o).ScreenRect();
    const engine::Vec2 screen = ui->screenSize();
    return {(r.x + r.width / 2) / screen.x, (r.y + r.height / 2) / screen.y};
  }
  // Taps the control at `path` with scripted input, then lets the screens settle.
  void Tap(const std::string& path, float settleSeconds = 0.6f) { TapObject(Find(path), path, settleSeconds); }
  // Taps `o` (named `what` in failures) with scripted input, then lets the screens settle.
  void TapObject(engine::SceneObject* o, const std::string& what, float settleSeconds = 0.6f) {
    ASSERT_NE(o, nullptr) << what;
    ASSERT_TRUE(o->activeInHierarchy()) << what << " is not shown";
    const engine::Vec2 v = ViewportOf(o);
    Script("press " + std::to_string(v.x) + " " + std::to_string(v.y) + "\nwait 2f\nrelease\n");
    Run(settleSeconds);
  }
  void Back(float settleSeconds = 0.6f) {
    Script("back\n");
    Run(settleSeconds);
  }
  // Fires one shot and kills the target (or the hostage), as the player's shot would.
  void Kill(bool hostage = false) {
    controller().BulletShoot();
    for (auto& h : controller().characters)
      if (Character* c = h.get(); c && (c->characterType == Character::CharacterTypeEnum::Hostage) == hostage) {
        if (hostage) controller().HostageHit();
        else controller().TargetHit(c->transform().position(), {0.3f, 1, 0.3f});
        engine::Destroy(&c->sceneObject());
        return;
      }
  }
  // Start, one shot, the win, the replay, the victory popup fully open.
  void PlayAndWin() {
    manager->StartLevelMenu();
    Run(0.3f);
    Kill();
    Run(3.5f);
  }

  engine::PlatformSystem* platform = nullptr;
  engine::RenderSystem* render = nullptr;
  engine::UISystem* ui = nullptr;
};

}  // namespace trickshot::ui_tests
