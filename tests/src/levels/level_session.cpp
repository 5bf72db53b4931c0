/*
 * Runs one level headless for the tests and reports how it ended. The constructor sets up the
 * engine's systems and a private progress folder, Start loads the level, and Play or
 * PlayStraightAhead feeds it a script, so the calls go in that order. Both end in Finish, and
 * simulation advances only through Frame, which notes refused fires and the moment of decision in
 * the shared outcome_. The session also sets process-wide state, such as the log level and the
 * default key-value store, which the destructor puts back.
 */
#include "tests/src/levels/level_session.h"

#include "engine/anim/animator.h"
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
#include "src/player/player_controller.h"
#include "src/player/bullet.h"
#include "src/player/scripted_aim.h"
#include "tests/src/game_state_reset.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <cstdlib>
#include <fstream>

namespace trickshot::levels {

namespace fs = std::filesystem;
using engine::Vec3;
using LevelState = PlayerData::LevelStateEnum;

namespace {

// Indexes the table by the enum's numeric value, so the names must stay in the enumerators' order,
// and a state added to the enum needs an entry here.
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

// Rounds to three decimals for the fingerprint: 1.23456 becomes 1234.56, then 1235, then 1.235.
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
  // Without the variable, the solutions are looked up from the current directory, which must then
  // be the source root.
  const fs::path root = source ? fs::path(source) : fs::current_path();
  return root / "tests" / "src" / "levels" / "solutions" / (levelName + ".txt");
}

LevelSession::LevelSession(const std::string& tag)
    : data_(fs::temp_directory_path() / ("trickshot-levels-" + std::to_string(::getpid()) + "-" + tag)) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  // Process ids get reused, so a folder left by a killed run could carry the same name; its stored
  // progress must be gone before the store opens on it below.
  fs::remove_all(data_);
  RegisterGameTypes();
  // The headless platform feeds the pointer from a script, as the app's headless runs do.
  platform_ = &engine_.AddSystem<engine::PlatformSystem>(engine_, nullptr);
  platform_->SetHeadlessScreenSize({540, 1170});
  engine::Device::SetSafeAreaInsets({});
  engine_.AddSystem<engine::PhysicsSystem>(engine_);
  engine_.AddSystem<engine::Physics2DSystem>(engine_, FlatWorld::Settings());
  // The characters' figures are animated as in the app: their hit bodies follow the idle pose, not
  // the rest pose, whose limbs stand elsewhere (a shot that grazes a figure would meet it in one
  // and pass it in the other).
  engine_.AddSystem<engine::AnimationSystem>();
  store_ = std::make_unique<engine::AssetStore>();
  store_->AddDefaultRoots();
  engine::KeyValueStore::OpenDefault(data_);
}

LevelSession::~LevelSession() {
  // The script and scene go first, while engine_ and the assets still exist, and the key-value
  // store is reset before its folder is deleted.
  platform_->SetScript(nullptr);
  fixtures::ClearScene(engine_);
  fixtures::ReleaseGameData();
  store_.reset();
  engine::KeyValueStore::ResetDefault();
  fs::remove_all(data_);
  engine::Log::SetConsoleLevel(engine::LogLevel::Info);
}

