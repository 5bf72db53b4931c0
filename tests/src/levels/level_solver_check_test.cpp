// Every level of the funnels against the level solver (funnel C's, and the levels of the boss
// funnel B that funnel C does not have). A level's three-star count should be what a good player
// needs: its hand-written solution (the suite plays it and wins with three stars) fires exactly
// that many shots, and a bounded quick search (a coarse grid of aims and firing times, any win, no
// windows, plans up to the three-star count) wins with exactly that many: not fewer (the count
// would be generous) and not none (the count would be out of the solver's reach, so nothing could
// check it). A level that breaks either is reported, with the plan that won too cheaply. The levels
// below are known to be won with fewer shots than their count; the check keeps the list true both
// ways until their counts are settled.
#include "app/solver/level_solver.h"
#include "app/solver/solve_mode.h"
#include "app/solver/worker_pool.h"
#include "engine/platform/scripted_input.h"
#include "tests/src/levels/funnel_levels.h"
#include "tests/src/levels/level_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace trickshot::levels {
namespace {

namespace fs = std::filesystem;

// Level files whose three-star count the solver beats (the lead decides on their counts); none
// today.
const std::set<std::string> kKnownGenerous = {};

// Level files whose win the quick search cannot make, so only "no fewer shots win" is checked and
// their solutions are the proof of the count. L33: its first shot collects a token lying below the
// rays the search aims with.
const std::set<std::string> kBeyondTheSearch = {"L33"};

struct FunnelLevel {
  std::string funnel;
  int index;
  std::string file;  // "L06" for "Levels/L06"
};
void PrintTo(const FunnelLevel& l, std::ostream* out) { *out << l.funnel << "/" << l.file; }

// The levels of funnel C, then those of funnel B that funnel C lacks (its boss levels), read from
// the funnel files so that new levels join the check.
std::vector<FunnelLevel> FunnelLevels() {
  std::vector<FunnelLevel> levels;
  const std::vector<std::string> c = FunnelLevelNames("C");
  for (size_t i = 0; i < c.size(); ++i) levels.push_back({"C", int(i), c[i]});
  const std::vector<std::string> b = FunnelLevelNames("B");
  for (size_t i = 0; i < b.size(); ++i)
    if (std::find(c.begin(), c.end(), b[i]) == c.end()) levels.push_back({"B", int(i), b[i]});
  return levels;
}

int FiresIn(const fs::path& solution) {
  engine::InputScript script;
  std::string error;
  EXPECT_TRUE(engine::LoadInputScript(solution, script, error)) << error;
  return int(std::count_if(script.commands.begin(), script.commands.end(),
                           [](const engine::ScriptCommand& c) { return c.kind == engine::ScriptCommand::Kind::Fire; }));
}

class LevelThreeStarCount : public ::testing::TestWithParam<FunnelLevel> {};

TEST_P(LevelThreeStarCount, IsWhatTheSolutionUsesAndWhatTheSolverWinsWith) {
  const FunnelLevel& level = GetParam();
  solver::SolveRequest request;
  request.funnel = level.funnel;
  request.level = level.index;
  request.settings = solver::SolverSettings::Quick(std::min(2, solver::WorkerPool::AvailableCpus()));
  request.settings.upToThreeStars = true;
  const std::vector<solver::LevelSolution> solved = solver::SolveLevels(request);
  ASSERT_EQ(solved.size(), 1u);
  const solver::LevelSolution& s = solved[0];
  ASSERT_TRUE(s.error.empty()) << s.error;
  const int fires = FiresIn(SolutionFile(level.file));
  EXPECT_EQ(fires, s.threeStars) << level.file << ": its solution wins with " << fires
                                 << " shots, but the three-star count is " << s.threeStars;
  const bool known = kKnownGenerous.count(level.file) > 0;
  if (kBeyondTheSearch.count(level.file) > 0) {
    EXPECT_FALSE(s.won()) << level.file << " is listed as beyond the search, but the check wins it with "
                          << s.fewestShots() << " shots: take it off the list";
    return;
  }
  ASSERT_TRUE(s.won()) << level.file << ": the quick search finds no win within its three-star count " << s.threeStars
                       << " (searched up to " << s.searchedShots << " shots)";
  if (s.fewestShots() < s.threeStars) {
    EXPECT_TRUE(known) << level.file << " is won with " << s.fewestShots() << " shots, fewer than its three-star count "
                       << s.threeStars << ":\n"
                       << s.Script();
    if (known) std::printf("%s: known to be won with %d shots, fewer than its three-star count %d\n", level.file.c_str(),
                           s.fewestShots(), s.threeStars);
  } else {
    EXPECT_FALSE(known) << level.file << " is listed as won with fewer shots than its three-star count, but the check "
                        << "wins it with no fewer than " << s.fewestShots() << ": take it off the list";
  }
}

INSTANTIATE_TEST_SUITE_P(Funnels, LevelThreeStarCount, ::testing::ValuesIn(FunnelLevels()),
                         [](const ::testing::TestParamInfo<FunnelLevel>& param) { return param.param.file; });

}  // namespace
}  // namespace trickshot::levels
