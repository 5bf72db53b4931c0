#include "tests/src/levels/level_session.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/data/instantiate.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/kv_store.h"
#include "src/characters/character.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/flat_world.h"
#include "src/player/shot_path.h"
#include "tests/src/game_state_reset.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <cstdlib>

namespace trickshot::levels {

namespace fs = std::filesystem;
using engine::Vec3;
using LevelState = PlayerData::LevelStateEnum;

namespace {

// The player lets a new press through only after this much time since the level started.
constexpr double kStartShootDelay = 0.6;

const char* StateName(LevelState s) {
  static const char* names[] = {"Playing", "Won", "Lost", "IsInSlowMotion"};
  return names[int(s)];
}

engine::SceneObject* FindByName(engine::SceneObject& root, std::string_view name) {
  if (root.name() == name) return &root;
  for (engine::Transform* child : root.transform().children())
    if (engine::SceneObject* found = FindByName(child->sceneObject(), name)) return found;
  return nullptr;
}

float Round3(float v) { return std::round(v * 1000.0f) / 1000.0f; }

}  // namespace

std::string Outcome::Describe() const {
  std::string s = fmt::format("{} with {} stars ({} stored), {} shots fired, {} targets left{}, decided at frame {} of {}",
                              StateName(state), stars, storedStars, shotsFired, targetsLeft,
                              hostageHit ? ", a hostage was hit" : "", decidedFrame, frames);
  for (const std::string& r : refusedFires) s += "\n  refused: " + r;
  return s;
}

fs::path SolutionFile(const std::string& levelName) {
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::current_path();
  return root / "tests" / "src" / "levels" / "solutions" / (levelName + ".txt");
}

LevelSession::LevelSession(const std::string& tag)
    : data_(fs::temp_directory_path() / ("trickshot-levels-" + std::to_string(::getpid()) + "-" + tag)) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  fs::remove_all(data_);
  RegisterGameTypes();
  engine_.AddSystem<engine::PhysicsSystem>(engine_);
  engine_.AddSystem<engine::Physics2DSystem>(engine_, FlatWorld::Settings());
  store_ = std::make_unique<engine::AssetStore>();
  store_->AddDefaultRoots();
  engine::KeyValueStore::OpenDefault(data_);
  bulletTemplate_ = store_->Load<engine::Prefab>("Templates/Bullet");
}

LevelSession::~LevelSession() {
  fixtures::ClearScene(engine_);
  fixtures::ReleaseGameData();
  bulletTemplate_.reset();
  store_.reset();
  engine::KeyValueStore::ResetDefault();
  fs::remove_all(data_);
  engine::Log::SetConsoleLevel(engine::LogLevel::Info);
}

bool LevelSession::Start(int index, const std::string& funnel) {
  if (!funnel.empty()) LevelAssets::selectedFunnelName = [funnel] { return funnel; };
  levelIndex_ = index;
  PlayerData::SetSelectedLevelIdx(index);
  manager_ = GameManager::Instance();  // its creation loads the selected level
  if (!manager_ || !controller() || !controller()->GetLevel() || !bulletTemplate_ || !player()) return false;
  manager_->StartLevelMenu();
  playerYaw_ = player()->transform().eulerAngles().y;
  startTime_ = engine::Time::time();
  return true;
}

GameController* LevelSession::controller() const { return manager_ ? manager_->gameController.get() : nullptr; }

BaseObject* LevelSession::player() const {
  GameController* c = controller();
  Level* level = c ? c->GetLevel() : nullptr;
  if (!level) return nullptr;
  for (BaseObject* prop : level->sceneObject().GetComponentsInChildren<BaseObject>())
    if (prop->objectType == ObjectType::Player) return prop;
  return nullptr;
}

Vec3 LevelSession::SpawnPoint(BulletType type, float yaw) const {
  BaseObject* p = player();
  if (!p) return Vec3(0);
  Vec3 euler = p->transform().eulerAngles();
  euler.y = yaw;
  p->transform().SetRotation(engine::math::Euler(euler));
  const char* name = type == BulletType::Shell ? "ShotgunSpawn" : "PistolSpawn";
  engine::SceneObject* spawn = FindByName(p->sceneObject(), name);
  return spawn ? spawn->transform().position() : p->transform().position() + Vec3(0, 1, 0);
}

