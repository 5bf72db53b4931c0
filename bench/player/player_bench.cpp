// The player's costs against the 16.7 ms frame budget: the aim path of a shotgun shot (all its
// pellets) in a walled room, and one frame with one physics step of a level with eight walking
// characters, two flying pellets and ten dynamic props. Run from the repository root (or with
// TRICKSHOT_SOURCE_DIR and TRICKSHOT_BUILD_DIR set) so the assets are found.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/kv_store.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/player/bullet.h"
#include "src/player/player_controller.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_manager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace trickshot;
using engine::Vec3;

// About 16.67 ms. PrintBudgetFractions divides each mean by this, so a printed 0.0100 is a
// hundredth of a frame.
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// A headless engine over the shipped settings and generated models, with a level root.
struct BenchLevel {
  // The process id keeps benches running at the same time out of each other's directory. Two
  // BenchLevels in one process would share it, so one must be gone before the next is built.
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("trickshot-bench-player-" + std::to_string(::getpid()));
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  Level* level = nullptr;
  GameController* controller = nullptr;

  // The engine member is already constructed when this body runs. The physics system is added
  // before the layer rules are applied to it, and the asset roots and key-value store are set up
  // before any scene object is created.
  BenchLevel() {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    engine.AddSystem<engine::PhysicsSystem>(engine);
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(data);
    ReplayManager::Instance();
    PhysicsLayers::Instance()->ApplyToPhysics();
    level = engine::CreateObject("BenchLevel")->AddComponent<Level>();
    controller = engine::CreateObject("GameController")->AddComponent<GameController>();
    controller->SetLevel(level);
    level->amountOfBullets = 99;
    level->Load();
    PlayerData::SetLevelState(PlayerData::LevelStateEnum::Playing);
  }
  // Scene objects go first, while the store and the engine still exist. The engine member itself
  // is destroyed only after this body ends.
  ~BenchLevel() {
    engine.scene().DestroyNonPersistent();
    // Walks a copy of the root list, because destroying a root changes the list being iterated.
    for (auto* t : std::vector<engine::Transform*>(engine.scene().roots())) engine.scene().DestroyImmediate(&t->sceneObject());
    store.reset();
    engine::KeyValueStore::ResetDefault();
    // The directory is deleted only after the key-value store opened on it has been reset.
    std::filesystem::remove_all(data);
  }
  BaseObject* Prop(ObjectType type, const std::string& mesh, const Vec3& at, float yaw = 0) {
    engine::SceneObject* node = engine::CreateObject("Prop", &level->transform());
    node->transform().SetPosition(at);
    node->transform().SetEulerAngles({0, yaw, 0});
    auto* prop = node->AddComponent<BaseObject>();
    prop->objectType = type;
    prop->meshName = mesh;
    // The fields above are plain assignments, so this call makes the prop act on them. Type and
    // mesh must be set before it; BusyLevel uses characterObj as soon as Prop returns.
    prop->OnValueChanged();
    return prop;
  }
  // A closed room 12 x 16 with a floor, and a pillar or two to bounce off.
  void Room() {
    Prop(ObjectType::Floor, "Floor12x26", {0, 0, 3});
    // Centres 8 apart let wall pieces 8 long cover z from -8 to 16, which is where the end walls
    // stand.
    for (float z : {-4.0f, 4.0f, 12.0f}) {
      Prop(ObjectType::StaticObject, "Wall8", {-6, 0, z}, 90);
      Prop(ObjectType::StaticObject, "Wall8", {6, 0, z}, 90);
    }
    Prop(ObjectType::StaticObject, "Wall8", {-2, 0, -8});
    Prop(ObjectType::StaticObject, "Wall8", {2, 0, -8});
    Prop(ObjectType::StaticObject, "Wall8", {-2, 0, 16});
    Prop(ObjectType::StaticObject, "Wall8", {2, 0, 16});
    Prop(ObjectType::StaticObject, "Pillar", {2, 0, 6});
    Prop(ObjectType::StaticObject, "Pillar", {-3, 0, 9});
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(0.02f);
  }
};

// The layer manager gives the layers to ignore while the path query takes the layers to hit, hence
// the inversion.
uint32_t GunMask() { return ~LayerManager::Instance()->GunRayCastIgnoreLayers(); }

