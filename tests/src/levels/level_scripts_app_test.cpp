// The levels played by the real executable through the game's input path: each level's solution
// script (aim, wait, fire) wins it with three stars, and gives the same report on a second run;
// a script that fires every shot along the player's facing always ends the level, won or lost.
#include "tests/src/levels/funnel_levels.h"
#include "tests/src/levels/level_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace trickshot {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 60 * 15;  // the longest solution and the win sequence, with room to spare

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The name of the funnel's level at `index` ("L24").
std::string LevelName(int index) {
  static const std::vector<std::string> names = levels::FunnelCLevelNames();
  return index >= 0 && index < int(names.size()) ? names[size_t(index)] : std::string();
}

class LevelScript : public ::testing::TestWithParam<int> {
 protected:
  fs::path dir = fs::temp_directory_path() / ("trickshot-level-scripts-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(GetParam()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_FALSE(Env("TRICKSHOT_BUILD_DIR").empty()) << "run under ctest, which sets TRICKSHOT_BUILD_DIR";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the level headless with `script` on fresh progress; the report without its timings.
  nlohmann::json Play(const fs::path& script, const std::string& tag, int frames = kFrames, const std::string& extra = "") {
    const fs::path app = fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot";
    const fs::path report = dir / (tag + ".json");
    const std::string command = "'" + app.string() + "' --headless" + extra + " --level " + std::to_string(GetParam()) + " --script '" +
                                script.string() + "' --frames " + std::to_string(frames) + " --report '" + report.string() +
                                "' --data-dir '" + (dir / ("data-" + tag)).string() + "' > '" + (dir / (tag + ".log")).string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(report);
    if (!in) {
      ADD_FAILURE() << "no report from " << command;
      return {};
    }
    nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    if (r.is_object()) r.erase("timing");
    return r;
  }
};

TEST_P(LevelScript, TheSolutionWinsWithThreeStarsTheSameWayTwice) {
  const fs::path script = fs::path(Env("TRICKSHOT_SOURCE_DIR")) / "tests" / "src" / "levels" / "solutions" /
                          (LevelName(GetParam()) + ".txt");
  ASSERT_TRUE(fs::exists(script)) << script;
  const nlohmann::json first = Play(script, "first");
  ASSERT_TRUE(first.is_object());
  SCOPED_TRACE(LevelName(GetParam()) + ": " + first.dump());
  EXPECT_EQ(first["result"], "Won");
  EXPECT_EQ(first["stars"], 3);
  EXPECT_EQ(first["targetsLeft"], 0);
  EXPECT_EQ(first["input"]["skipped"], 0);
  EXPECT_EQ(first["input"]["fires"], first["shotsFired"]) << "every fire of the script spent a shot";
  EXPECT_EQ(first["progress"]["starsInLevel" + std::to_string(GetParam())], 3);
  EXPECT_EQ(Play(script, "second"), first);
}

TEST_P(LevelScript, ShotsAlongThePlayersFacingEndTheLevel) {
  // Every shot of the level along the player's facing, each once its weapon's delays allow it.
  {
    levels::LevelSession session("app-straight" + std::to_string(GetParam()));
    ASSERT_TRUE(session.Start(GetParam()));
    std::ofstream(dir / "straight.txt") << session.StraightAheadScriptText();
  }
  const nlohmann::json r = Play(dir / "straight.txt", "straight", 60 * 40);
  ASSERT_TRUE(r.is_object());
  SCOPED_TRACE(LevelName(GetParam()) + ": " + r.dump());
  // The first end counts: once the level is over, a later aim may land on the end screen's
  // retry or menu button and start another try.
  ASSERT_TRUE(r["firstEnd"].is_object()) << "the level never ended";
  EXPECT_TRUE(r["firstEnd"]["result"] == "Won" || r["firstEnd"]["result"] == "Lost");
}

// Group B of the A/B test plays the boss funnel: its boss levels are won by their solutions too.
class BossLevelScript : public LevelScript {};

TEST_P(BossLevelScript, GroupBPlaysTheBossLevelAndItsSolutionWinsWithThreeStars) {
  const std::string name = "B" + std::to_string(GetParam() + 1).insert(0, GetParam() + 1 < 10 ? "0" : "");
  const fs::path script = fs::path(Env("TRICKSHOT_SOURCE_DIR")) / "tests" / "src" / "levels" / "solutions" / (name + ".txt");
  const nlohmann::json r = Play(script, "boss", kFrames, " --ab-group B");
  ASSERT_TRUE(r.is_object());
  SCOPED_TRACE(name + ": " + r.dump());
  EXPECT_EQ(r["abGroup"], "GroupB");
  EXPECT_EQ(r["result"], "Won");
  EXPECT_EQ(r["stars"], 3);
  EXPECT_EQ(r["analytics"]["missionStarted"], 1);
  EXPECT_EQ(r["analytics"]["missionCompleted"], 1);
}

INSTANTIATE_TEST_SUITE_P(FunnelB, BossLevelScript, ::testing::ValuesIn(levels::FunnelBBossIndices()),
                         [](const ::testing::TestParamInfo<int>& param) { return levels::FunnelLevelNames("B")[size_t(param.param)]; });

INSTANTIATE_TEST_SUITE_P(FunnelC, LevelScript, ::testing::Range(0, levels::FunnelCLevelCount()),
                         [](const ::testing::TestParamInfo<int>& param) { return LevelName(param.param); });

}  // namespace
}  // namespace trickshot
