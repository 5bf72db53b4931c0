// Frames of every shipped level of funnel C played by its solution script through the app's own
// loop (headless, fixed 1/60 s frames, progress saved to a fresh data directory as a player's
// would be), each level in a process of its own so every level pays its own first uses. For each
// frame: wall time and thread CPU time by phase (logic, physics, animation, UI, render planning).
// Per level it prints the first interactive frame, the worst frame from it on, the win frame and
// the worst of the frames after the win (by wall time, which a busy machine stretches, and by the
// thread's CPU time), and how many times faster than real time the level ran (simulated seconds
// over the frames' CPU time).
//
//   bench_frames [--level NAME]... [--frames N] [--each-frame]
//
// Run from the repository root (or with TRICKSHOT_SOURCE_DIR and TRICKSHOT_BUILD_DIR set).
#include "app/options.h"
#include "app/run.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "src/game/player_data.h"
#include "tests/src/levels/funnel_levels.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::FramePhase;
using engine::kFramePhaseCount;

struct Frame {
  int64_t index = 0;
  double wall = 0;
  engine::FrameProfile cpu;
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Profiled runs read the CPU clock around every system call, which costs time of its own; plain
// runs read it once a frame (the whole frame is charged to logic).
class Recorder : public trickshot::RunObserver {
 public:
  explicit Recorder(bool profiled) : profiled_(profiled) {}
  void Started(engine::Engine& engine) override {
    engine.SetProfiling(profiled_);
    lastCpu_ = ThreadCpuSeconds();
  }
  void FrameDone(int64_t frame, engine::Engine& engine, double wallSeconds) override {
    Frame f{frame, wallSeconds, engine.lastFrameProfile()};
    const double now = ThreadCpuSeconds();
    if (!profiled_) f.cpu = {{now - lastCpu_}};
    lastCpu_ = now;
    frames.push_back(f);
    if (wonAt < 0 && trickshot::PlayerData::LevelState() == trickshot::PlayerData::LevelStateEnum::Won) wonAt = frame;
  }
  std::vector<Frame> frames;
  int64_t wonAt = -1;

