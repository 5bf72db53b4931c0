// LevelSolver: the search for the fewest shots that win one level. It runs in the process that
// holds the freshly opened level and works through forked copies of it (WorkerPool): a scout per
// plan finds the aims worth trying for the next shot (AimScan), and the trials play them through
// the game's own input and loop. Plans grow one shot at a time, so the first length at which a
// trial wins is the fewest shots; from each plan that does not win yet, only the few most useful
// outcomes (most targets down) are followed to the next shot. Each worker plays the plan's earlier
// shots once and forks a copy for every trial after them, so shared prefixes are simulated once.
// The winning plan's aims are then widened into windows (the aims that still win around each
// shot, found by stepping out and halving), each shot is moved to the middle of its window, and
// the plan is replayed from the start to check that it wins with as many shots.
#pragma once

#include "app/solver/level_solution.h"
#include "app/solver/scout.h"
#include "app/solver/trial.h"

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <string>

namespace trickshot::solver {

class JobTokens;
class LevelHost;

struct SolverSettings {
  int jobs = 1;                   // worker processes at once
  JobTokens* tokens = nullptr;    // shared with levels solved side by side: their workers in all
  int maxShots = 0;               // longest plan searched; 0: the level's shots
  bool belowThreeStars = false;   // search only plans shorter than the three-star count
  bool windows = true;            // measure the winning aims' windows
  bool stopAtFirstWin = false;    // any win will do (no choice of the widest)
  int branchesPerPlan = 4;        // outcomes followed from one plan to the next shot
  int branchesPerShot = 12;       // plans followed in all at each plan length
  float windowPrecision = 0.01f;  // degrees (and units of drag)
  int coarseFactor = 3;           // the first pass's time and walker-aim steps, times the scout's
  bool finePass = true;           // a pass at the scout's own steps when the coarse one wins nothing
  ScoutSettings scout;
  TrialLimits limits;
  std::function<void(const std::string&)> progress;  // a line now and then on long searches

  // The quick form for checks: a coarser scan and time grid, any win, no windows.
  static SolverSettings Quick(int jobs);
};

class LevelSolver {
 public:
  LevelSolver(LevelHost& host, SolverSettings settings);
  // Searches the level the host holds (freshly opened, no frame run).
  LevelSolution Solve();

 private:
  struct Node;
  struct Job;
  struct Pass;
  std::vector<TrialResult> Evaluate(const std::vector<Job>& jobs, bool stopAtWin);
  std::vector<ScoutResult> ScoutAll(const std::vector<Node>& nodes, const ScoutSettings& settings);
  // Scouts every plan of `frontier` and plays the aims not `tried` yet.
  void RunPass(const std::vector<Node>& frontier, const ScoutSettings& scout, std::set<std::string>& tried, Pass& pass,
               const std::string& what);
  // The pass's winning trial in the middle of the widest run of winning aims (its width in
  // `width`, and the yaws seen losing next to the run in `losses`), if any won.
  std::optional<size_t> WidestWin(Pass& pass, float& width, std::pair<float, float>& losses);
  // `hints`: per shot, the width of the span of aims it was picked from (where its window starts);
  // `lastLosses`: yaws seen losing either side of the last shot (NaN: none).
  void MeasureWindows(LevelSolution& solution, const std::vector<bool>& timed, const std::vector<int64_t>& earliest,
                      const std::vector<float>& hints, std::pair<float, float> lastLosses);
  bool Verify(const std::vector<Shot>& plan, int& shotsFired);
  void Progress(const std::string& line, bool force = false);

  LevelHost& host_;
  SolverSettings settings_;
  int64_t trials_ = 0;
  int64_t failed_ = 0;
  double start_ = 0;
  double lastProgress_ = 0;
  std::string levelName_;
};

}  // namespace trickshot::solver
