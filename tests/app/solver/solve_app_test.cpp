// `trickshot --solve` run by the real executable on the first shipped level: it prints the
// difficulty table, writes the report and a solution script, and that script, played again
// through --script in a fresh run, wins the level with the same number of shots; an aim just
// inside the window's edge wins there too, one just outside does not.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SolveApp : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("trickshot-solve-app-" + std::to_string(::getpid()));
  fs::path app = fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot";
  void SetUp() override {
    ASSERT_FALSE(Env("TRICKSHOT_BUILD_DIR").empty()) << "run under ctest, which sets TRICKSHOT_BUILD_DIR";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs the app with `args`; its exit code, with standard output in `out`.
  int Run(const std::string& args, std::string& out) {
    const std::string command = "'" + app.string() + "' " + args + " > '" + (dir / "out.txt").string() + "' 2> '" +
                                (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    out = Read(dir / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SolveApp, TheFoundSolutionWinsThroughScriptWithAsManyShots) {
  std::string out;
  const fs::path solutions = dir / "solutions";
  ASSERT_EQ(Run("--solve --level 0 --jobs 2 --out '" + solutions.string() + "' --report '" + (dir / "table.json").string() + "'",
                out),
            0)
      << out << Read(dir / "err.txt");
  EXPECT_NE(out.find("narrowest window"), std::string::npos) << out;
  EXPECT_NE(out.find("L01"), std::string::npos) << out;
  const nlohmann::json table = nlohmann::json::parse(Read(dir / "table.json"), nullptr, false);
  ASSERT_TRUE(table.is_object());
  ASSERT_EQ(table["levels"].size(), 1u);
  const nlohmann::json& level = table["levels"][0];
  EXPECT_EQ(level["level"], "L01");
  EXPECT_EQ(level["fewestShots"], 1);
  EXPECT_TRUE(level["verified"].get<bool>());
  EXPECT_GT(level["narrowestWindowDegrees"].get<double>(), 0.5);
  const fs::path script = solutions / "L01.txt";
  ASSERT_TRUE(fs::exists(script));

  ASSERT_EQ(Run("--headless --level 0 --frames 600 --script '" + script.string() + "' --data-dir '" + (dir / "data").string() +
                    "' --report '" + (dir / "run.json").string() + "'",
                out),
            0)
      << Read(dir / "err.txt");
  const nlohmann::json run = nlohmann::json::parse(Read(dir / "run.json"), nullptr, false);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["firstEnd"]["result"], "Won") << run.dump();
  EXPECT_EQ(run["shotsFired"], level["fewestShots"]);
  EXPECT_EQ(run["input"]["skipped"], 0);

  // The window's edge holds in the app as well: a little inside it the shot still wins, a little
  // outside it does not (the edge is found to a hundredth of a degree).
  const nlohmann::json& shot = level["shots"][0];
  const double edge = shot["window"]["yawFrom"].get<double>();
  for (const double offset : {0.03, -0.03}) {
    const fs::path aside = dir / "aside.txt";
    std::ofstream(aside) << "at " << shot["frame"].get<int>() << "f\naim " << edge + offset << "\nwait 4f\nfire\n";
    ASSERT_EQ(Run("--headless --level 0 --frames 400 --script '" + aside.string() + "' --data-dir '" +
                      (dir / ("data" + std::to_string(offset))).string() + "' --report '" + (dir / "aside.json").string() + "'",
                  out),
              0);
    const nlohmann::json r = nlohmann::json::parse(Read(dir / "aside.json"), nullptr, false);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["shotsFired"], 1);
    EXPECT_EQ(r["firstEnd"].is_object() && r["firstEnd"]["result"] == "Won", offset > 0) << "aim " << edge + offset;
  }
}

TEST_F(SolveApp, ALevelTheFunnelDoesNotHaveFailsWithItsReason) {
  std::string out;
  EXPECT_EQ(Run("--solve --level 99 --jobs 1 --out '" + (dir / "solutions").string() + "'", out), 1);
  EXPECT_NE(out.find("there is no level 99"), std::string::npos) << out;
}

}  // namespace
