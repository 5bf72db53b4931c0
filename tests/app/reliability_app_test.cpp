// The executable on bad ground: reports that cannot be written, stored progress no funnel holds,
// the validator's scope options, and the soak run that wins level after level in one process.
#include "engine/platform/kv_store.h"

#include "tests/src/levels/funnel_levels.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace trickshot {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Each test works in its own directory, named by process id and test name, so tests running side
// by side under ctest share no log, report or progress store. Data() points the app at a store
// inside it, and TearDown removes the lot.
class AppReliability : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("trickshot-app-reliability-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body. With the variable unset, the app's path
    // would otherwise be relative to the working directory.
    ASSERT_FALSE(Env("TRICKSHOT_BUILD_DIR").empty()) << "run under ctest, which sets TRICKSHOT_BUILD_DIR";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the app with `args`; the exit code, and the output in `log`.
  int Run(const std::string& args, std::string& log) {
    const fs::path app = fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot";
    const fs::path out = dir / "log.txt";
    // args reaches the shell unquoted so that it splits into options, which is why callers put
    // their own single quotes around paths. The log is overwritten on each call. An app killed by
    // a signal gives neither 0 nor 1, the two codes the tests expect.
    const int status = std::system(("'" + app.string() + "' " + args + " > '" + out.string() + "' 2>&1").c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    log = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Data() const { return "--data-dir '" + (dir / "data").string() + "'"; }
  nlohmann::json Report(const fs::path& file) {
    std::ifstream in(file);
    // With exceptions off, a missing or malformed report gives a discarded value, for which
    // is_object() is false.
    return nlohmann::json::parse(in, nullptr, false);
  }
};

// A report that cannot be written is a failed run that names the file, never an exit 0.
TEST_F(AppReliability, AReportThatCannotBeWrittenExitsOneNamingTheFile) {
  // Four different ways to fail: a device that opens but has no room for the data, a read-only
  // kernel file, a directory in place of a file, and a path whose parent folders do not exist.
  const std::vector<std::string> targets = {"/dev/full", "/proc/version", dir.string(), (dir / "no" / "such" / "r.json").string()};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    std::string log;
    EXPECT_EQ(Run("--headless --frames 3 --level 0 " + Data() + " --report '" + target + "'", log), 1) << log;
    EXPECT_NE(log.find("Report '" + target + "' cannot be written"), std::string::npos) << log;
  }
  std::string log;
  // The control: much the same run with a writable target exits 0, so the failures above come from
  // the target. Level indexes count from 0, so index 2 is the file L03.
  EXPECT_EQ(Run("--headless --frames 3 --level 2 " + Data() + " --report '" + (dir / "ok.json").string() + "'", log), 0) << log;
  const nlohmann::json r = Report(dir / "ok.json");
  EXPECT_EQ(r["levelFile"], "Levels/L03") << "the report names the played level's file";
}

// Stored progress that the funnel cannot hold is brought back into range, and the game starts.
TEST_F(AppReliability, StoredLevelsOutsideTheFunnelAreBroughtIntoRange) {
  const int last = levels::FunnelCLevelCount() - 1;
  // One step past each end, then the extremes of int, where careless arithmetic would overflow.
  // The last case, 7, is already in range and must come through unchanged.
  struct Case {
    int stored;
    int expected;
  } cases[] = {{last + 1, last}, {-1, 0}, {INT_MAX, last}, {INT_MIN, 0}, {7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Every case starts from an empty folder, so nothing the app saved in the previous case
    // carries over.
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
    {
      // The inner scope ends the test's hold on the database before the app opens the same file.
      engine::KeyValueStore store(dir / "data" / "prefs.sqlite");
      store.SetInt("PlayerData:selectedLevelIdx", c.stored);
      store.SetInt("PlayerData:UnlockedLevelIdx", c.stored);
      // Out of range as well: 9 stars must come back as 3.
      store.SetInt("PlayerData:starsInLevel3", 9);
    }
    std::string log;
    ASSERT_EQ(Run("--headless --frames 3 " + Data() + " --report '" + (dir / "r.json").string() + "'", log), 0) << log;
    const nlohmann::json r = Report(dir / "r.json");
    EXPECT_EQ(r["progress"]["selectedLevelIdx"], c.expected);
    EXPECT_EQ(r["progress"]["UnlockedLevelIdx"], c.expected);
    EXPECT_EQ(log.find("could not be started"), std::string::npos) << log;
    // The log must mention the stored index exactly when it was changed. For 7 both sides are
    // true; for -1 both are false, because the message is there.
    EXPECT_EQ(c.stored == c.expected, log.find("stored selectedLevelIdx") == std::string::npos) << log;
    engine::KeyValueStore reopened(dir / "data" / "prefs.sqlite");
    EXPECT_EQ(reopened.GetInt("PlayerData:selectedLevelIdx"), c.expected) << "the fixed value is saved";
    EXPECT_EQ(reopened.GetInt("PlayerData:starsInLevel3"), 3);
  }
}

TEST_F(AppReliability, ValidateHonoursFunnelAndLevel) {
  std::string log;
  ASSERT_EQ(Run("--validate --funnel C --level 2 " + Data(), log), 0) << log;
  // The option counts from 0 but the message counts from 1, so --level 2 is reported as level 3.
  EXPECT_NE(log.find("Levels/L03: ok: funnel C level 3"), std::string::npos) << log;
  EXPECT_EQ(log.find("Levels/L01: ok"), std::string::npos) << "only level 2 is checked:\n" << log;
  EXPECT_NE(log.find("funnel C, level 2 only"), std::string::npos) << log;

  EXPECT_EQ(Run("--validate --funnel Z " + Data(), log), 1) << log;
  EXPECT_NE(log.find("LevelAssets: the catalogue has no funnel named \"Z\""), std::string::npos) << log;
  const int count = levels::FunnelCLevelCount();
  // The count itself is the first index past the end. No funnel is given here, and the message
  // shows that C is used.
  EXPECT_EQ(Run("--validate --level " + std::to_string(count) + " " + Data(), log), 1) << log;
  EXPECT_NE(log.find(fmt::format("funnel C has {} levels (0..{}); there is no level {}", count, count - 1, count)),
            std::string::npos) << log;
}

// A hostile level file in the catalogue (children nested 10,000 deep) is refused with its place;
// every other level still plays, and the validator names it.
TEST_F(AppReliability, ADeeplyNestedLevelIsRefusedAndTheOthersStillPlay) {
  // The bad level goes into a copy of the assets, so the real tree stays as it is.
  const fs::path source = dir / "source";
  fs::create_directories(source);
  fs::copy(fs::path(Env("TRICKSHOT_SOURCE_DIR")) / "assets", source / "assets", fs::copy_options::recursive);
  // The Deep object is left open here. Each pass of the first loop opens one children array and
  // one object, the second loop closes them, and the final "}]}" closes Deep, the objects array
  // and the root. The text is therefore valid JSON, and only its depth can be the reason for
  // refusal.
  std::string deep = R"({"objects": [{"name": "Deep", "components": [{"type": "Level", "amountOfBullets": 1}])";
  for (int i = 0; i < 10000; ++i) deep += R"(, "children": [{"name": "N")";
  for (int i = 0; i < 10000; ++i) deep += "}]";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the app starts.
  std::ofstream(source / "assets" / "Levels" / "Deep.json") << deep << "}]}";
  const std::string env = "TRICKSHOT_SOURCE_DIR='" + source.string() + "' ";
  const fs::path app = fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot";
  std::string log;
  ASSERT_EQ(Run("--headless --level 0 --frames 5 " + Data(), log), 0) << log;  // the shipped tree: a baseline
  const fs::path out = dir / "deep.txt";
  // Run() puts the app's path first, leaving no place for a variable assignment, so the command is
  // built by hand. The assignment holds for this one command only.
  const int status = std::system((env + "'" + app.string() + "' --headless --level 0 --frames 5 " + Data() + " > '" +
                                  out.string() + "' 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Levels/Deep: nesting deeper than 128 levels at line 1, column "), std::string::npos) << text.str();
}

// The soak wins level after level in one process: the whole funnel, then five more after the loop
// back to the sixth level, with the progress of every win saved.
TEST_F(AppReliability, TheSoakWinsLevelAfterLevelAndReportsItsMemory) {
  const int count = levels::FunnelCLevelCount();
  const int wins = count + 5;
  std::string log;
  ASSERT_EQ(Run("--headless --soak " + std::to_string(wins) + " " + Data() + " --report '" + (dir / "soak.json").string() + "'", log), 0) << log;
  const nlohmann::json r = Report(dir / "soak.json");
  ASSERT_TRUE(r.is_object()) << log;
  EXPECT_EQ(r["soak"]["won"], wins);
  EXPECT_TRUE(r["soak"]["failure"].is_null());
  EXPECT_GT(r["soak"]["memoryStartKiB"].get<int64_t>(), 0);
  EXPECT_GT(r["soak"]["memoryEndKiB"].get<int64_t>(), 0);
  // Winning the whole funnel leads back to index 5, and five more wins cover 5 to 9, which leaves
  // 10 selected after one loop.
  EXPECT_EQ(r["progress"]["selectedLevelIdx"], 10);
  EXPECT_EQ(r["progress"]["LevelLoopsCount"], 1);
  // This figure keeps counting through the loop instead of returning to a funnel index: count + 5
  // wins give count + 4.
  EXPECT_EQ(r["progress"]["highestLevelPlayed"], wins - 1);
  EXPECT_NE(log.find(fmt::format("soak: {} of {} levels won; memory at start", wins, wins)), std::string::npos) << log;
  engine::KeyValueStore store(dir / "data" / "prefs.sqlite");
  for (int i = 0; i < count; ++i) EXPECT_EQ(store.GetInt("PlayerData:starsInLevel" + std::to_string(i)), 3) << i;
}

}  // namespace
}  // namespace trickshot
