// Runs the real trickshot executable: a scripted headless run and the same script in a window
// give the same report; a bad script stops the run; the shipped executable plays the same game; the windowed capture under Xvfb draws the
// test scene with its lit, shadowed shapes, line and particles where the camera puts them.
#include "app/test_scene.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace trickshot {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

fs::path App() { return fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot"; }

fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("trickshot_app_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command line, output to `log`; returns the exit status.
int Shell(const std::string& command, const fs::path& log) {
  const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Windowed runs need a display: an X server under xvfb-run. The GL driver is loaded and unloaded
// by libglvnd, so allocations it keeps until exit show as leaks from an unknown module that no
// suppression can name: leak checking is off for these child runs only. The same app code is
// leak-checked by the headless runs and by the renderer's null-backend tests.
std::string Windowed(const std::string& args) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  return "ASAN_OPTIONS='" + options + "' xvfb-run -a -s '-screen 0 1280x1400x24' '" + App().string() + "' " + args;
}

bool HaveXvfb() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

TEST(AppRun, BadScriptStopsTheRunWithFileLineAndReason) {
  const fs::path dir = TempDir();
  std::ofstream(dir / "bad.txt") << "press 0.5 0.5\nwait 2x\n";
  const int code = Shell("'" + App().string() + "' --headless --script '" + (dir / "bad.txt").string() + "'", dir / "log");
  EXPECT_EQ(code, 2);
  const std::string log = Read(dir / "log");
  EXPECT_NE(log.find("bad.txt:2: '2x' is not a time"), std::string::npos) << log;
  EXPECT_EQ(log.find("Running"), std::string::npos) << "the run must not start";
}

TEST(AppRun, HeadlessAndWindowedRunsOfOneScriptReportTheSame) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path dir = TempDir();
  std::ofstream(dir / "drag.txt") << "# drag to the right, then back\n"
                                     "wait 3f\npress 0.30 0.40\nwait 0.1s\nmove 0.85 0.55\nwait 5f\nrelease\nback\n";
  const std::string script = " --test-scene --script '" + (dir / "drag.txt").string() + "'";
  ASSERT_EQ(Shell("'" + App().string() + "' --headless" + script + " --report '" + (dir / "a.json").string() + "'",
                  dir / "a.log"), 0) << Read(dir / "a.log");
  ASSERT_EQ(Shell(Windowed(script + " --report '" + (dir / "b.json").string() + "'"), dir / "b.log"), 0)
      << Read(dir / "b.log");
  nlohmann::json a = nlohmann::json::parse(Read(dir / "a.json"));
  nlohmann::json b = nlohmann::json::parse(Read(dir / "b.json"));
  EXPECT_TRUE(a["timing"]["frameMsAverage"].is_number());
  a.erase("timing");  // measurements, not results
  b.erase("timing");
  EXPECT_EQ(a, b) << a.dump(2) << "\n" << b.dump(2);
  EXPECT_TRUE(a["level"].is_null());  // the test scene: no level runs
  EXPECT_TRUE(a["result"].is_null());
  EXPECT_EQ(a["input"]["presses"], 1);
  EXPECT_EQ(a["input"]["backs"], 1);
  EXPECT_TRUE(a["input"]["finished"].get<bool>());
  EXPECT_NE(a["scene"]["characterYaw"].get<double>(), 0.0) << "the drag turned the character";
}

// Pixels of the capture, read with the same origin rules as the engine (bottom-left screen).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Vec3 At(int x, int y) const {  // y from the bottom
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
  Vec3 Mean(const Vec3& screen, int r = 2) const {
    Vec3 sum(0);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) sum += At(int(screen.x) + dx, int(screen.y) + dy);
    return sum / float((2 * r + 1) * (2 * r + 1));
  }
};

