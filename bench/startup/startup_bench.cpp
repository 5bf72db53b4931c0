// Start-up, peak memory and size of the game, measured on the built executable from outside.
// - Start-up: the time from starting the process to the end of its first interactive frame (the
//   first frame after the boot scene, with the level loaded), read from the run report's
//   "firstFrameDoneNs" against the clock read just before the process was started, and the
//   process's own CPU time by then ("firstFrameCpuNs"), which other load on the machine does not
//   stretch; headless and, when a display is set (xvfb-run), windowed. Runs alternate between the
//   modes; medians.
// - Peak memory: the largest resident set of a whole level played by its solution (900 frames),
//   headless and in capture mode (--screenshot; needs a display).
// - Size: the stripped executable plus the assets it loads (the build tree's generated assets
//   and the source assets/; not the build's stamp files and the model generator's manifest).
//
// The executable is the shipped game, trickshot_ship (no authoring tools), unless --exe names
// another of app/ (trickshot, with the solver and the level editor); the size of both is printed.
//
//   bench_startup [--runs N] [--level NAME] [--exe trickshot_ship|trickshot]
//
// Run from the repository root after a release build (or with TRICKSHOT_BUILD_DIR set).
#include "tests/src/levels/funnel_levels.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path BuildDir() {
  const char* b = std::getenv("TRICKSHOT_BUILD_DIR");
  return b ? fs::path(b) : fs::current_path() / "build" / "release";
}

struct RunResult {
  bool ok = false;
  double startupMs = 0;  // process start to the end of the first interactive frame
  double exitMs = 0;     // process start to its exit
  double cpuMs = 0;      // the process's CPU time (all threads) at the end of its first interactive frame
  double exitCpuMs = 0;  // the process's CPU time (user + system, all threads) to its exit
  long peakKb = 0;
};

// The executable measured (a file name in the build's app/ folder).
std::string gExecutable = "trickshot_ship";

RunResult RunApp(const std::vector<std::string>& args, const fs::path& report) {
  std::vector<std::string> all = {(BuildDir() / "app" / gExecutable).string()};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("--report");
  all.push_back(report.string());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  RunResult r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  const auto end = std::chrono::steady_clock::now();
  r.exitMs = std::chrono::duration<double, std::milli>(end - start).count();
  r.peakKb = usage.ru_maxrss;
  r.exitCpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
  std::ifstream in(report);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !j.is_object()) return r;
  const int64_t done = j["timing"].value("firstFrameDoneNs", int64_t(0));
  const int64_t started = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  r.startupMs = double(done - started) * 1e-6;
  r.cpuMs = double(j["timing"].value("firstFrameCpuNs", int64_t(0))) * 1e-6;
  r.ok = done > 0;
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The build's own bookkeeping beside the generated assets (stamps, the model generator's list of
// what it wrote), which the game never loads and the browser build does not pack either.
bool IsBuildBookkeeping(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.ends_with(".stamp") || name.starts_with(".models-");
}