bool LevelSession::Start(int index, const std::string& funnel) {
  // The lambda keeps its own copy of the name, because it is called after the reference parameter
  // may have expired.
  if (!funnel.empty()) LevelAssets::selectedFunnelName = [funnel] { return funnel; };
  levelIndex_ = index;
  // Must come before the manager is created, since creation loads whichever level is selected at
  // that time.
  PlayerData::SetSelectedLevelIdx(index);
  manager_ = GameManager::Instance();  // its creation loads the selected level
  if (!manager_ || !controller() || !controller()->GetLevel() || !player()) return false;
  manager_->StartLevelMenu();
  // Read once, before any frame runs, so the straight-ahead script keeps the authored facing even
  // if the player turns later.
  playerYaw_ = player()->transform().eulerAngles().y;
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

// Tests the possible reasons in turn and returns the first that applies; the last line is what
// remains when none does. Frame calls this before each step, so a null controller or player must
// be tolerated.
std::string LevelSession::WhyRefused() const {
  GameController* c = controller();
  PlayerController* p = c ? c->playerController.get() : nullptr;
  const double now = engine::Time::time();
  if (PlayerData::LevelState() != LevelState::Playing)
    return fmt::format("at {:.2f} s the level is {}", now, StateName(PlayerData::LevelState()));
  if (c && c->bulletCurrentCount() <= 0) return fmt::format("at {:.2f} s no shot is left", now);
  if (!p) return "the level has no player";
  if (!p->canShoot) return fmt::format("at {:.2f} s the player cannot shoot (yet)", now);
  // A wait exactly equal to the delay still counts as too early: with a 0.5 s delay, a release 0.5
  // s after the last shot is refused.
  if (now - p->lastShotTime <= p->delayBetweenShots)
    return fmt::format("at {:.2f} s, {:.2f} s after the last shot (the delay is {:.2f} s)", now, now - p->lastShotTime,
                       p->delayBetweenShots);
  return fmt::format("at {:.2f} s the release fired nothing (no aim sample held)", now);
}

// Slow motion counts as decided too, so Play drops the script there while Finish keeps running
// frames towards Won or Lost.
bool LevelSession::Decided() const { return PlayerData::LevelState() != LevelState::Playing; }

void LevelSession::RecordDecision() {
  // The initial -1 means undecided; once it is set, later changes such as slow motion turning into
  // Won leave the first record untouched.
  if (outcome_.decidedFrame >= 0 || !Decided()) return;
  outcome_.decidedFrame = outcome_.frames;
  std::string print = StateName(PlayerData::LevelState());
  GameController* c = controller();
  print += fmt::format(" targets {} shots {}", c->amountOfTargets, c->bulletCurrentCount());
  for (BaseObject* prop : c->GetLevel()->sceneObject().GetComponentsInChildren<BaseObject>()) {
    // Only these kinds enter the fingerprint, which two runs of the same script are compared by.
    if (prop->objectType != ObjectType::Character && prop->objectType != ObjectType::DynamicObject &&
        prop->objectType != ObjectType::Bomb)
      continue;
    const Vec3 p = prop->transform().position();
    Character* character = prop->GetComponent<Character>();
    print += fmt::format("; {} {} ({}, {}, {})", prop->sceneObject().name(),
                         character && character->HasBeenHit() ? "down" : "up", Round3(p.x), Round3(p.y), Round3(p.z));
  }
  outcome_.fingerprint = print;
}

void LevelSession::Frame() {
  engine::ScriptedInputPlayer* script = platform_->script();
  const int firesBefore = script ? script->counts().fires : 0;
  GameController* c = controller();
  // Shots spent so far, taken as the maximum less what is left.
  const int shotsBefore = c ? c->bulletMaxCount() - c->bulletCurrentCount() : 0;
  const std::string refusal = WhyRefused();  // the state the release meets, before the frame runs
  engine_.RunFrame(kFrameSeconds);
  ++outcome_.frames;
  // A fire was refused if the script's count rose but no shot was spent: fires going from 2 to 3
  // while shots spent stay at 1 adds the reason taken before the frame.
  if (script && script->counts().fires > firesBefore && c && c->bulletMaxCount() - c->bulletCurrentCount() == shotsBefore)
    outcome_.refusedFires.push_back(refusal);
  // TRICKSHOT_LEVEL_TRACE=1 prints every projectile of the last shot in flight, for authoring.
  if (std::getenv("TRICKSHOT_LEVEL_TRACE") && c)
    if (PlayerController* p = c->playerController.get())
      for (auto& b : p->bullets)
        if (Bullet* bullet = b.get(); bullet && bullet->IsMoving()) {
          const Vec3 at = bullet->transform().position();
          std::fprintf(stderr, "frame %lld: bullet at (%.2f, %.2f, %.2f), state %d\n", (long long)outcome_.frames, at.x,
                       at.y, at.z, int(PlayerData::LevelState()));
        }
  // Runs after the frame count went up, so a level decided in its very first frame records frame
  // 1.
  RecordDecision();
}

Outcome LevelSession::Play(const engine::InputScript& script, int64_t frameLimit) {
  auto player = std::make_unique<engine::ScriptedInputPlayer>(script);
  player->SetAimMapper(MakeScriptedAimMapper());
  // The platform owns the player from here on, so the code below reaches it through
  // platform_->script().
  platform_->SetScript(std::move(player));
  // Once the level is decided, or a hostage is hit (the player may not shoot any more), the rest of
  // the script has nothing to fire at.
  while (!platform_->script()->finished() && !Decided() && !PlayerData::hostageWasHit && outcome_.frames < frameLimit)
    Frame();
  // Copied by value, because the script is removed before Finish runs.
  const engine::ScriptedInputPlayer::Counts counts = platform_->script()->counts();
  for (int i = 0; i < counts.skipped; ++i) outcome_.refusedFires.push_back(script.file + ": a command was skipped");
  platform_->SetScript(nullptr);  // the rest of the script has nothing to fire at
  return Finish(frameLimit);
}

std::string LevelSession::StraightAheadScriptText() const {
  const Level* level = controller()->GetLevel();
  const PlayerSettings& settings = GameSettings::Player();
  auto delayOf = [&](BulletType type) {
    const BulletSetting* s = settings.GetBulletSetting(type);
    return s ? s->delayBetweenShots : 0.0f;
  };
  std::string text = "wait 0.8s\n";
  const std::vector<BulletType>& shots = level->bulletTypes;
  for (size_t i = 0; i < shots.size(); ++i) {
    text += fmt::format("aim {}\nwait 4f\nfire\n", playerYaw_);
    // The last shot has no successor and is paired with itself, which gives it the plain delay of
    // its own weapon.
    const BulletType next = i + 1 < shots.size() ? shots[i + 1] : shots[i];
    // The same weapon again waits its own delay; a change of weapon waits both. With delays of 0.5
    // s and 0.75 s, a repeat of the first waits 0.5 s and a switch 1.25 s, before the margin
    // below.
    float wait = next == shots[i] ? delayOf(next) : delayOf(shots[i]) + delayOf(next);
    if (next != shots[i] && shots[i] == BulletType::Katana) wait = std::max(wait, settings.katanaMinimumUnequipDuration);
    // The margin carries the next release past the delay rather than onto its edge: 1.25 s is
    // written as 1.40 s.
    text += fmt::format("wait {:.2f}s\n", wait + 0.15f);
  }
  return text;
}

Outcome LevelSession::PlayStraightAhead(int64_t frameLimit) {
  engine::InputScript script;
  std::string error;
  // A parse error is reported among the refused fires, so a test expecting that list to be empty
  // shows it.
  if (!engine::ParseInputScript(StraightAheadScriptText(), "straight-ahead", script, error))
    outcome_.refusedFires.push_back(error);
  return Play(script, frameLimit);
}

// Runs on without a script until the result has settled or the limit is reached. The limit counts
// all frames of the session, including those Play already ran; if it is hit first, the state may
// still be Playing or slow motion, with zero stars.
Outcome LevelSession::Finish(int64_t frameLimit) {
  GameController* c = controller();
  int64_t lostFrames = 0;
  while (outcome_.frames < frameLimit) {
    const LevelState s = PlayerData::LevelState();
    // Won alone is not enough to stop, as the selected index moves off this level only later.
    if (s == LevelState::Won && PlayerData::SelectedLevelIdx() != levelIndex_) break;  // stars stored, progress on
    // Lets ten more frames run after Lost is first seen; the eleventh check breaks the loop.
    if (s == LevelState::Lost && ++lostFrames > 10) break;
    Frame();
  }
  outcome_.state = PlayerData::LevelState();
  outcome_.stars = outcome_.state == LevelState::Won ? c->GetAmountOfStars() : 0;
  // Asks by the index given to Start, because after a win the selected index already points
  // elsewhere.
  outcome_.storedStars = PlayerData::GetStarsInLevel(levelIndex_);
  outcome_.shotsFired = c->bulletMaxCount() - c->bulletCurrentCount();
  outcome_.targetsLeft = c->amountOfTargets;
  outcome_.hostageHit = PlayerData::hostageWasHit;
  return outcome_;
}

}  // namespace trickshot::levels
