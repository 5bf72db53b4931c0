// `trickshot --solve [--level N] [--funnel F] [--report FILE] [--out DIR] [--jobs N]`: the fewest
// shots that win each level of a funnel, a solution script per level, the aim windows and the
// funnel's difficulty table. Each level is solved in a process of its own that opens the level
// once and forks its workers from it.
#pragma once

#include "app/options.h"
#include "app/solver/level_solution.h"
#include "app/solver/level_solver.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trickshot::solver {

struct SolveRequest {
  std::string funnel;                             // empty: the default funnel
  std::optional<int> level;                       // one level, else the whole funnel
  std::vector<std::filesystem::path> assetRoots;  // searched before the shipped assets
  SolverSettings settings;
};

// Solves the requested levels, each in a forked process; this process's state stays as it was.
std::vector<LevelSolution> SolveLevels(const SolveRequest& request);

// A level name made safe as a file name: letters, digits, '-', '_' and '.' kept, the rest '_'.
std::string SolutionFileName(const std::string& levelName);

// The app's --solve mode: prints the table, writes the scripts and the report. Exit code 0 when
// every level was won with three stars within its three-star count, 1 otherwise, 2 on bad input.
int RunSolve(const AppOptions& options);

}  // namespace trickshot::solver