uintmax_t TreeBytes(const fs::path& dir) {
  uintmax_t total = 0;
  std::error_code e;
  for (auto it = fs::recursive_directory_iterator(dir, e); !e && it != fs::recursive_directory_iterator(); it.increment(e))
    if (it->is_regular_file(e) && !IsBuildBookkeeping(it->path())) total += it->file_size(e);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  std::string levelName = "L13";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--level") && i + 1 < argc) levelName = argv[++i];
    else if (!std::strcmp(argv[i], "--exe") && i + 1 < argc) gExecutable = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_startup [--runs N] [--level NAME] [--exe trickshot_ship|trickshot]\n");
      return 2;
    }
  }
  const std::vector<std::string> names = trickshot::levels::FunnelCLevelNames();
  const auto found = std::find(names.begin(), names.end(), levelName);
  if (found == names.end()) {
    std::fprintf(stderr, "bench_startup: level %s is not in funnel C (run from the repository root)\n", levelName.c_str());
    return 1;
  }
  const std::string level = std::to_string(found - names.begin());
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::current_path();
  const std::string solution = (root / "tests" / "src" / "levels" / "solutions" / (levelName + ".txt")).string();
  const fs::path dir = fs::temp_directory_path() / ("trickshot-bench-startup-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const bool display = std::getenv("DISPLAY") != nullptr;

  // Start-up, the modes interleaved.
  struct Mode {
    const char* name;
    std::vector<std::string> args;
    std::vector<double> wall, cpu, exitWall, exitCpu;
  };
  std::vector<Mode> modes;
  modes.push_back({"headless", {"--headless", "--level", level, "--frames", "1"}, {}, {}, {}, {}});
  if (display) modes.push_back({"windowed", {"--level", level, "--frames", "1"}, {}, {}, {}, {}});
  for (int i = 0; i < runs; ++i)
    for (Mode& m : modes) {
      const RunResult r = RunApp(m.args, dir / "startup.json");
      if (!r.ok) continue;
      m.wall.push_back(r.startupMs);
      m.cpu.push_back(r.cpuMs);
      m.exitWall.push_back(r.exitMs);
      m.exitCpu.push_back(r.exitCpuMs);
    }
  auto spread = [](const std::vector<double>& v) {
    if (v.empty()) return std::string("(no successful run)");
    char text[96];
    std::snprintf(text, sizeof text, "%7.1f ms [%.1f..%.1f]", Median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return std::string(text);
  };
  std::printf("Executable: app/%s\n", gExecutable.c_str());
  std::printf("Start-up of level %s to the end of the first interactive frame, median of %d [min..max]:\n"
              "  wall time from just before the process starts; CPU time of the process (every thread) by then\n",
              levelName.c_str(), runs);
  for (const Mode& m : modes)
    std::printf("  %-9s wall %s  CPU %s  (to exit: wall %.1f ms, CPU %.1f ms)\n", m.name, spread(m.wall).c_str(),
                spread(m.cpu).c_str(), Median(m.exitWall), Median(m.exitCpu));
  if (!display) std::printf("  windowed  (no display: run under xvfb-run for the windowed and capture figures)\n");

  // Peak memory over a whole level.
  fs::remove_all(dir / "data");
  const RunResult full = RunApp({"--headless", "--level", level, "--script", solution, "--frames", "900", "--data-dir",
                                 (dir / "data").string()},
                                dir / "full.json");
  std::printf("Peak resident memory, level %s played to its end (900 frames):\n  headless  %7.1f MB%s\n", levelName.c_str(),
              double(full.peakKb) / 1024.0, full.ok ? "" : "  (run failed)");
  if (display) {
    fs::remove_all(dir / "data");
    const RunResult capture = RunApp({"--level", level, "--script", solution, "--frames", "900", "--screenshot",
                                      (dir / "shot.png").string(), "--data-dir", (dir / "data").string()},
                                     dir / "capture.json");
    std::printf("  capture   %7.1f MB%s\n", double(capture.peakKb) / 1024.0, capture.ok ? "" : "  (run failed)");
  }

  // Size: the stripped executables and the assets.
  auto strippedSize = [&dir](const std::string& name) {
    const fs::path stripped = dir / (name + ".stripped");
    const std::string strip = "strip -o '" + stripped.string() + "' '" + (BuildDir() / "app" / name).string() + "'";
    return std::system(strip.c_str()) == 0 ? double(fs::file_size(stripped)) : 0.0;
  };
  const double binary = strippedSize(gExecutable);
  const double generated = double(TreeBytes(BuildDir() / "assets"));
  const double authored = double(TreeBytes(root / "assets"));
  std::printf("Size (MB of 2^20 bytes): stripped %s %.2f MB + generated assets %.2f MB + authored assets %.2f MB = %.2f MB\n",
              gExecutable.c_str(), binary / 1048576, generated / 1048576, authored / 1048576,
              (binary + generated + authored) / 1048576);
  for (const char* other : {"trickshot_ship", "trickshot"})
    if (other != gExecutable) std::printf("  (stripped %s: %.2f MB)\n", other, strippedSize(other) / 1048576);
  for (const char* part : {"Audio", "Fonts", "FBX", "Models", "Animation"})
    std::printf("  %-10s %.2f MB\n", part, double(TreeBytes(BuildDir() / "assets" / part)) / 1048576);
  fs::remove_all(dir);
  return 0;
}
