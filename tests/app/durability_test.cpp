// Durability of a win: the game wins level after level (the soak run) and is killed at random
// moments; after every kill the store opens cleanly and holds a whole record. From a fresh
// store, wins come in funnel order with three stars each, so after any number of whole wins
// the record is fixed by the level to play next: every level before it has its three stars and
// none after it, the unlocked level is that level, and the highest level played is the one won
// last. A kill between the writes of one win would break one of these.
// TRICKSHOT_DURABILITY_TRIALS sets the number of kills (the long run in docs/reliability.md).
#include "tests/src/levels/funnel_levels.h"
#include "engine/core/log.h"
#include "engine/platform/kv_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace trickshot {
namespace {

namespace fs = std::filesystem;

const int kLevels = levels::FunnelCLevelCount();  // funnel C
constexpr int kLoopStart = 5;    // after the last level the funnel starts again here

#if defined(__SANITIZE_ADDRESS__)
// A sanitized child starts and plays several times slower: fewer, later kills.
constexpr int kDefaultTrials = 8;
constexpr int kFirstKillMs = 2500, kLastKillMs = 6000;
#else
constexpr int kDefaultTrials = 30;
constexpr int kFirstKillMs = 20, kLastKillMs = 1500;
#endif

int Trials() {
  if (const char* n = std::getenv("TRICKSHOT_DURABILITY_TRIALS"); n && std::atoi(n) > 0) return std::atoi(n);
  return kDefaultTrials;
}

// What the store says; empty when it holds a whole record, else what is wrong.
std::string CheckRecord(const engine::KeyValueStore& store, int& wins) {
  const auto get = [&](const std::string& key) { return store.GetInt("PlayerData:" + key, 0); };
  const int selected = get("selectedLevelIdx");
  const int loops = get("LevelLoopsCount");
  const int unlocked = get("UnlockedLevelIdx");
  const int highest = get("highestLevelPlayed");
  const std::string state = "selected " + std::to_string(selected) + ", loops " + std::to_string(loops) + ", unlocked " +
                            std::to_string(unlocked) + ", highest " + std::to_string(highest);
  if (selected < 0 || selected >= kLevels || loops < 0) return "out of range: " + state;
  if (loops > 0 && selected < kLoopStart) return "a loop restarts at the sixth level: " + state;
  wins = selected + loops * (kLevels - kLoopStart);
  if (unlocked != (loops > 0 ? kLevels - 1 : selected)) return "unlocked level does not match: " + state;
  if (highest != std::max(0, wins - 1)) return "highest level does not match the wins: " + state;
  for (int i = 0; i < kLevels; ++i) {
    const int stars = get("starsInLevel" + std::to_string(i));
    const bool won = loops > 0 || i < selected;
    if (stars != (won ? 3 : 0))
      return "stars of level " + std::to_string(i) + " are " + std::to_string(stars) + " with " + state;
  }
  return {};
}

TEST(Durability, AWinKilledAtAnyMomentIsSavedWholeOrNotAtAll) {
  const char* build = std::getenv("TRICKSHOT_BUILD_DIR");
  ASSERT_TRUE(build) << "run under ctest, which sets TRICKSHOT_BUILD_DIR";
  const std::string app = (fs::path(build) / "app" / "trickshot").string();
  const fs::path dir = fs::temp_directory_path() / ("trickshot-durability-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(std::random_device{}());
  // Kills land anywhere from start-up (the store opening, the start-up writes) to mid-soak.
  std::uniform_int_distribution<int> delayMs(kFirstKillMs, kLastKillMs);
  int previousWins = 0, killed = 0;
  for (int trial = 0; trial < Trials(); ++trial) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Quiet: the child's lines would bury the test's own output.
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execl(app.c_str(), app.c_str(), "--headless", "--soak", "1000", "--data-dir", dir.c_str(), nullptr);
      _exit(127);
    }
    const int delay = delayMs(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killed;
    engine::LogCapture log;
    engine::KeyValueStore store(dir / "prefs.sqlite");
    ASSERT_TRUE(store.IsPersistent()) << "trial " << trial;
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "") + log.Count(engine::LogLevel::Warning, ""), 0)
        << "the store opens cleanly after a kill, trial " << trial;
    int wins = 0;
    const std::string problem = CheckRecord(store, wins);
    ASSERT_EQ(problem, "") << "trial " << trial << ", killed after " << delay << " ms";
    EXPECT_GE(wins, previousWins) << "no win is lost once it was saved";
    previousWins = wins;
  }
  std::printf("durability: %d trials, %d killed mid-run, %d levels won and saved whole\n", Trials(), killed, previousWins);
  EXPECT_GT(previousWins, 0) << "the child never won a level: the trials tested nothing";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace trickshot