// The aim path of every pellet of one shotgun shot, as SpawnBullets computes them.
double ShotgunPathMs(BenchLevel& b, int repetitions) {
  // The pointer is dereferenced unchecked, so the settings must hold an entry for Shell.
  const BulletSetting setting = *GameSettings::Player().GetBulletSetting(BulletType::Shell);
  std::vector<Vec3> normals;
  const auto start = std::chrono::steady_clock::now();
  size_t points = 0;
  for (int r = 0; r < repetitions; ++r) {
    // Yaw sweeps from -30 to 29 degrees in one-degree steps and repeats every 60 repetitions, so a
    // long run averages over many different paths.
    const Vec3 aim = glm::angleAxis(glm::radians(float(r % 60) - 30), Vec3(0, 1, 0)) * Vec3(0, 0, 1);
    for (int i = 0; i < setting.bulletsPrShot; ++i) {
      // Spreads the pellets evenly from -angleSpread to +angleSpread: 5 pellets with a spread of
      // 10 fly at -10, -5, 0, 5 and 10 degrees. The condition avoids dividing by zero when there
      // is one pellet.
      const float f = setting.bulletsPrShot >= 2 ? float(i) / float(setting.bulletsPrShot - 1) : 0;
      const Vec3 d = glm::angleAxis(glm::radians(setting.angleSpread * 2 * f - setting.angleSpread), Vec3(0, 1, 0)) * aim;
      points += PlayerController::GetPath({0.2f, 1, -2.2f}, d, GunMask(), normals, setting.maxDistance, setting.maxBounces).size();
    }
  }
  // Using the summed point count keeps the compiler from discarding the path calls as dead work.
  benchmark::DoNotOptimize(points);
  (void)b;
  // The mean per whole shot, not per pellet.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repetitions;
}

// The aim line of a pistol shot as the player draws it every held frame: the bullet's predicted
// flight through the busy level's walkers and crates (ShotPath::PredictFlight).
double AimLineMs(int repetitions) {
  const BulletSetting setting = *GameSettings::Player().GetBulletSetting(BulletType::Bullet);
  const auto start = std::chrono::steady_clock::now();
  size_t points = 0;
  for (int r = 0; r < repetitions; ++r) {
    const Vec3 aim = glm::angleAxis(glm::radians(float(r % 60) - 30), Vec3(0, 1, 0)) * Vec3(0, 0, 1);
    // No level is passed in: the prediction runs against the current scene, so the caller must
    // keep a BusyLevel alive.
    points += ShotPath::PredictFlight({0.2f, 1, -2.2f}, aim, setting).points.size();
  }
  benchmark::DoNotOptimize(points);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repetitions;
}

// The busy level: eight walkers, two pellets bouncing between the side walls, ten dynamic crates.
struct BusyLevel : BenchLevel {
  // Borrowed pointers. The pellet objects are scene roots, destroyed by the base destructor.
  std::vector<Bullet*> pellets;
  BusyLevel() {
    Room();
    for (int i = 0; i < 8; ++i) {
      // Starts run from x = -4.5 to 4.6, so even the last walker's sideways waypoint, at 5.2,
      // stays inside the side walls at 6.
      const float x = -4.5f + float(i) * 1.3f;
      Character* c = Prop(ObjectType::Character, "Enemy", {x, 0, 2})->characterObj.get();
      c->waypointMode = i % 2 ? Character::WaypointMode::Loop : Character::WaypointMode::PingPong;
      c->waypoints = {{{x, 0, 2}, 0, 2, false, false}, {{x, 0, 8}, 0.5f, 2, false, false}, {{x + 0.6f, 0, 5}, 0, 1.5f, false, false}};
      c->StartWalking();
    }
    // Two layers of five: crate 7 has column 2 and layer 1, so it sits at x = -0.1, y = 3.5. At z
    // = 12.5 they are beyond the walkers' farthest waypoint, z = 8.
    for (int i = 0; i < 10; ++i)
      Prop(ObjectType::DynamicObject, "Crate", {-4.5f + float(i % 5) * 2.2f, 0.5f + float(i / 5) * 3, 12.5f});
    controller->UpdateTargetAmount();
    for (int i = 0; i < 2; ++i) {
      auto* o = engine::CreateObject("Pellet");
      o->SetLayer(LayerManager::Instance()->bulletLayer);
      auto* body = o->AddComponent<engine::Rigidbody>();
      // A kinematic body ignores gravity and forces, leaving the motion to the path given to
      // StartMoving.
      body->SetKinematic(true);
      auto* bullet = o->AddComponent<Bullet>();
      bullet->rb = body;
      pellets.push_back(bullet);
    }
    Run(3);
  }
  // Keeps both pellets in flight across the room's near end, clear of the walkers.
  void Refire() {
    for (size_t i = 0; i < pellets.size(); ++i) {
      // A new path is computed only once the old flight has ended, so most frames pay nothing
      // here.
      if (pellets[i]->IsMoving()) continue;
      std::vector<Vec3> normals;
      const Vec3 from(0, 1, -5.5f - float(i));
      // The pellets start in opposite directions, square to the side walls. The first leg is about
      // 6 units and later ones about 12, so 40 bounces end the flight near 486 units, well before
      // the 1000 limit.
      auto path = ShotPath::GetPath(from, i ? Vec3(-1, 0, 0) : Vec3(1, 0, 0), GunMask(), normals, 1000, 40);
      pellets[i]->StartMoving(path, normals, 0, false, BulletType::Shell);
    }
  }
};

