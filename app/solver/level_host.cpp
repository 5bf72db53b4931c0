#include "app/solver/level_host.h"

#include "app/boot.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/rigidbody2d.h"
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
#include "src/objects/bomb.h"
#include "src/objects/button_controller.h"
#include "src/objects/destructible.h"
#include "src/objects/flat_world.h"
#include "src/objects/object_movement_controller.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/player/bullet.h"
#include "src/player/player_controller.h"
#include "src/player/scripted_aim.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace trickshot::solver {

using engine::Vec3;
using LevelState = PlayerData::LevelStateEnum;

namespace {

// The app's headless screen (its default --size).
constexpr float kScreenWidth = 540, kScreenHeight = 1170;
// A prop that moved less than this from its place has not moved, for telling outcomes apart.
constexpr float kMovedDistance = 0.3f;
// A character that moves less than this from one frame to the next stands still.
constexpr float kStillStep = 1e-3f;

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
  // The host forks its trial workers: no thread may be running then (sound decodes wait for the
  // first play, which a solver's run never makes).
  engine::AudioClip::SetDecodeOnWorkers(false);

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
  engine_.AddSystem<engine::Physics2DSystem>(engine_, FlatWorld::Settings());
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
  level_ = setup.level;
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
  // Kept while the level plays: a won level may give way to the next one.
  if (PlayerData::SelectedLevelIdx() == level_ && controller()) {
    shotsFired_ = controller()->bulletMaxCount() - controller()->bulletCurrentCount();
    targetsLeft_ = controller()->amountOfTargets;
  }
  // Characters on the move, whatever moves them (a route, or something in the level that draws
  // them to it), make firing time matter.
  charactersMoving_ = false;
  std::map<const BaseObject*, Vec3> now;
  for (BaseObject* prop : Props()) {
    const Character* c = prop->GetComponent<Character>();
    if (!c || c->HasBeenHit()) continue;
    const Vec3 at = c->rb ? c->rb->position() : prop->transform().position();
    now[prop] = at;
    if (const auto before = characterPositions_.find(prop);
        before != characterPositions_.end() && engine::math::SqrMagnitude(at - before->second) > kStillStep * kStillStep)
      charactersMoving_ = true;
  }
  characterPositions_ = std::move(now);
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

bool LevelHost::Won() const { return state() == LevelState::Won || PlayerData::SelectedLevelIdx() != level_; }

bool LevelHost::Decided() const { return Won() || state() == LevelState::Lost; }

bool LevelHost::WinCertain() const {
  if (Won()) return true;
  // The last target fell: the win sequence runs (in the boss funnel's ordinary levels the level
  // stays in play a moment before it fades into the next one).
  const bool winning = state() == LevelState::IsInSlowMotion || (state() == LevelState::Playing && TargetsLeft() <= 0);
  if (!winning || PlayerData::hostageWasHit) return false;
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
  if (!c || PlayerData::SelectedLevelIdx() != level_) return shotsFired_;
  return c->bulletMaxCount() - c->bulletCurrentCount();
}

int LevelHost::TargetsLeft() const {
  if (PlayerData::SelectedLevelIdx() != level_) return targetsLeft_;
  return controller() ? controller()->amountOfTargets : 0;
}

bool LevelHost::CanAimNow() const {
  const PlayerController* p = player();
  // The press is judged on the next frame, a frame later than now: requiring the delay to have
  // passed already keeps a frame of margin against rounding.
  return p && state() == LevelState::Playing && !PlayerData::hostageWasHit && ShotsLeft() > 0 && p->canShoot &&
         engine::Time::time() - double(p->lastShotTime) > double(p->delayBetweenShots);
}

namespace {

// A mover that runs back and forth for as long as the level lasts (started with the level, or
// started and looping), as opposed to one that moves once and stops.
template <class Mover>
bool Repeats(const Mover& m) {
  return m.isMovingObject() || m.movementPlayMode == MovementPlayMode::Loop;
}

// The seconds of one cycle of a mover's up/down state machine.
template <class Mover>
double MoverCycleSeconds(const Mover& m) {
  const bool separate = m.enableSeparateMoveUpDown();
  return double(m.moveUpDuration) + m.moveUpWait + (separate ? m.moveDownDuration : m.moveUpDuration) +
         (separate ? m.moveDownWait : m.moveUpWait);
}

double RouteCycleSeconds(const Character& c) {
  const size_t n = c.waypoints.size();
  double cycle = 0;
  for (size_t i = 0; i < n; ++i) {
    const Waypoint& w = c.waypoints[i];
    if (c.waypointMode == Character::WaypointMode::Loop) {
      cycle += w.idleDuration + w.walkToNextDuration;
    } else {  // there and back: inner stops twice, each segment both ways
      const bool end = i == 0 || i + 1 == n;
      cycle += w.idleDuration * (end ? 1 : 2) + (i + 1 < n ? 2 * w.walkToNextDuration : 0);
    }
  }
  return cycle;
}

bool Walks(const Character& c) { return !c.HasBeenHit() && c.shouldMove && c.waypoints.size() >= 2; }

// A spinner that still turns (it strikes what it meets as it turns); one at rest waits for a shot.
bool Turns(const BaseObject& prop) {
  if (prop.objectType != ObjectType::SpinningObject) return false;
  constexpr float kMinSpin = 0.1f;  // rad/s
  for (const engine::Rigidbody* body : prop.sceneObject().GetComponentsInChildren<engine::Rigidbody>())
    if (!body->IsSleeping() && engine::math::SqrMagnitude(body->angularVelocity()) >= kMinSpin * kMinSpin) return true;
  return false;
}

}  // namespace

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
  for (const auto& h : c->activeRigidbodies2D) {
    const engine::Rigidbody2D* body = h.get();
    if (body && !body->IsSleeping() && glm::dot(body->velocity(), body->velocity()) >= minSpeed) return false;
  }
  for (const auto& h : c->burningBombs)
    if (const Bomb* bomb = h.get(); bomb && bomb->IsFuseBurning()) return false;
  // A prop or piece on its one way (a crusher set off by a shot) may still strike someone, and so
  // may a spinner that turns.
  for (BaseObject* prop : Props()) {
    if (Turns(*prop)) return false;
    if (const ObjectMovementController3D* m = prop->objectMovementController.get();
        m && m->MovementActivated() && !Repeats(*m))
      return false;
  }
  for (const ObjectMovementController* m : FlatMovers())
    if (m->movementActivated && !Repeats(*m)) return false;
  return true;
}

