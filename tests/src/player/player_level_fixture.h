// Small fixture levels with a player, run headless through the game manager: the level files are
// written to a temporary asset root (one funnel "C" of them), the game boots on one of them, and
// the pointer is driven through the engine's input state frame by frame, as a finger would.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/input.h"
#include "engine/platform/kv_store.h"
#include "src/characters/character.h"
#include "src/game/color_styles.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/player/bullet.h"
#include "src/player/player_controller.h"
#include "src/player/scripted_aim.h"
#include "src/replay/replay_manager.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace trickshot::fixtures {

class PlayerLevelTest : public ::testing::Test {
 public:
  // A prop object of the level file.
  static std::string Prop(const std::string& name, const engine::Vec3& at, const std::string& kind,
                          const std::string& mesh, float yaw = 0, const std::string& extraComponents = "") {
    char pos[96];
    std::snprintf(pos, sizeof pos, "[%g, %g, %g]", at.x, at.y, at.z);
    return R"({"name":")" + name + R"(","position":)" + pos + R"(,"rotation":{"euler":[0,)" + std::to_string(yaw) +
           R"(,0]},"components":[{"type":"BaseObject","objectType":")" + kind + R"(","meshName":")" + mesh + "\"}" +
           extraComponents + "]}";
  }

 protected:
  using LevelState = PlayerData::LevelStateEnum;
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("trickshot-player-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  GameManager* manager = nullptr;
  std::vector<std::string> levels;  // the level files' object lists, in funnel order
  bool aimCanceling = false;
  bool extraHaptics = false;  // the funnel's hasExtraHaptics

  // A level file: its shot groups (e.g. {"Bullet", 2}) and its props.
  void AddLevel(const std::vector<std::pair<std::string, int>>& shots, const std::vector<std::string>& props) {
    std::string groups, children;
    for (size_t i = 0; i < shots.size(); ++i)
      groups += std::string(i ? "," : "") + R"({"bulletType":")" + shots[i].first +
                R"(","amountOfBullets":)" + std::to_string(shots[i].second) + "}";
    for (size_t i = 0; i < props.size(); ++i) children += std::string(i ? "," : "") + props[i];
    const std::string name = "P" + std::to_string(levels.size());
    levels.push_back(R"({"objects":[{"name":")" + name + R"(","components":[{"type":"Level","amountOfBullets3Stars":1,)" +
                     R"("cameraDistance":38,"levelBulletTypes":[)" + groups + R"(]}],"children":[)" + children + "]}]}");
  }

  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    RegisterGameTypes();
    std::filesystem::remove_all(root);
    engine.AddSystem<engine::PhysicsSystem>(engine);
    engine::Device::SetScreenSize({540, 1170});
    engine::Device::SetSafeAreaInsets({});
    PlayerData::levelState = LevelState::Playing;
    PlayerData::hostageWasHit = false;
  }
  void TearDown() override {
    engine::Input::state() = engine::InputState();
    ClearScene(engine);
    ReleaseGameData();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    std::filesystem::remove_all(root);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }

  // Writes the levels and the funnel, boots the game on level `index` and waits until it may shoot.
  void Boot(int index = 0) {
    auto write = [&](const std::filesystem::path& file, const std::string& text) {
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << text;
    };
    std::string list;
    for (size_t i = 0; i < levels.size(); ++i) {
      write(root / "Levels" / ("P" + std::to_string(i) + ".json"), levels[i]);
      list += std::string(i ? "," : "") + "\"Levels/P" + std::to_string(i) + "\"";
    }
    write(root / "Funnels" / "C.json", std::string(R"({"type":"LevelFunnelDataAsset","useAimCanceling":)") +
                                           (aimCanceling ? "true" : "false") + R"(,"hasExtraHaptics":)" +
                                           (extraHaptics ? "true" : "false") + R"(,"levels":[)" + list + "]}");
    write(root / "LevelAssets.json",
          R"({"type":"LevelAssets","bulletHole":"Templates/BulletHole","gunFx":"Effects/GunFx","shotgunFX":"Effects/ShotgunFx",)"
          R"("grenade":"Templates/Grenade","rocketLauncher":"Templates/Rocket",)"
          R"("funnelData":[{"funnelName":"C","funnel":"Funnels/C"}]})");
    store = std::make_unique<engine::AssetStore>();
    store->AddRoot(root);
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(root / "data");
    PlayerData::SetSelectedLevelIdx(index);
    manager = GameManager::Instance();
    ASSERT_NE(manager, nullptr);
    manager->StartLevelMenu();
    ASSERT_NE(player(), nullptr) << "the level's player prop builds a player controller";
    Frames(35);  // the 0.6 s start delay
    ASSERT_TRUE(player()->canShoot);
  }

  GameController& controller() { return *manager->gameController; }
  PlayerController* player() { return controller().playerController.get(); }
  engine::Camera& camera() { return *manager->mainCamera; }
  int shotsFired() { return controller().bulletMaxCount() - controller().bulletCurrentCount(); }
  // The character standing nearest to `at` (props are renamed by kind and mesh, so not by name).
  Character* CharacterNear(const engine::Vec3& at) {
    Character* best = nullptr;
    for (Character* c : controller().GetLevel()->sceneObject().GetComponentsInChildren<Character>(true))
      if (!best || glm::distance(c->transform().position(), at) < glm::distance(best->transform().position(), at)) best = c;
    EXPECT_NE(best, nullptr) << "no character in the level";
    return best;
  }

  // One frame of 0.02 s; `input` feeds the pointer after the frame's input reset.
  template <class F>
  void Frame(F&& input) {
    engine::Input::state().BeginFrame();
    input(engine::Input::state());
    engine.RunFrame(0.02f);
  }
  void Frame() {
    Frame([](engine::InputState&) {});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // Screen pixels of a world point.
  engine::Vec2 Screen(const engine::Vec3& world) {
    const engine::Vec3 s = camera().WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  engine::Vec3 PlanePoint(const engine::Vec3& p) {
    return {p.x, player()->startPoint->transform().position().y, p.z};
  }
  static engine::Vec3 Direction(float yawDegrees) {
    const float a = glm::radians(yawDegrees);
    return {std::sin(a), 0, std::cos(a)};
  }
  static float YawOf(const engine::Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

  void Press(const engine::Vec2& at) {
    Frame([&](engine::InputState& s) { s.PointerPressed(engine::InputState::kMouse, at); });
  }
  void Move(const engine::Vec2& to) {
    Frame([&](engine::InputState& s) { s.PointerMoved(engine::InputState::kMouse, to); });
  }
  void Release() {
    Frame([&](engine::InputState& s) { s.PointerReleased(engine::InputState::kMouse, s.pointerPosition()); });
  }
  // Presses 3 units ahead of the player and drags for the new aim controls so that the samples aim
  // along each of `yaws` in turn (one held frame each, then `hold` more frames on the last), then releases.
  void AimSequence(const std::vector<float>& yaws, int hold = 0, float distance = 2) {
    AimAndHold(yaws, distance);
    Frames(hold);
    Release();
  }
  // The same press and drags, still held (the aim line shows).
  void AimAndHold(const std::vector<float>& yaws, float distance = 2) {
    PlayerController* p = player();
    engine::Vec3 forward = p->transform().forward();
    forward.y = 0;
    forward = glm::normalize(forward);
    const engine::Vec3 pressWorld = PlanePoint(p->transform().position() + forward * 3.0f);
    const engine::Vec3 stickCentre = pressWorld - forward * GameSettings::Player().joystickCenterDistance;
    Press(Screen(pressWorld));
    for (float yaw : yaws) Move(Screen(stickCentre + Direction(yaw) * distance));
  }
  // The scripted aim of the game: press, drag, hold, release.
  void ScriptedShot(float yaw, float distance = 2, int hold = 5) {
    engine::Vec2 press, drag;
    ASSERT_TRUE(MakeScriptedAimMapper()(yaw, distance, press, drag));
    Press({press.x * 540, press.y * 1170});
    Move({drag.x * 540, drag.y * 1170});
    Frames(hold);
    Release();
  }
  // The direction a bullet left in (its first path segment, flattened).
  static engine::Vec3 LaunchDirection(const Bullet& b) {
    engine::Vec3 d = b.path.size() >= 2 ? b.path[1] - b.path[0] : engine::Vec3(0);
    d.y = 0;
    return glm::length(d) > 0 ? glm::normalize(d) : d;
  }
};

// The props most fixture levels share: a floor, the player three units back facing +Z, and an enemy
// far out of view, where no shot flies, so the level stays on.
inline const std::string kFloor = PlayerLevelTest::Prop("Floor", {0, 0, 3}, "Floor", "Floor12x26");
inline const std::string kPlayer = PlayerLevelTest::Prop("Player", {0, 0, -3}, "Player", "Player");
inline const std::string kBystander = PlayerLevelTest::Prop("Bystander", {30, 0, -3}, "Character", "Enemy");

// The shipped setting of a weapon, for a test to read or change (the settings reload per test).
inline BulletSetting& SettingOf(BulletType type) {
  for (BulletSetting& s : GameSettings::Player().bulletSettings)
    if (s.bulletType == type) return s;
  ADD_FAILURE() << "no setting for " << BulletTypeName(type);
  static BulletSetting none;
  return none;
}

}  // namespace trickshot::fixtures