float Luma(const Vec3& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

TEST(AppRun, ScreenshotShowsTheLitShadowedTestScene) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path dir = TempDir();
  const fs::path png = dir / "shot.png";
  ASSERT_EQ(Shell(Windowed("--test-scene --screenshot '" + png.string() + "' --frames 30"), dir / "log"), 0)
      << Read(dir / "log");
  Picture pic;
  ASSERT_TRUE(engine::ReadPng(png, pic.width, pic.height, pic.rgba));
  ASSERT_EQ(pic.width, 540);
  ASSERT_EQ(pic.height, 1170);

  // Where things should be: the same scene projected by the same camera, without a GPU.
  engine::Engine headless;
  auto& render = headless.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
  render.SetTargetSize(pic.width, pic.height);
  test_scene::Build(headless.scene());
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  auto screen = [&](const Vec3& world) { return camera->WorldToScreenPoint(world); };

  // Not blank: many distinct colours and a real spread of brightness.
  {
    std::set<uint32_t> colours;
    float lo = 1, hi = 0;
    for (int y = 0; y < pic.height; y += 7)
      for (int x = 0; x < pic.width; x += 7) {
        const Vec3 c = pic.At(x, y);
        colours.insert(uint32_t(c.r * 15) << 8 | uint32_t(c.g * 15) << 4 | uint32_t(c.b * 15));
        lo = std::min(lo, Luma(c));
        hi = std::max(hi, Luma(c));
      }
    EXPECT_GT(colours.size(), 25u);
    EXPECT_GT(hi - lo, 0.5f);
  }

  struct Shape {
    const char* name;
    Vec3 at;
    std::function<bool(const Vec3&)> looksRight;
  } shapes[] = {
      {"red crate", test_scene::kRedBoxCenter, [](const Vec3& c) { return c.r > c.g + 0.3f && c.r > c.b + 0.3f; }},
      {"blue box", test_scene::kBlueBoxCenter, [](const Vec3& c) { return c.b > c.r + 0.2f && c.b > c.g + 0.1f; }},
      {"orange barrel", test_scene::kOrangeCylinderCenter,
       [](const Vec3& c) { return c.r > 0.55f && c.g > 0.2f && c.g < 0.7f && c.b < 0.25f; }},
      // Seen from above, the surface in front of a point near the feet is the body's middle.
      {"character's green band", test_scene::kCharacterFeet + Vec3(0, 0.1f, 0),
       [](const Vec3& c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; }},
      {"sand floor", Vec3(-1.0f, 0, 5.5f),
       [](const Vec3& c) { return c.r > 0.7f && c.r > c.g && c.g > c.b && c.b > 0.4f; }},
  };
  for (const Shape& s : shapes) {
    const Vec3 p = screen(s.at);
    const Vec3 c = pic.Mean(p);
    EXPECT_TRUE(s.looksRight(c)) << s.name << " at pixel (" << p.x << ", " << p.y << ") is (" << c.r << ", " << c.g
                                 << ", " << c.b << ")";
  }

  // The crate's shadow: its top centre carried along the light down to the floor.
  const engine::Vec3 lightDir = engine::math::Euler(test_scene::kSunEuler) * engine::math::Forward();
  const Vec3 top = test_scene::kRedBoxCenter + Vec3(0, test_scene::kRedBoxSize * 0.5f, 0);
  const Vec3 shadowPoint = top + lightDir * (-top.y / lightDir.y);
  const Vec3 shadowPx = screen(shadowPoint);
  {
    // Guard: the point must not be hidden behind the crate itself in this view.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner = test_scene::kRedBoxCenter +
                          Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1) * (test_scene::kRedBoxSize * 0.5f);
      const Vec3 p = screen(corner);
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    ASSERT_FALSE(shadowPx.x > minX - 4 && shadowPx.x < maxX + 4 && shadowPx.y > minY - 4 && shadowPx.y < maxY + 4)
        << "the scene changed: the shadow sample lies behind the crate";
  }
  const Vec3 shadowed = pic.Mean(shadowPx, 3);
  const Vec3 lit = pic.Mean(screen(Vec3(-1.0f, 0, 5.5f)), 3);
  EXPECT_LT(Luma(shadowed), 0.8f * Luma(lit)) << "shadow " << Luma(shadowed) << " vs lit floor " << Luma(lit);
  EXPECT_GT(shadowed.r, shadowed.b) << "a shadow darkens the sand, it does not replace it";

  // The aim line: a whiter stripe across the sand at its midpoint.
  const Vec3 mid = screen((test_scene::kLineStart + test_scene::kLineEnd) * 0.5f);
  float bestBlue = 0;
  for (int dy = -6; dy <= 6; ++dy)
    for (int dx = -6; dx <= 6; ++dx) bestBlue = std::max(bestBlue, pic.At(int(mid.x) + dx, int(mid.y) + dy).b);
  EXPECT_GT(bestBlue, lit.b + 0.12f) << "no line at (" << mid.x << ", " << mid.y << ")";

  // The sparks: warm orange sprites around the emitter, a colour the sand never has.
  const Vec3 sparks = screen(test_scene::kSparksCenter);
  int warm = 0;
  for (int dy = -70; dy <= 70; dy += 2)
    for (int dx = -70; dx <= 70; dx += 2) {
      const Vec3 c = pic.At(int(sparks.x) + dx, int(sparks.y) + dy);
      if (c.r > 0.8f && c.r - c.b > 0.42f && c.g < 0.8f) ++warm;
    }
  EXPECT_GT(warm, 25) << "too few spark pixels near (" << sparks.x << ", " << sparks.y << ")";
}

}  // namespace
}  // namespace trickshot

