// The solver's parts on their own: a shot's script reads back as the same shot, the worker pool
// returns each job's output (and says when a job died), solution file names stay plain names,
// the difficulty table reads as it should, and the command line takes the solve mode.
#include "app/options.h"
#include "app/solver/difficulty_table.h"
#include "app/solver/shot_plan.h"
#include "app/solver/solve_mode.h"
#include "app/solver/worker_pool.h"
#include "engine/platform/scripted_input.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <signal.h>
#include <unistd.h>

namespace trickshot::solver {
namespace {

// The three shots probe the rounding: yaw keeps three decimals and distance two, so 12.34567 is
// written as 12.346 and 2 as 2.00. -179.9996 rounds to -180, the excluded end of the yaw range,
// and 190.5 lies outside the range until it is wrapped by a full turn.
TEST(ShotPlan, AShotReadBackFromItsScriptIsTheSameShot) {
  const std::vector<Shot> plan = {{12.34567f, 2, 36}, {-179.9996f, 0.123f, 120}, {190.5f, 7.5f, 400}};
  engine::InputScript script;
  std::string error;
  ASSERT_TRUE(engine::ParseInputScript(PlanScript(plan), "plan", script, error)) << error;
  std::vector<Shot> read;
  int64_t at = 0;
  for (const engine::ScriptCommand& c : script.commands) {
    // A shot's "at" line comes before its "aim", so the last frame seen is the frame of the next
    // aim; the wait and fire commands carry nothing to compare.
    if (c.kind == engine::ScriptCommand::Kind::AtFrame) at = int64_t(c.value);
    if (c.kind == engine::ScriptCommand::Kind::Aim) read.push_back({float(c.value), c.distance, at});
  }
  ASSERT_EQ(read.size(), plan.size());
  // The script holds rounded numbers, so the shots read back can equal only the rounded plan, not
  // the raw one.
  for (size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(read[i], plan[i].Rounded()) << PlanScript(plan);
  EXPECT_FLOAT_EQ(plan[2].Rounded().yaw, -169.5f);  // yaws are kept in (-180, 180]
  EXPECT_EQ(plan[0].Script(), "at 36f\naim 12.346 2.00\nwait 4f\nfire\n");
}

// Jobs may finish in any order, so each callback files its output under its own index. The job
// runs in a child process and can hand back only its string, while the callback runs here and may
// change local variables.
TEST(WorkerPool, EveryJobsOutputComesBackToItsOwnDone) {
  WorkerPool pool(3);
  std::map<int, std::string> outputs;
  for (int i = 0; i < 8; ++i)
    pool.Submit([i] { return "job " + std::to_string(i) + " in " + std::to_string(::getpid()); },
                [&, i](bool ok, const std::string& out) {
                  EXPECT_TRUE(ok);
                  outputs[i] = out;
                });
  pool.Wait();
  ASSERT_EQ(outputs.size(), 8u);
  for (auto& [i, out] : outputs) {
    EXPECT_EQ(out.rfind("job " + std::to_string(i) + " in ", 0), 0u) << out;
    EXPECT_EQ(out.find(" in " + std::to_string(::getpid())), std::string::npos) << "ran in this process: " << out;
  }
}

TEST(WorkerPool, AJobThatDiesIsReportedAndTheOthersGoOn) {
  WorkerPool pool(2);
  int done = 0;
  // Starts as true so that the final check passes only if the callback really ran and reported a
  // failure.
  bool crashedOk = true;
  // SIGKILL cannot be caught, so the child gets no chance to report anything itself; the pool has
  // to notice the death from outside.
  pool.Submit([]() -> std::string { ::raise(SIGKILL); return "never"; },
              [&](bool ok, const std::string&) {
                crashedOk = ok;
                ++done;
              });
  pool.Submit([] { return std::string("fine"); }, [&](bool ok, const std::string& out) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "fine");
    ++done;
  });
  pool.Wait();
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(crashedOk);
  std::string out;
  // Leaving through exit counts as a failure too, since the job never returned its string.
  EXPECT_FALSE(WorkerPool::RunForked([]() -> std::string { std::exit(1); }, out));
  // The parent has to read while the child is still writing; if it waited for the exit first, the
  // child would block on a full pipe and neither would go on.
  EXPECT_TRUE(WorkerPool::RunForked([] { return std::string(100000, 'x'); }, out));
  EXPECT_EQ(out.size(), 100000u);  // more than a pipe holds at once
}

// With a single worker the second job is still queued when the first one's callback cancels the
// pool. Cancel must therefore work from inside a callback, Wait must still return, and the dropped
// job's callback must not run, which leaves done at 1.
TEST(WorkerPool, CancelStopsWhatRunsAndDropsWhatWaits) {
  WorkerPool pool(1);
  int done = 0;
  pool.Submit([] { return std::string("first"); }, [&](bool, const std::string&) {
    ++done;
    pool.Cancel();
  });
  pool.Submit([] { return std::string("second"); }, [&](bool, const std::string&) { ++done; });
  pool.Wait();
  EXPECT_EQ(done, 1);
}

// Two pools in two processes drawing on one place run their jobs one after the other.
TEST(WorkerPool, PoolsSharingOnePlaceNeverRunTwoJobsAtOnce) {
  // Made before any fork, so that both child processes draw on the same single place.
  JobTokens tokens(1);
  auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  // Runs inside a worker of the outer pool and starts a pool of its own there. Its three workers
  // could overlap, so only the shared token keeps the jobs apart. The spans travel back as text
  // because the child's variables are not visible to the parent.
  auto runPool = [&] {
    WorkerPool pool(3, &tokens);
    std::string spans;
    for (int i = 0; i < 3; ++i)
      pool.Submit(
          [&] {
            const double start = now();
            ::usleep(30000);
            return fmt::format("{:.6f} {:.6f}\n", start, now());
          },
          [&](bool, const std::string& out) { spans += out; });
    pool.Wait();
    return spans;
  };
  std::string other;
  // This pool is given no tokens, so its two jobs can run side by side and compete for the place.
  WorkerPool both(2);
  both.Submit(runPool, [&](bool, const std::string& out) { other += out; });
  both.Submit(runPool, [&](bool, const std::string& out) { other += out; });
  both.Wait();
  std::vector<std::pair<double, double>> spans;
  std::istringstream in(other);
  for (double a, b; in >> a >> b;) spans.push_back({a, b});
  // Two pools of three jobs each give six spans.
  ASSERT_EQ(spans.size(), 6u) << other;
  std::sort(spans.begin(), spans.end());
  // Once sorted by start, it is enough to compare neighbours: each job must start no earlier than
  // the one before it ended.
  for (size_t i = 1; i < spans.size(); ++i) EXPECT_GE(spans[i].first, spans[i - 1].second) << other;
  EXPECT_TRUE(tokens.TryTake()) << "the place was given back";
}

// Letters, digits, dots, dashes and underscores stay, and the separators and the space become
// underscores. An empty name or one with a leading dot gets "level" in front, so
// "../../etc/passwd" first becomes ".._.._etc_passwd" and then "level.._.._etc_passwd".
TEST(SolutionFiles, ALevelNameBecomesAPlainFileName) {
  const struct {
    const char* level;
    const char* file;
  } cases[] = {
      {"L01", "L01.txt"},
      {"Boss-2_b.v", "Boss-2_b.v.txt"},
      {"../../etc/passwd", "level.._.._etc_passwd.txt"},
      {"a/b\\c d", "a_b_c_d.txt"},
      {"", "level.txt"},
      {".hidden", "level.hidden.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(SolutionFileName(c.level), c.file) << c.level;
}

// Makes a solved level with one shot per window width, each window centred on yaw 0: 4.5 becomes
// -2.25 to 2.25. An empty list gives a level without a winning plan. The index is left for the
// caller to set.
LevelSolution Row(const char* name, int allowed, int three, std::vector<float> windowDegrees, bool timed = false) {
  LevelSolution s;
  s.level = name;
  s.shotsAllowed = allowed;
  s.threeStars = three;
  s.searchedShots = allowed;
  s.verified = true;
  for (float w : windowDegrees) {
    s.shots.push_back({0, 2, 36});
    ShotWindow window;
    window.yawFrom = -w / 2;
    window.yawTo = w / 2;
    window.timed = timed;
    // Both ends count, so this is 129 - 100 + 1 = 30 frames, half a second at 60 frames per
    // second.
    window.frameFrom = 100;
    window.frameTo = 129;
    s.windows.push_back(window);
  }
  return s;
}

// The rows cover four outcomes: one shot, two shots where the narrower window counts, a timed
// window won in fewer shots than three stars ask for (1 against 2, hence "count generous"), and no
// win at all.
TEST(DifficultyTable, EachLevelHasARowThatSaysWhatWasFound) {
  std::vector<LevelSolution> rows = {Row("L01", 3, 1, {4.5f}), Row("L02", 4, 2, {3.25f, 0.5f}),
                                     Row("L03", 3, 2, {2.0f}, true), Row("L04", 2, 1, {})};
  rows[1].index = 1;
  rows[2].index = 2;
  rows[3].index = 3;
  const std::string table = DifficultyTableText(rows);
  std::vector<std::string> lines;
  // The loop relies on every line ending in a newline, the last one too; end + 1 then lands on the
  // table's size and the loop stops.
  for (size_t start = 0; start < table.size();) {
    const size_t end = table.find('\n', start);
    lines.push_back(table.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u) << table;
  EXPECT_NE(lines[0].find("narrowest window"), std::string::npos);
  EXPECT_NE(lines[1].find("4.50 deg"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("yes"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("0.50 deg"), std::string::npos) << "the narrower of two shots: " << lines[2];
  EXPECT_NE(lines[3].find("2.00 deg, 0.50 s"), std::string::npos) << lines[3];  // 30 frames
  EXPECT_NE(lines[3].find("yes (count generous)"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("no (no win in 2 shots)"), std::string::npos) << lines[4];
  const nlohmann::json j = DifficultyTableJson(rows, "C", 4, 12.5);
  EXPECT_EQ(j["funnel"], "C");
  ASSERT_EQ(j["levels"].size(), 4u);
  EXPECT_EQ(j["levels"][1]["fewestShots"], 2);
  EXPECT_FLOAT_EQ(j["levels"][1]["narrowestWindowDegrees"].get<float>(), 0.5f);
  // A level without a win reports null, not 0, so that it cannot be read as a shot count.
  EXPECT_TRUE(j["levels"][3]["fewestShots"].is_null());
  EXPECT_FALSE(j["levels"][3]["threeStarsReachable"].get<bool>());
  // The report reads back as it was written.
  const LevelSolution back = LevelSolutionFromJson(j["levels"][2]);
  EXPECT_EQ(back.level, "L03");
  ASSERT_EQ(back.windows.size(), 1u);
  EXPECT_TRUE(back.windows[0].timed);
  EXPECT_EQ(back.windows[0].frameTo, 129);
}

TEST(SolveOptions, TheSolveModeAndItsOptionsAreParsed) {
  AppOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--solve", "--funnel", "C", "--level", "4", "--report", "t.json", "--out", "sol", "--jobs", "3"},
                           o, error))
      << error;
  EXPECT_TRUE(o.solve);
  EXPECT_EQ(o.level, 4);
  EXPECT_EQ(o.out, "sol");
  EXPECT_EQ(o.jobs, 3);
  EXPECT_FALSE(ParseOptions({"--solve", "--jobs", "0"}, o, error));
  EXPECT_EQ(error, "--jobs needs a whole number of at least 1, not '0'");
  // The solver and a script would both supply the shots, so the two options are refused together.
  EXPECT_FALSE(ParseOptions({"--solve", "--script", "s.txt"}, o, error));
  EXPECT_NE(error.find("--solve plays the levels itself"), std::string::npos) << error;
}

}  // namespace
}  // namespace trickshot::solver
