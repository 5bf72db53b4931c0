// A level won by each weapon, played by the real executable: the scripted aims and fires go through
// the game's input path and win with three stars; the same script gives the same report every
// time, headless or in a window.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
fs::path App() { return fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot"; }
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
int Shell(const std::string& command, const fs::path& log) {
  const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One level won by one weapon: its index, the script (the level's solution where it has one) and
// the frames that cover the shot and the win.
struct WeaponLevel {
  const char* weapon;
  int level;
  std::string script;
  int frames;
};

void PrintTo(const WeaponLevel& w, std::ostream* out) { *out << w.weapon; }

std::string Solution(const char* level) {
  return Read(fs::path(Env("TRICKSHOT_SOURCE_DIR")) / "tests" / "src" / "levels" / "solutions" / (std::string(level) + ".txt"));
}

class WeaponLevelShot : public ::testing::TestWithParam<WeaponLevel> {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("trickshot_weapon_shot_" + std::to_string(::getpid()) + "_" + GetParam().weapon);
  std::string args;
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "shot.txt") << GetParam().script;
    args = " --level " + std::to_string(GetParam().level) + " --frames " + std::to_string(GetParam().frames) +
           " --script '" + (dir / "shot.txt").string() + "'";
  }
  void TearDown() override { fs::remove_all(dir); }
  // One run with its own progress store; the report without the timing figures.
  nlohmann::json Run(const std::string& name, bool windowed = false) {
    const fs::path report = dir / (name + ".json");
    std::string command = "'" + App().string() + "' --headless";
    if (windowed) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      // The GL driver keeps allocations until exit that no suppression can name (see app_run_test).
      command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                "detect_leaks=0' xvfb-run -a -s '-screen 0 1280x1400x24' '" + App().string() + "'";
    }
    const int code = Shell(command + args + " --data-dir '" + (dir / (name + "-data")).string() + "' --report '" +
                               report.string() + "'",
                           dir / (name + ".log"));
    EXPECT_EQ(code, 0) << Read(dir / (name + ".log"));
    nlohmann::json r = nlohmann::json::parse(Read(report), nullptr, false);
    if (r.is_object()) r.erase("timing");
    return r;
  }
};

TEST_P(WeaponLevelShot, TheScriptedShotsWinTheSameWayEveryRun) {
  const nlohmann::json first = Run("first");
  ASSERT_TRUE(first.is_object());
  SCOPED_TRACE(first.dump());
  EXPECT_EQ(first["result"], "Won");
  EXPECT_EQ(first["targetsLeft"], 0);
  EXPECT_EQ(first["stars"], 3);
  EXPECT_GE(first["input"]["aims"], 1);
  EXPECT_EQ(first["input"]["fires"], first["shotsFired"]) << "every fire went through the input path and spent a shot";
  EXPECT_EQ(first["input"]["skipped"], 0);
  const nlohmann::json second = Run("second");
  EXPECT_EQ(first, second) << first.dump(2) << "\n" << second.dump(2);
}

// A win in a headless run without --data-dir is kept in memory: the player's own save (here a
// stand-in user data folder) is neither created nor changed, so a plain start afterwards still
// opens at the first level.
TEST(HeadlessSave, AHeadlessRunWithoutADataDirectoryLeavesThePlayersSaveAlone) {
  const fs::path dir = fs::temp_directory_path() / ("trickshot_headless_save_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path home = dir / "home";
  fs::create_directories(home / "trickshot");
  std::ofstream(dir / "shot.txt") << "at 60f\naim 0 2\nwait 6f\nfire\n";
  const std::string env = "HOME='" + home.string() + "' XDG_DATA_HOME='" + home.string() + "' ";
  auto run = [&](const std::string& name, const std::string& extra) {
    const fs::path report = dir / (name + ".json");
    EXPECT_EQ(Shell(env + "'" + App().string() + "' --headless" + extra + " --report '" + report.string() + "'",
                    dir / (name + ".log")), 0) << Read(dir / (name + ".log"));
    return nlohmann::json::parse(Read(report), nullptr, false);
  };
  const nlohmann::json win = run("win", " --level 0 --frames 240 --script '" + (dir / "shot.txt").string() + "'");
  ASSERT_TRUE(win.is_object());
  EXPECT_EQ(win["result"], "Won");
  EXPECT_EQ(win["progress"]["selectedLevelIdx"], 1) << "the win advances the progress of the run";
  const nlohmann::json next = run("next", " --frames 5");
  ASSERT_TRUE(next.is_object());
  EXPECT_EQ(next["progress"]["selectedLevelIdx"], 0) << "the next start saw the first run's win";
  EXPECT_TRUE(fs::is_empty(home / "trickshot")) << "the save folder was written";
  fs::remove_all(dir);
}

TEST_P(WeaponLevelShot, TheWindowedRunReportsTheSameAsTheHeadlessOne) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const nlohmann::json headless = Run("headless");
  const nlohmann::json windowed = Run("windowed", true);
  EXPECT_EQ(windowed["result"], "Won");
  EXPECT_EQ(headless, windowed) << headless.dump(2) << "\n" << windowed.dump(2);
}

// The first level teaches the straight shot: aim straight ahead, hold past the aim lag, release.
// The others are the first levels of the grenade, the rocket, the katana and the bomb chain.
INSTANTIATE_TEST_SUITE_P(Weapons, WeaponLevelShot,
                         ::testing::Values(WeaponLevel{"Pistol", 0, "at 60f\naim 0 2\nwait 6f\nfire\n", 240},
                                           WeaponLevel{"Grenade", 15, Solution("L16"), 360},
                                           WeaponLevel{"Rocket", 17, Solution("L18"), 300},
                                           WeaponLevel{"Katana", 19, Solution("L20"), 420},
                                           WeaponLevel{"BombChain", 21, Solution("L22"), 300}),
                         [](const ::testing::TestParamInfo<WeaponLevel>& param) { return std::string(param.param.weapon); });

}  // namespace
