#include "app/solver/solve_mode.h"

#include "app/solver/difficulty_table.h"
#include "app/solver/level_host.h"
#include "app/solver/worker_pool.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace trickshot::solver {

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One level in a process of its own: the level's solution and the funnel's size, as JSON.
std::string SolveOneLevel(const SolveRequest& request, int index) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);  // this process's own: the game's lines are many
  LevelHost host;
  LevelSolution solution;
  solution.index = index;
  std::string error;
  nlohmann::json out;
  if (!host.Open({request.funnel, index, request.assetRoots}, error)) {
    solution.error = error;
    out["funnelSize"] = host.FunnelSize();
  } else {
    solution = LevelSolver(host, request.settings).Solve();
    solution.index = index;
    out["funnelSize"] = host.FunnelSize();
  }
  out["solution"] = ToJson(solution);
  return out.dump();
}

}  // namespace

std::string SolutionFileName(const std::string& levelName) {
  std::string name;
  for (char c : levelName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == '.';
    name += keep ? c : '_';
  }
  // No hidden files, no "." or "..": the name stays a plain file inside the output folder.
  if (name.empty() || name[0] == '.') name = "level" + name;
  return name + ".txt";
}

std::vector<LevelSolution> SolveLevels(const SolveRequest& request) {
  // Every solver process forks; none may start a thread (see LevelHost::Open).
  engine::AudioClip::SetDecodeOnWorkers(false);
  auto parse = [](bool ok, const std::string& output, int index, int* funnelSize) {
    const nlohmann::json j = nlohmann::json::parse(output, nullptr, false);
    LevelSolution solution;
    if (ok && j.is_object()) {
      solution = LevelSolutionFromJson(j["solution"]);
      if (funnelSize) *funnelSize = j.value("funnelSize", 0);
    } else {
      solution.error = "the level's solver process died";
    }
    solution.index = index;
    return solution;
  };
  if (request.level) {
    std::string output;
    const bool ok = WorkerPool::RunForked([&] { return SolveOneLevel(request, *request.level); }, output);
    return {parse(ok, output, *request.level, nullptr)};
  }
  // The funnel's size, from a process that opens its first level.
  std::string output;
  const bool ok = WorkerPool::RunForked(
      [&] {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        LevelHost host;
        std::string error;
        const bool opened = host.Open({request.funnel, 0, request.assetRoots}, error);
        return nlohmann::json{{"funnelSize", host.FunnelSize()}, {"error", opened ? "" : error}}.dump();
      },
      output);
  const nlohmann::json size = nlohmann::json::parse(output, nullptr, false);
  const int count = ok && size.is_object() ? size.value("funnelSize", 0) : 0;
  if (count == 0) {
    LevelSolution none;
    none.error = ok && size.is_object() ? size.value("error", "") : "the funnel could not be read";
    if (none.error.empty()) none.error = "the funnel has no levels";
    return {none};
  }
  // Levels side by side, so that one level's narrow phases (a window's few trials) leave no CPU
  // idle; their workers draw on one count of places, so no more than `jobs` simulate at once.
  const int jobs = std::max(1, request.settings.jobs);
  JobTokens tokens(jobs);
  SolveRequest shared = request;
  shared.settings.tokens = &tokens;
  std::vector<LevelSolution> solutions(static_cast<size_t>(count));
  WorkerPool levels(std::min(count, jobs));
  for (int index = 0; index < count; ++index)
    levels.Submit([&shared, index] { return SolveOneLevel(shared, index); },
                  [&, index](bool done, const std::string& out) {
                    solutions[size_t(index)] = parse(done, out, index, nullptr);
                    // A level process that died may have held places: give them back rather
                    // than leave the others waiting for ever (at worst a few too many run).
                    if (!done) tokens.Give(jobs);
                  });
  levels.Wait();
  return solutions;
}

int RunSolve(const AppOptions& o) {
  SolveRequest request;
  request.funnel = o.funnel;
  request.level = o.level;
  for (const std::string& root : o.assetRoots) request.assetRoots.push_back(root);
  request.settings.jobs = o.jobs > 0 ? o.jobs : WorkerPool::AvailableCpus();
  request.settings.progress = [](const std::string& line) { std::fprintf(stderr, "solve %s\n", line.c_str()); };
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);  // the game's own lines would drown the progress
  const std::filesystem::path out = o.out.empty() ? std::filesystem::path("solutions") : std::filesystem::path(o.out);
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made) {
    std::fprintf(stderr, "trickshot: the output folder '%s' cannot be made: %s\n", out.string().c_str(),
                 made.message().c_str());
    return 2;
  }
  std::fprintf(stderr, "solve: funnel %s, %s, %d worker processes\n", o.funnel.empty() ? "C" : o.funnel.c_str(),
               o.level ? fmt::format("level {}", *o.level).c_str() : "every level", request.settings.jobs);
  const double start = Now();
  const std::vector<LevelSolution> solutions = SolveLevels(request);
  const double seconds = Now() - start;

  int exitCode = 0;
  for (const LevelSolution& s : solutions) {
    if (!s.error.empty() || !s.won() || !s.verified || s.fewestShots() != s.threeStars) exitCode = 1;
    if (!s.won()) continue;
    const std::filesystem::path file = out / SolutionFileName(s.level);
    std::ofstream script(file, std::ios::binary | std::ios::trunc);
    script << s.Script();
    if (!script) {
      std::fprintf(stderr, "trickshot: the solution '%s' cannot be written\n", file.string().c_str());
      exitCode = 1;
    }
  }
  std::fputs(DifficultyTableText(solutions).c_str(), stdout);
  std::printf("%zu level%s in %.1f s with %d worker processes; solutions in %s\n", solutions.size(),
              solutions.size() == 1 ? "" : "s", seconds, request.settings.jobs, out.string().c_str());
  std::fflush(stdout);
  if (!o.report.empty()) {
    std::ofstream report(o.report, std::ios::binary | std::ios::trunc);
    report << DifficultyTableJson(solutions, o.funnel.empty() ? "C" : o.funnel, request.settings.jobs, seconds).dump(2)
           << "\n";
    if (!report) {
      std::fprintf(stderr, "trickshot: the report '%s' cannot be written\n", o.report.c_str());
      exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace trickshot::solver