namespace trickshot {
namespace {

TEST(AppRun, HeadlessLevelRunReportsTheLevelAndTheProgress) {
  const fs::path dir = TempDir() / "level";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path report = dir / "report.json";
  ASSERT_EQ(Shell("'" + App().string() + "' --headless --level 0 --frames 30 --data-dir '" + (dir / "data").string() +
                      "' --report '" + report.string() + "'",
                  dir / "log"),
            0)
      << Read(dir / "log");
  nlohmann::json r = nlohmann::json::parse(Read(report));
  EXPECT_EQ(r["level"], 0);
  EXPECT_EQ(r["result"], "Playing");  // nothing fired: the level is still on
  EXPECT_EQ(r["shotsFired"], 0);
  EXPECT_EQ(r["targetsLeft"], 1);
  EXPECT_EQ(r["progress"]["selectedLevelIdx"], 0);
  EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite"));  // the progress store lives in --data-dir

  // A level the funnel does not have stops the run with an error (far past the funnel's end, which
  // moves as levels are added).
  EXPECT_NE(Shell("'" + App().string() + "' --headless --level 999 --frames 5 --data-dir '" + (dir / "data").string() + "'",
                  dir / "log2"),
            0);
  EXPECT_NE(Read(dir / "log2").find("could not be started"), std::string::npos) << Read(dir / "log2");
}

// The shipped executable is the game without the authoring tools: a level played by its solution
// reports the same as in the developers' executable, and the tools' modes are refused.
TEST(AppRun, TheShippedExecutablePlaysTheSameGameWithoutTheAuthoringTools) {
  const fs::path ship = fs::path(Env("TRICKSHOT_BUILD_DIR")) / "app" / "trickshot_ship";
  const fs::path dir = TempDir() / "ship";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string solution = (fs::path(Env("TRICKSHOT_SOURCE_DIR")) / "tests/src/levels/solutions/L01.txt").string();
  nlohmann::json reports[2];
  const fs::path apps[2] = {App(), ship};
  for (int i = 0; i < 2; ++i) {
    const fs::path report = dir / ("report" + std::to_string(i) + ".json");
    ASSERT_EQ(Shell("'" + apps[i].string() + "' --headless --level 0 --frames 600 --script '" + solution + "' --report '" +
                        report.string() + "'",
                    dir / "log"),
              0)
        << apps[i] << ": " << Read(dir / "log");
    reports[i] = nlohmann::json::parse(Read(report));
    reports[i].erase("timing");  // how long it took, not what happened
  }
  EXPECT_EQ(reports[0]["result"], "Won");
  EXPECT_EQ(reports[0], reports[1]);
  for (const char* mode : {"--solve", "--validate", "--test-scene", "--edit"}) {
    EXPECT_EQ(Shell("'" + ship.string() + "' " + mode, dir / "log"), 2) << mode;
    EXPECT_NE(Read(dir / "log").find(std::string("unknown option '") + mode + "'"), std::string::npos) << Read(dir / "log");
  }
}

}  // namespace
}  // namespace trickshot

