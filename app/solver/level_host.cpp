#include "app/solver/level_host.h"

#include "app/boot.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/device.h"
#include "engine/platform/kv_store.h"
#include "engine/platform/paths.h"
#include "engine/platform/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/level_assets.h"
#include "src/objects/base_object.h"
#include "src/player/bullet.h"
#include "src/player/player_controller.h"
#include "src/player/scripted_aim.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>

namespace trickshot::solver {

using engine::Vec3;
using LevelState = PlayerData::LevelStateEnum;

namespace {

// The app's headless screen (its default --size).
constexpr float kScreenWidth = 540, kScreenHeight = 1170;
// A prop that moved less than this from its place has not moved, for telling outcomes apart.
constexpr float kMovedDistance = 0.3f;

// Where a prop is: its body's position when it has one (dynamic props move their body).
Vec3 PropPosition(const BaseObject& prop) {
  if (auto* body = prop.sceneObject().GetComponentInChildren<engine::Rigidbody>(true)) return body->transform().position();
  return prop.transform().position();
}

}  // namespace

bool LevelHost::Open(const Setup& setup, std::string& error) {
  // No files at all: the progress lives in memory, so the solver's processes never share a store
  // file, and every trial starts from the progress of a first install, as a fresh --data-dir does.
  engine::DataPaths::UseNoDataDirectory();
  engine::KeyValueStore::Default().Open({});

  engine_.targetFrameRate = kFrameRate;
  engine::Device::SetUrlOpener([](const std::string&) { return true; });
  auto& platform = engine_.AddSystem<engine::PlatformSystem>(engine_, nullptr);
  platform.SetHeadlessScreenSize({kScreenWidth, kScreenHeight});
  platform_ = &platform;
  auto& render = engine_.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
  render.planning = false;  // as in the app's headless runs: nothing is drawn, so no frame is planned
  const engine::Vec2 screen = platform.screenSize();
  render.SetTargetSize(int(screen.x), int(screen.y));
  engine::Device::SetSafeAreaInsets({0, 0, 0, 0});

  assets_ = std::make_unique<engine::AssetStore>();
  for (const auto& root : setup.assetRoots) assets_->AddRoot(root);
  assets_->AddDefaultRoots();
  RegisterGameTypes();
  engine_.AddSystem<engine::PhysicsSystem>(engine_);
  engine_.AddSystem<engine::AnimationSystem>();
  engine_.AddSystem<engine::UISystem>(engine_);
  engine_.AddSystem<engine::AudioSystem>(std::make_unique<engine::NullAudioBackend>());
  if (!setup.funnel.empty()) {
    const std::string funnel = setup.funnel;
    LevelAssets::selectedFunnelName = [funnel] { return funnel; };
  }
  // As the app does it, in its order: the catalogue loads with the game manager, so nothing asks
  // it anything before the scene is loaded.
  // A level the funnel does not have is refused before anything starts (the game would bring a
  // stored level outside the funnel back into range and play another one).
  if (LevelAssets::GetFunnel() && (setup.level < 0 || setup.level >= LevelAssets::GetAmountOfLevels())) {
    error = fmt::format("funnel {} has {} levels; there is no level {}", LevelAssets::FunnelToUse(),
                        LevelAssets::GetAmountOfLevels(), setup.level);
    return false;
  }
  PlayerData::SetSelectedLevelIdx(setup.level);
  engine_.RegisterScene("MainScene", [](engine::Scene&) {
    if (GameManager* manager = GameManager::Instance()) manager->StartLevelMenu();
  });
  // The app's own boot (the publisher services' start-up, then the main scene), so every trial
  // starts from the frame a --script run starts from.
  AppOptions boot;
  boot.headless = true;
  boot.frameRate = kFrameRate;
  if (!RunBoot(engine_, nullptr, boot) || !controller() || !controller()->GetLevel() || !player()) {
    if (!LevelAssets::GetFunnel())
      error = fmt::format("the catalogue has no funnel '{}'", LevelAssets::FunnelToUse());
    else if (setup.level < 0 || setup.level >= LevelAssets::GetAmountOfLevels())
      error = fmt::format("funnel {} has {} levels; there is no level {}", LevelAssets::FunnelToUse(),
                          LevelAssets::GetAmountOfLevels(), setup.level);
    else
      error = fmt::format("level {} of funnel {} could not be started", setup.level, LevelAssets::FunnelToUse());
    return false;
  }
  for (BaseObject* prop : Props()) startPositions_[prop] = PropPosition(*prop);
  // The screens load their type faces when they first show a text, which every trial's process
  // would do again; loading them here lets the trials share them. A cache fill: the faces are
  // the same whenever they are read, so nothing the game does changes.
  engine::Font::Default(false);
  engine::Font::Default(true);
  return true;
}

void LevelHost::RunFrame() {
  engine_.RunFrame(1.0f / float(kFrameRate));
  ++frame_;
}

bool LevelHost::Play(const std::string& scriptText, std::string& error) {
  engine::InputScript script;
  if (!engine::ParseInputScript(scriptText, "solver", script, error)) return false;
  auto player = std::make_unique<engine::ScriptedInputPlayer>(std::move(script));
  player->SetAimMapper(MakeScriptedAimMapper());
  platform_->SetScript(std::move(player));
  return true;
}

bool LevelHost::ScriptFinished() const { return !platform_->script() || platform_->script()->finished(); }

GameController* LevelHost::controller() const { return GameManager::CurrentGameController(); }

PlayerController* LevelHost::player() const {
  GameController* c = controller();
  if (!c) return nullptr;
  if (!c->playerController) c->FindPlayer();
  return c->playerController.get();
}

bool LevelHost::Decided() const { return state() == LevelState::Won || state() == LevelState::Lost; }

bool LevelHost::WinCertain() const {
  if (state() == LevelState::Won) return true;
  if (state() != LevelState::IsInSlowMotion || PlayerData::hostageWasHit) return false;
  if (const PlayerController* p = player(); p && p->IsBulletMoving()) return false;
  for (const Bullet* b : engine::FindObjectsOfType<Bullet>())
    if (b->IsMoving()) return false;
  for (BaseObject* prop : Props())
    if (const Character* c = prop->GetComponent<Character>(); c && !c->HasBeenHit()) return false;
  return true;
}

int LevelHost::ShotsLeft() const { return controller() ? controller()->bulletCurrentCount() : 0; }

int LevelHost::ShotsFired() const {
  GameController* c = controller();
  return c ? c->bulletMaxCount() - c->bulletCurrentCount() : 0;
}

int LevelHost::TargetsLeft() const { return controller() ? controller()->amountOfTargets : 0; }

bool LevelHost::CanAimNow() const {
  const PlayerController* p = player();
  // The press is judged on the next frame, a frame later than now: requiring the delay to have
  // passed already keeps a frame of margin against rounding.
  return p && state() == LevelState::Playing && !PlayerData::hostageWasHit && ShotsLeft() > 0 && p->canShoot &&
         engine::Time::time() - double(p->lastShotTime) > double(p->delayBetweenShots);
}

bool LevelHost::AtRest() const {
  const PlayerController* p = player();
  if (state() == LevelState::IsInSlowMotion || (p && p->IsBulletMoving())) return false;
  const GameController* c = controller();
  if (!c) return true;
  // The level's own slow speed, on the bodies it watches; their spin is left out, since a fallen
  // ragdoll's limbs keep twitching in place long after it lies still.
  const float minSpeed = GameSettings::InGame().minimumLoseVelocity;
  for (const auto& h : c->activeRigidbodies) {
    const engine::Rigidbody* body = h.get();
    if (body && !body->IsSleeping() && engine::math::SqrMagnitude(body->velocity()) >= minSpeed) return false;
  }
  return true;
}

bool LevelHost::TimeMatters() const {
  if (!AtRest()) return true;
  for (BaseObject* prop : Props()) {
    if (prop->objectType == ObjectType::SpinningObject || prop->objectType == ObjectType::MoveableObject) return true;
    const Character* c = prop->GetComponent<Character>();
    if (c && !c->HasBeenHit() && c->shouldMove && c->waypoints.size() >= 2) return true;
  }
  return false;
}

std::string LevelHost::Fingerprint() const {
  std::string print;
  for (BaseObject* prop : Props()) {
    if (prop->objectType == ObjectType::Player || prop->objectType == ObjectType::StaticObject ||
        prop->objectType == ObjectType::Floor)
      continue;
    const std::string& name = prop->sceneObject().name();
    if (const Character* c = prop->GetComponent<Character>()) {
      if (c->HasBeenHit()) print += name + " down; ";
      else if (c->IsBoss() && c->bossHealth < c->bossHealthMax) print += fmt::format("{} hurt {}; ", name, c->bossHealth);
      continue;
    }
    const auto start = startPositions_.find(prop);
    const Vec3 now = PropPosition(*prop);
    if (start != startPositions_.end() && glm::length(now - start->second) > kMovedDistance)
      print += fmt::format("{} at ({}, {}); ", name, std::lround(now.x), std::lround(now.z));
  }
  return print;
}

std::vector<BaseObject*> LevelHost::Props() const {
  GameController* c = controller();
  Level* level = c ? c->GetLevel() : nullptr;
  if (!level) return {};
  return level->sceneObject().GetComponentsInChildren<BaseObject>();
}

std::string LevelHost::LevelName() const {
  GameController* c = controller();
  if (!c || !c->GetLevel()) return {};
  // The copy is named after its template, with a note of being a copy after a space.
  const std::string& name = c->GetLevel()->sceneObject().name();
  return name.substr(0, name.find(' '));
}

int LevelHost::FunnelSize() const { return LevelAssets::GetAmountOfLevels(); }

}  // namespace trickshot::solver
