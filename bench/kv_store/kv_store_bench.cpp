// What a key-value write costs (one committed, synced transaction) against a read.
#include "engine/core/log.h"
#include "engine/platform/kv_store.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The process id keeps concurrent runs apart, but the benchmarks of one run share this path, so
// each removes the directory when done and the next starts without its keys.
fs::path BenchDirectory() {
  const fs::path dir = fs::temp_directory_path() / ("trickshot-kv-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

void BM_SetIntCommitted(benchmark::State& state) {
  const fs::path dir = BenchDirectory();
  engine::KeyValueStore store(dir / "prefs.sqlite");
  int32_t value = 0;
  // The value rises on each pass, so no write repeats the number already stored.
  for (auto _ : state) store.SetInt("PlayerData:currentTotalStars", ++value);
  state.SetItemsProcessed(state.iterations());
  store.Close();
  fs::remove_all(dir);
}
BENCHMARK(BM_SetIntCommitted)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  const fs::path dir = BenchDirectory();
  engine::KeyValueStore store(dir / "prefs.sqlite");
  // Filled before the timed loop; the key read below holds 42 % 4 = 2.
  for (int i = 0; i < 100; ++i) store.SetInt("PlayerData:starsInLevel" + std::to_string(i), i % 4);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("PlayerData:starsInLevel42"));
  store.Close();
  fs::remove_all(dir);
}
BENCHMARK(BM_GetInt);

void BM_OpenStore(benchmark::State& state) {
  const fs::path dir = BenchDirectory();
  {
    // This scope destroys the filling store before timing starts, so the loop reopens a file
    // already holding 100 keys.
    engine::KeyValueStore store(dir / "prefs.sqlite");
    for (int i = 0; i < 100; ++i) store.SetInt("PlayerData:starsInLevel" + std::to_string(i), i % 4);
  }
  for (auto _ : state) {
    // The store is destroyed at the end of each pass, so the time covers teardown as well as
    // opening.
    engine::KeyValueStore store(dir / "prefs.sqlite");
    benchmark::DoNotOptimize(store.Size());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