bool LevelHost::TimeMatters() const {
  if (!AtRest() || charactersMoving_) return true;
  for (BaseObject* prop : Props()) {
    if (const ObjectMovementController3D* m = prop->objectMovementController.get(); m && m->MovementActivated())
      return true;
    if (const Character* c = prop->GetComponent<Character>(); c && Walks(*c)) return true;
  }
  for (const ObjectMovementController* m : FlatMovers())
    if (m->movementActivated) return true;
  return false;
}

int64_t LevelHost::MotionCycleFrames() const {
  double longest = 0;
  for (BaseObject* prop : Props()) {
    if (const Character* c = prop->GetComponent<Character>(); c && Walks(*c))
      longest = std::max(longest, RouteCycleSeconds(*c));
    if (const ObjectMovementController3D* m = prop->objectMovementController.get();
        m && m->MovementActivated() && Repeats(*m))
      longest = std::max(longest, MoverCycleSeconds(*m));
  }
  for (const ObjectMovementController* m : FlatMovers())
    if (m->movementActivated && Repeats(*m)) longest = std::max(longest, MoverCycleSeconds(*m));
  return int64_t(std::ceil(longest * kFrameRate));
}

std::string LevelHost::Fingerprint() const {
  // The weapon in hand too: a shot that only passes on to the next weapon has done something.
  std::string print = controller() ? fmt::format("{} in hand; ", BulletTypeName(controller()->CurrentBulletType())) : "";
  auto where = [](const Vec3& p) { return fmt::format("({}, {}, {})", std::lround(p.x), std::lround(p.y), std::lround(p.z)); };
  // Props are named after their kind and mesh, so two enemies share a name: the place in the
  // level tells them apart.
  const std::vector<BaseObject*> props = Props();
  for (size_t i = 0; i < props.size(); ++i) {
    BaseObject* prop = props[i];
    if (prop->objectType == ObjectType::Player || prop->objectType == ObjectType::StaticObject ||
        prop->objectType == ObjectType::Floor)
      continue;
    const std::string name = fmt::format("{} #{}", prop->sceneObject().name(), i);
    if (const Character* c = prop->GetComponent<Character>()) {
      if (c->HasBeenHit()) print += name + " down; ";
      else if (c->IsBoss() && c->bossHealth < c->bossHealthMax) print += fmt::format("{} hurt {}; ", name, c->bossHealth);
      // One who does not walk a route but stands elsewhere now was drawn or pushed there.
      if (!c->HasBeenHit() && !Walks(*c)) {
        const auto start = startPositions_.find(prop);
        const Vec3 now = PropPosition(*prop);
        if (start != startPositions_.end() && glm::length(now - start->second) > kMovedDistance)
          print += fmt::format("{} at {}; ", name, where(now));
      }
      continue;
    }
    if (const Destructible* d = prop->destructibleObj.get()) {
      const engine::SceneObject* intact = d->objectPivot.get();
      if (d->isDestroyed || (intact && !intact->activeSelf())) print += name + " broken; ";
      continue;
    }
    if (const Bomb* b = prop->bombObj.get(); b && b->HasExploded()) {
      print += name + " exploded; ";
      continue;
    }
    if (const ButtonController* b = prop->buttonController.get()) {
      if (b->wasPressed) print += name + " pressed; ";
      continue;
    }
    if (const ObjectMovementController3D* m = prop->objectMovementController.get()) {
      // A prop that runs all the time is somewhere else at every moment: that is no outcome.
      if (m->HasMoved() && !Repeats(*m)) print += fmt::format("{} started, at {}; ", name, where(PropPosition(*prop)));
      continue;
    }
    const auto start = startPositions_.find(prop);
    const Vec3 now = PropPosition(*prop);
    if (start != startPositions_.end() && glm::length(now - start->second) > kMovedDistance)
      print += fmt::format("{} at {}; ", name, where(now));
  }
  const std::vector<ObjectMovementController*> pieces = FlatMovers();
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i]->hasMoved && !Repeats(*pieces[i]))
      print += fmt::format("{} #{} started, at {}; ", pieces[i]->sceneObject().name(), i,
                           where(pieces[i]->transform().position()));
  return print;
}

std::vector<ObjectMovementController*> LevelHost::FlatMovers() const {
  GameController* c = controller();
  Level* level = c ? c->GetLevel() : nullptr;
  if (!level) return {};
  return level->sceneObject().GetComponentsInChildren<ObjectMovementController>();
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
