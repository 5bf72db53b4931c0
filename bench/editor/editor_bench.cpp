// The level editor's costs against the 16.7 ms frame budget: the canonical text of a shipped level
// (what a save writes and what tells whether the level is edited), and a rebuild of the level's
// template and preview from its document (what every edit costs, a drag step included). Run from
// the repository root (or with TRICKSHOT_SOURCE_DIR and TRICKSHOT_BUILD_DIR set) so the assets are
// found.
#include "app/editor/editor_scene.h"
#include "app/editor/level_document.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/objects/flat_world.h"
#include "src/replay/replay_manager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace trickshot;
using namespace trickshot::editor;

std::filesystem::path LevelFile(const char* name) {
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  return (source ? std::filesystem::path(source) : std::filesystem::current_path()) / "assets" / "Levels" / name;
}

LevelDocument Open(const char* name) {
  std::string text, error;
  LevelDocument d;
  if (!ReadTextFile(LevelFile(name), text, error) || !d.Parse(text, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return d;
}

void BM_CanonicalText(benchmark::State& state) {
  const LevelDocument d = Open("L27.json");
  for (auto _ : state) benchmark::DoNotOptimize(d.Text());
  state.counters["bytes"] = double(d.Text().size());
}
BENCHMARK(BM_CanonicalText)->Unit(benchmark::kMicrosecond);

struct Game {
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("trickshot-bench-editor-" + std::to_string(::getpid()));
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  Game() {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    engine.AddSystem<engine::PhysicsSystem>(engine);
    engine.AddSystem<engine::Physics2DSystem>(engine, FlatWorld::Settings());
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(data);
    ReplayManager::Instance();
    PhysicsLayers::Instance()->ApplyToPhysics();
  }
  ~Game() {
    engine.scene().DestroyNonPersistent();
    engine::KeyValueStore::ResetDefault();
    std::filesystem::remove_all(data);
  }
};

// One edit: the template and the preview of a level with buttons, movers and characters.
void BM_RebuildAfterAnEdit(benchmark::State& state) {
  Game game;
  const LevelDocument d = Open("L27.json");
  EditorScene scene;
  for (auto _ : state) {
    scene.Rebuild(d, "Levels/L27", game.store.get(), true);
    game.engine.RunFrame(1.0f / 60);  // the replaced preview is freed at the end of a frame
  }
}
BENCHMARK(BM_RebuildAfterAnEdit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