void BM_ShotgunPathInAWalledRoom(benchmark::State& state) {
  BenchLevel b;
  b.Room();
  b.Run(2);
  // SetIterationTime takes seconds, hence the division. With one repetition r is always 0, so each
  // iteration aims at -30 degrees; the sweep happens only in PrintBudgetFractions.
  for (auto _ : state) state.SetIterationTime(ShotgunPathMs(b, 1) / 1000.0);
}
// Manual time makes the library report the value set in the loop instead of its own clock.
BENCHMARK(BM_ShotgunPathInAWalledRoom)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BusyLevelFrame(benchmark::State& state) {
  BusyLevel b;
  for (auto _ : state) {
    // Refiring is inside the timed loop, so an occasional path computation counts towards the
    // frame.
    b.Refire();
    b.engine.RunFrame(0.02f);
  }
}
BENCHMARK(BM_BusyLevelFrame)->Unit(benchmark::kMicrosecond);

void BM_AimLineThroughABusyLevel(benchmark::State& state) {
  BusyLevel b;
  for (auto _ : state) state.SetIterationTime(AimLineMs(1) / 1000.0);
}
BENCHMARK(BM_AimLineThroughABusyLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintBudgetFractions() {
  double pathMs = 0;
  {
    // The inner scope destroys this level before the busy one is built.
    BenchLevel b;
    b.Room();
    b.Run(2);
    ShotgunPathMs(b, 200);  // warm up
    pathMs = ShotgunPathMs(b, 2000);
  }
  double frameMs = 0, aimMs = 0;
  int moving = 0, walking = 0;
  {
    BusyLevel b;
    // 100 untimed frames, 2 seconds of simulated time, let the scene get going before measurement.
    for (int i = 0; i < 100; ++i) {
      b.Refire();
      b.engine.RunFrame(0.02f);
    }
    constexpr int kFrames = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      b.Refire();
      b.engine.RunFrame(0.02f);
    }
    frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    AimLineMs(200);  // warm up
    aimMs = AimLineMs(2000);
    // Counted after the timed frames, so the printed line shows what was really still flying and
    // walking; the ten props are a fixed text.
    for (Bullet* p : b.pellets) moving += p->IsMoving();
    for (auto& h : b.controller->characters) walking += h && !h->HasBeenHit();
  }
  const BulletSetting shell = *GameSettings::Player().GetBulletSetting(BulletType::Shell);
  std::printf("player costs against the %.1f ms frame budget:\n", kFrameBudgetMs);
  std::printf("  GetPath, one shotgun shot (%d pellets, %d bounces, %.0f units) in a walled room: %8.4f ms = %.4f of the budget\n",
              shell.bulletsPrShot, shell.maxBounces, shell.maxDistance, pathMs, pathMs / kFrameBudgetMs);
  std::printf("  one frame with one physics step, %d walking characters, %d flying pellets, 10 dynamic props: %8.4f ms = %.4f of the budget\n",
              walking, moving, frameMs, frameMs / kFrameBudgetMs);
  std::printf("  the aim line (a pistol bullet's predicted flight) through that level: %8.4f ms = %.4f of the budget\n", aimMs,
              aimMs / kFrameBudgetMs);
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the library parses its arguments, so the budget lines are printed whatever
  // benchmark filter is given.
  PrintBudgetFractions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
