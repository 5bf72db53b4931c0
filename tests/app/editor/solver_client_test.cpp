// The solver client: the command line it runs, the answer it reads from the solver's report, and a
// run through a child process (a stand-in solver that checks the edited level is where the
// command line says and answers as the real one's report does; and one that writes nothing).
#include "app/editor/solver_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace trickshot::editor {
namespace {

namespace fs = std::filesystem;

TEST(SolverClient, TheCommandNamesTheLevelTheAssetsAndWhereToWrite) {
  const std::vector<std::string> command = SolverCommand("/bin/trickshot", "/tmp/w/assets", "B", 4, "/tmp/w");
  const std::vector<std::string> expected = {"/bin/trickshot", "--solve", "--asset-root", "/tmp/w/assets", "--funnel", "B",
                                             "--level", "4", "--report", "/tmp/w/report.json", "--out", "/tmp/w/solutions"};
  EXPECT_EQ(command, expected);
}

TEST(SolverClient, ReadsTheFewestShotsAndTheAimWindowsOfTheReport) {
  const SolveResult won = ParseSolveReport(R"({"funnel": "C", "levels": [{"index": 1, "level": "L02", "threeStars": 1,
      "fewestShots": 2, "error": "", "shots": [
        {"yaw": 40, "weapon": "Bullet", "window": {"yawFrom": 38.5, "yawTo": 41.25, "degrees": 2.75}},
        {"yaw": -12.5, "weapon": "Shell", "window": {"yawFrom": -13, "yawTo": -12, "time": {"frameFrom": 50, "frameTo": 80, "seconds": 0.5}}}]}]})");
  EXPECT_EQ(won.error, "");
  ASSERT_EQ(won.fewestShots, 2);
  EXPECT_EQ(won.threeStars, 1);
  ASSERT_EQ(won.shots.size(), 2u);
  EXPECT_EQ(won.shots[0].weapon, "Bullet");
  EXPECT_FLOAT_EQ(won.shots[0].yawFrom, 38.5f);
  EXPECT_FLOAT_EQ(won.shots[0].yawTo, 41.25f);
  EXPECT_FALSE(won.shots[0].timed);
  EXPECT_TRUE(won.shots[1].timed);
  EXPECT_DOUBLE_EQ(won.shots[1].seconds, 0.5);

  const SolveResult none = ParseSolveReport(R"({"levels": [{"fewestShots": null, "shots": [], "error": ""}]})");
  EXPECT_FALSE(none.fewestShots);
  EXPECT_EQ(none.error, "the solver found no winning shots");
  EXPECT_EQ(ParseSolveReport(R"({"levels": [{"error": "level 9 is not in funnel C"}]})").error, "level 9 is not in funnel C");
  EXPECT_EQ(ParseSolveReport("not json").error, "the solver's report names no level");
}

std::optional<SolveResult> WaitFor(const SolverClient& solver) {
  for (int i = 0; i < 500 && solver.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return solver.Result();
}

TEST(SolverClient, RunsTheSolverAsAChildOnTheEditedLevel) {
  const fs::path dir = fs::temp_directory_path() / ("trickshot-solver-client-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Answers like the solver when the level is in the asset folder under its resource path.
  const fs::path fake = dir / "fake-solver";
  std::ofstream(fake) << "#!/bin/sh\n"
                         "# --solve --asset-root ROOT --funnel F --level N --report FILE --out DIR\n"
                         "grep -q '\"Edited\"' \"$3/Levels/L02.json\" || exit 3\n"
                         "printf '{\"levels\": [{\"fewestShots\": 1, \"threeStars\": 1, \"shots\": [{\"yaw\": 40, \"weapon\": \"Bullet\", "
                         "\"window\": {\"yawFrom\": 39, \"yawTo\": 41}}]}]}' > \"$9\"\n"
                         "echo solved\n";
  fs::permissions(fake, fs::perms::owner_all);
  LevelPlace place{"Levels/L02", "/unused/L02.json", "C", 1, false};
  auto solver = MakeProcessSolver(fake);
  std::string error;
  ASSERT_TRUE(solver->Start(R"({"objects": [{"name": "Edited"}]})", place, error)) << error;
  std::optional<SolveResult> result = WaitFor(*solver);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, "");
  EXPECT_EQ(result->fewestShots, 1);
  ASSERT_EQ(result->shots.size(), 1u);
  EXPECT_FLOAT_EQ(result->shots[0].yawFrom, 39);
  EXPECT_EQ(result->output, "solved\n");

  // A program that writes no report (a build without the solver) is said to be one.
  auto silent = MakeProcessSolver("/bin/false");
  ASSERT_TRUE(silent->Start("{}", place, error)) << error;
  result = WaitFor(*silent);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, "the solver wrote no report (exit code 1)");
  EXPECT_FALSE(result->fewestShots);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace trickshot::editor