 private:
  bool profiled_;
  double lastCpu_ = 0;
};

std::string PhaseSplit(const Frame& f) {
  std::string out;
  char text[64];
  for (int p = 0; p < kFramePhaseCount; ++p) {
    std::snprintf(text, sizeof text, "%s%s %.2f", p ? ", " : "", engine::FramePhaseName(FramePhase(p)), f.cpu.seconds[p] * 1e3);
    out += text;
  }
  return out;
}

const Frame* Worst(const std::vector<Frame>& frames, int64_t from, int64_t to) {
  const Frame* worst = nullptr;
  for (const Frame& f : frames)
    if (f.index >= from && f.index <= to && (!worst || f.wall > worst->wall)) worst = &f;
  return worst;
}

// By CPU time: what the frame cost this thread, whatever else the machine ran meanwhile.
const Frame* WorstCpu(const std::vector<Frame>& frames, int64_t from, int64_t to) {
  const Frame* worst = nullptr;
  for (const Frame& f : frames)
    if (f.index >= from && f.index <= to && (!worst || f.cpu.total() > worst->cpu.total())) worst = &f;
  return worst;
}

// Plays one level in this process; false when the run failed.
bool Play(int index, const std::string& name, int frames, Recorder& recorder) {
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::current_path();
  const fs::path data = fs::temp_directory_path() / ("trickshot-bench-frames-" + std::to_string(::getpid()));
  fs::remove_all(data);
  trickshot::AppOptions o;
  o.headless = true;
  o.level = index;
  o.frames = frames;
  o.script = (root / "tests" / "src" / "levels" / "solutions" / (name + ".txt")).string();
  o.dataDir = data.string();
  const int code = trickshot::Run(o, &recorder);
  fs::remove_all(data);
  if (code != 0 || recorder.frames.empty()) {
    std::printf("%-4s the run failed (exit %d)\n", name.c_str(), code);
    return false;
  }
  return true;
}

// Runs `body` in a child process (each run pays its own first uses); its exit code.
template <class F>
int InChild(F&& body) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    std::_Exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A plain run's figures: frame times, the win, real-time factor.
int MeasureLevel(int index, const std::string& name, int frames) {
  Recorder recorder(false);
  if (!Play(index, name, frames, recorder)) return 1;
  const std::vector<Frame>& f = recorder.frames;
  double cpu = 0;
  for (const Frame& frame : f) cpu += frame.cpu.total();
  const double simulated = double(f.size()) / 60.0;
  const Frame* worst = Worst(f, 2, f.back().index);
  const Frame* worstCpu = WorstCpu(f, 2, f.back().index);
  std::printf("%-4s frame 1 %5.2f ms | worst from frame 2: wall %5.2f ms (frame %lld), CPU %5.2f ms (frame %lld)",
              name.c_str(), f[0].wall * 1e3, worst ? worst->wall * 1e3 : 0.0, worst ? (long long)worst->index : 0LL,
              worstCpu ? worstCpu->cpu.total() * 1e3 : 0.0, worstCpu ? (long long)worstCpu->index : 0LL);
  if (recorder.wonAt > 0) {
    const Frame& win = f[size_t(recorder.wonAt - 1)];
    const Frame* afterWin = Worst(f, recorder.wonAt + 1, f.back().index);
    const Frame* afterWinCpu = WorstCpu(f, recorder.wonAt + 1, f.back().index);
    std::printf("\n     win frame %lld: wall %5.2f ms, CPU %5.2f ms | after the win: wall %5.2f ms (frame %lld), CPU %5.2f ms",
                (long long)win.index, win.wall * 1e3, win.cpu.total() * 1e3, afterWin ? afterWin->wall * 1e3 : 0.0,
                afterWin ? (long long)afterWin->index : 0LL, afterWinCpu ? afterWinCpu->cpu.total() * 1e3 : 0.0);
  } else {
    std::printf(" | NOT WON within %d frames", frames);
  }
  std::printf("\n     %zu frames, %.2f s simulated in %.1f ms CPU: %.0fx real time\n", f.size(), simulated, cpu * 1e3,
              simulated / cpu);
  std::fflush(stdout);
  return 0;
}

// A profiled run's split of the CPU time by phase (the clock reads add to every phase).
int ProfileLevel(int index, const std::string& name, int frames, bool eachFrame) {
  Recorder recorder(true);
  if (!Play(index, name, frames, recorder)) return 1;
  const std::vector<Frame>& f = recorder.frames;
  Frame sum;
  for (const Frame& frame : f)
    for (int p = 0; p < kFramePhaseCount; ++p) sum.cpu.seconds[p] += frame.cpu.seconds[p];
  const Frame* worst = Worst(f, 2, f.back().index);
  std::printf("     profiled: frame 1 %s\n", PhaseSplit(f[0]).c_str());
  if (worst) std::printf("     profiled: worst frame %lld (%.2f ms) %s\n", (long long)worst->index, worst->wall * 1e3, PhaseSplit(*worst).c_str());
  std::printf("     profiled: all frames %s\n", PhaseSplit(sum).c_str());
  if (eachFrame) {
    std::printf("     profiled run: frame, wall ms, then CPU ms:");
    for (int p = 0; p < kFramePhaseCount; ++p) std::printf(" %s%s", engine::FramePhaseName(FramePhase(p)), p + 1 < kFramePhaseCount ? "," : "");
    std::printf("\n");
    for (const Frame& frame : f) {
      std::printf("     %lld, %.3f", (long long)frame.index, frame.wall * 1e3);
      for (int p = 0; p < kFramePhaseCount; ++p) std::printf(", %.3f", frame.cpu.seconds[p] * 1e3);
      std::printf("\n");
    }
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> only;
  int frames = 60 * 15;  // the longest solution, the win and its screens
  bool eachFrame = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--level") && i + 1 < argc) only.push_back(argv[++i]);
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--each-frame")) eachFrame = true;
    else {
      std::fprintf(stderr, "usage: bench_frames [--level NAME]... [--frames N] [--each-frame]\n");
      return 2;
    }
  }
  const std::vector<std::string> names = trickshot::levels::FunnelCLevelNames();
  if (names.empty()) {
    std::fprintf(stderr, "bench_frames: no levels in assets/Funnels/C.json (run from the repository root)\n");
    return 1;
  }
  std::printf("Frames of each level of funnel C played by its solution, headless, wall time (CPU by phase in ms)\n");
  int failures = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!only.empty() && std::find(only.begin(), only.end(), names[i]) == only.end()) continue;
    failures += InChild([&] { return MeasureLevel(int(i), names[i], frames); }) != 0;
    failures += InChild([&] { return ProfileLevel(int(i), names[i], frames, eachFrame); }) != 0;
  }
  return failures ? 1 : 0;
}