bool LevelSession::Fire(float yaw, std::string& why) {
  GameController* c = controller();
  const double now = engine::Time::time();
  if (PlayerData::LevelState() != LevelState::Playing) {
    why = fmt::format("at {:.2f} s the level is {}", now, StateName(PlayerData::LevelState()));
    return false;
  }
  if (c->bulletCurrentCount() <= 0) {
    why = fmt::format("at {:.2f} s no shot is left", now);
    return false;
  }
  if (now - startTime_ <= kStartShootDelay) {
    why = fmt::format("at {:.2f} s the player cannot shoot yet", now - startTime_);
    return false;
  }
  if (now - lastShotTime_ <= delayBetweenShots_) {
    why = fmt::format("at {:.2f} s, {:.2f} s after the last shot (the delay is {:.2f} s)", now, now - lastShotTime_,
                      delayBetweenShots_);
    return false;
  }
  const BulletType type = c->CurrentBulletType();
  const BulletSetting* setting = GameSettings::Player().GetBulletSetting(type);
  if (!setting) {
    why = fmt::format("no setting for {}", BulletTypeName(type));
    return false;
  }
  const Vec3 from = SpawnPoint(type, yaw);
  const uint32_t mask = ~LayerManager::Instance()->GunRayCastIgnoreLayers();
  const int n = std::max(1, setting->bulletsPrShot);
  Flight flight;
  for (int i = 0; i < n; ++i) {
    const float f = n >= 2 ? float(i) / float(n - 1) : 0.0f;
    const float angle = yaw + setting->angleSpread * 2 * f - setting->angleSpread;
    const float radians = engine::math::kDeg2Rad * angle;
    const Vec3 direction(std::sin(radians), 0, std::cos(radians));
    std::vector<Vec3> normals;
    std::vector<Vec3> path = ShotPath::GetPath(from, direction, mask, normals, setting->maxDistance, setting->maxBounces);
    if (std::getenv("TRICKSHOT_LEVEL_TRACE")) {
      std::string points;
      for (const Vec3& p : path) points += fmt::format(" ({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
      std::fprintf(stderr, "shot at %.2f, pellet %d: path%s\n", angle, i, points.c_str());
    }
    engine::SceneObject* copy = engine::Instantiate(*bulletTemplate_->root(), player()->transform().parent());
    if (!copy) continue;
    // The generated template is the body, trigger capsule and trail; the game adds the behaviour.
    Bullet* bullet = copy->EnsureComponent<Bullet>();
    bullet->bulletType = type;
    bullet->StartMoving(path, normals, 0, true, type);
    flight.bullets.push_back(bullet);
  }
  lastShotTime_ = now;
  const float oldDelay = setting->delayBetweenShots;
  // The last shot is spent when its bullets have stopped (or the level is decided): the level
  // controller judges a level only once nothing of the last shot is in flight.
  if (c->bulletCurrentCount() > 1) {
    c->BulletShoot();
    flight.spent = true;
  }
  flights_.push_back(std::move(flight));
  const BulletType next = c->CurrentBulletType();
  const BulletSetting* nextSetting = GameSettings::Player().GetBulletSetting(next);
  const float newDelay = nextSetting ? nextSetting->delayBetweenShots : oldDelay;
  delayBetweenShots_ = next == type ? newDelay : oldDelay + newDelay;
  return true;
}

void LevelSession::SpendFinishedShots() {
  for (Flight& f : flights_) {
    if (f.spent) continue;
    bool moving = false;
    for (auto& b : f.bullets)
      if (Bullet* bullet = b.get(); bullet && bullet->IsMoving()) moving = true;
    if (moving && !Decided()) continue;
    if (GameController* c = controller()) c->BulletShoot();
    f.spent = true;
  }
}

bool LevelSession::Decided() const { return PlayerData::LevelState() != LevelState::Playing; }

void LevelSession::RecordDecision() {
  if (outcome_.decidedFrame >= 0 || !Decided()) return;
  outcome_.decidedFrame = outcome_.frames;
  std::string print = StateName(PlayerData::LevelState());
  GameController* c = controller();
  print += fmt::format(" targets {} shots {}", c->amountOfTargets, c->bulletCurrentCount());
  for (BaseObject* prop : c->GetLevel()->sceneObject().GetComponentsInChildren<BaseObject>()) {
    if (prop->objectType != ObjectType::Character && prop->objectType != ObjectType::DynamicObject) continue;
    const Vec3 p = prop->transform().position();
    Character* character = prop->GetComponent<Character>();
    print += fmt::format("; {} {} ({}, {}, {})", prop->sceneObject().name(),
                         character && character->HasBeenHit() ? "down" : "up", Round3(p.x), Round3(p.y), Round3(p.z));
  }
  outcome_.fingerprint = print;
}

void LevelSession::Frame() {
  engine_.RunFrame(kFrameSeconds);
  // TRICKSHOT_LEVEL_TRACE=1 prints every shot's path and every flying bullet, for authoring.
  if (std::getenv("TRICKSHOT_LEVEL_TRACE"))
    for (Flight& f : flights_)
      for (auto& b : f.bullets)
        if (Bullet* bullet = b.get(); bullet && bullet->IsMoving()) {
          const Vec3 p = bullet->transform().position();
          std::fprintf(stderr, "frame %lld: bullet at (%.2f, %.2f, %.2f), state %d\n", (long long)outcome_.frames, p.x, p.y,
                       p.z, int(PlayerData::LevelState()));
        }
  ++outcome_.frames;
  SpendFinishedShots();
  RecordDecision();
}

Outcome LevelSession::Play(const engine::InputScript& script, int64_t frameLimit) {
  using Kind = engine::ScriptCommand::Kind;
  size_t next = 0;
  int64_t waitFrame = -1;
  double waitSeconds = -1;
  float aimYaw = playerYaw_;
  bool aimed = false;
  while (next < script.commands.size() && outcome_.frames < frameLimit) {
    const int64_t frame = outcome_.frames;
    const double seconds = double(frame) * kFrameSeconds;
    // The commands due this frame, with the script player's wait rules.
    while (next < script.commands.size()) {
      if (waitFrame >= 0 && frame < waitFrame) break;
      if (waitSeconds >= 0 && seconds + 1e-9 < waitSeconds) break;
      waitFrame = -1;
      waitSeconds = -1;
      const engine::ScriptCommand& command = script.commands[next++];
      switch (command.kind) {
        case Kind::WaitSeconds: waitSeconds = seconds + command.value; break;
        case Kind::WaitFrames: waitFrame = frame + int64_t(command.value); break;
        case Kind::AtSeconds: waitSeconds = command.value; break;
        case Kind::AtFrame: waitFrame = int64_t(command.value); break;
        case Kind::Aim:
          aimYaw = float(command.value);
          aimed = true;
          break;
        case Kind::Fire: {
          std::string why;
          if (!aimed) outcome_.refusedFires.push_back(fmt::format("{}:{}: fire without an aim", script.file, command.line));
          else if (!Fire(aimYaw, why)) outcome_.refusedFires.push_back(fmt::format("{}:{}: {}", script.file, command.line, why));
          aimed = false;
          break;
        }
        default: break;  // pointer commands aim no shot here
      }
    }
    Frame();
  }
  return Finish(frameLimit);
}

Outcome LevelSession::PlayStraightAhead(int64_t frameLimit) {
  const int shots = controller()->bulletMaxCount();
  while (int(flights_.size()) < shots && !Decided() && outcome_.frames < frameLimit) {
    const double now = engine::Time::time();
    std::string why;
    if (now - startTime_ > kStartShootDelay + 0.1 && now - lastShotTime_ > delayBetweenShots_ + 0.1 &&
        !Fire(playerYaw_, why))
      outcome_.refusedFires.push_back(why);
    Frame();
  }
  return Finish(frameLimit);
}

Outcome LevelSession::Finish(int64_t frameLimit) {
  GameController* c = controller();
  int64_t lostFrames = 0;
  while (outcome_.frames < frameLimit) {
    const LevelState s = PlayerData::LevelState();
    if (s == LevelState::Won && PlayerData::SelectedLevelIdx() != levelIndex_) break;  // stars stored, progress on
    if (s == LevelState::Lost && ++lostFrames > 10) break;
    Frame();
  }
  outcome_.state = PlayerData::LevelState();
  outcome_.stars = outcome_.state == LevelState::Won ? c->GetAmountOfStars() : 0;
  outcome_.storedStars = PlayerData::GetStarsInLevel(levelIndex_);
  outcome_.shotsFired = c->bulletMaxCount() - c->bulletCurrentCount();
  outcome_.targetsLeft = c->amountOfTargets;
  outcome_.hostageHit = PlayerData::hostageWasHit;
  return outcome_;
}

}  // namespace trickshot::levels