namespace trickshot {
namespace {

// The plain run is the game: the main menu over the saved level. Scripted taps (viewport points,
// as on a phone) start the level and pause and resume it; the report names the screens shown.
TEST(AppRun, APlainRunOpensTheMainMenuAndScriptedTapsStartPauseAndResumeTheLevel) {
  const fs::path dir = TempDir() / "menu";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Each run lasts its script plus 40 frames for the screens to settle.
  auto run = [&](const std::string& script, const std::string& name, int frames) {
    std::ofstream(dir / (name + ".txt")) << script;
    const fs::path report = dir / (name + ".json");
    EXPECT_EQ(Shell("'" + App().string() + "' --headless --size 540x1170 --frames " + std::to_string(frames + 40) +
                        " --data-dir '" + (dir / name).string() +
                        "' --script '" + (dir / (name + ".txt")).string() + "' --report '" + report.string() + "'",
                    dir / (name + ".log")),
              0)
        << Read(dir / (name + ".log"));
    return nlohmann::json::parse(Read(report));
  };
  // Nothing pressed: the menu, the level frozen behind it.
  nlohmann::json r = run("wait 30f\n", "idle", 30);
  EXPECT_TRUE(r["level"].is_null());
  EXPECT_EQ(r["screens"]["panel"], "Main");
  EXPECT_TRUE(r["screens"]["popup"].is_null());
  EXPECT_EQ(r["physicsSteps"], 0) << "the level behind the menu stands still";
  EXPECT_EQ(r["result"], "Playing");
  // The start button sits at the bottom middle (430 units up a 2340-unit canvas).
  const std::string start = "wait 20f\npress 0.5 0.184\nwait 3f\nrelease\nwait 40f\n";
  r = run(start, "start", 63);
  EXPECT_EQ(r["screens"]["panel"], "Ingame");
  EXPECT_GT(r["physicsSteps"].get<int>(), 0) << "the level runs";
  // Then the pause control in the top left corner; then resume in the popup's middle.
  r = run(start + "press 0.093 0.957\nwait 3f\nrelease\nwait 40f\n", "pause", 106);
  EXPECT_EQ(r["screens"]["popup"], "Pause");
  r = run(start + "press 0.093 0.957\nwait 3f\nrelease\nwait 40f\npress 0.5 0.403\nwait 3f\nrelease\nwait 40f\n",
          "resume", 149);
  EXPECT_TRUE(r["screens"]["popup"].is_null()) << r.dump(2);
  EXPECT_EQ(r["screens"]["panel"], "Ingame");
  EXPECT_EQ(r["input"]["presses"], 3);

  // Start, one aimed shot at the Example level's enemy, the win with its replay: the victory
  // popup. Then its next button (the main one, 265 units under the card's centre).
  const std::string win = start + "wait 40f\naim 0 2\nwait 6f\nfire\nwait 300f\n";
  r = run(win, "win", 20 + 3 + 40 + 40 + 6 + 300);
  ASSERT_EQ(r["result"], "Won") << "the scripted shot must win the first level: " << r.dump(2);
  EXPECT_EQ(r["screens"]["popup"], "Victory");
  EXPECT_EQ(r["progress"]["highestLevelPlayed"], 0);
  EXPECT_GE(r["progress"]["UnlockedLevelIdx"].get<int>(), 1);
  r = run(win + "press 0.5 0.3868\nwait 3f\nrelease\nwait 40f\n", "next", 20 + 3 + 40 + 40 + 6 + 300 + 43);
  EXPECT_EQ(r["result"], "Playing") << "the next level runs";
  EXPECT_EQ(r["screens"]["panel"], "Ingame");
  EXPECT_TRUE(r["screens"]["popup"].is_null());
  EXPECT_NE(r["progress"]["selectedLevelIdx"], 0) << "the progress moved past the won level";
}

}  // namespace
}  // namespace trickshot
