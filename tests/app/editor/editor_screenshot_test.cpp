// The editor in a real window under Xvfb: `trickshot --edit` draws its panels where its report says
// they are, in the panels' colours, with their texts, around the level drawn by the game's camera.
// The PNG stays in build/<preset>/editor-screenshots/ for people to look at.
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace trickshot::editor {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // x, y from the top left, as the report gives the panels.
  Vec3 At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
};

float Luma(const Vec3& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

TEST(EditorWindow, ThePanelsAndTheLevelAreDrawnWhereTheReportPutsThem) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const char* buildDir = std::getenv("TRICKSHOT_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const fs::path program = fs::path(buildDir) / "app" / "trickshot";
  const fs::path dir = fs::path(buildDir) / "editor-screenshots";
  fs::create_directories(dir);
  const fs::path png = dir / "editor_L02.png", report = dir / "editor_L02.json", log = dir / "editor_L02.log";
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1600x1000x24' '" + program.string() +
                              "' --edit --level 1 --size 1400x940 --screenshot '" + png.string() + "' --frames 12 --report '" +
                              report.string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Read(log);
  Picture pic;
  ASSERT_TRUE(engine::ReadPng(png, pic.width, pic.height, pic.rgba));
  ASSERT_EQ(pic.width, 1400);
  ASSERT_EQ(pic.height, 940);
  const nlohmann::json editor = nlohmann::json::parse(Read(report))["editor"];
  ASSERT_TRUE(editor.is_object());
  EXPECT_EQ(editor["level"], "Levels/L02");
  EXPECT_EQ(editor["edited"], false) << "a shipped level opens unchanged";

  struct Box {
    float x, y, w, h;
  };
  std::map<std::string, Box> panels;
  for (const auto& [name, r] : editor["panels"].items()) panels[name] = {r[0], r[1], r[2], r[3]};
  for (const char* name : {"Tools", "Level", "Objects", "Palette", "Inspector", "Status"}) {
    ASSERT_TRUE(panels.count(name)) << name;
    const Box b = panels[name];
    EXPECT_GE(b.x, -0.5f);
    EXPECT_LE(b.x + b.w, pic.width + 0.5f) << name;
    EXPECT_LE(b.y + b.h, pic.height + 0.5f) << name;
    // The panel's dark background near its bottom right corner, clear of its contents...
    EXPECT_LT(Luma(pic.At(int(b.x + b.w - 6), int(b.y + b.h - 6))), 0.12f) << name;
    // ...and text in it: bright pixels in its upper part.
    int bright = 0;
    for (int y = int(b.y); y < int(b.y + std::min(b.h, 60.0f)); ++y)
      for (int x = int(b.x); x < int(b.x + b.w); ++x) bright += Luma(pic.At(x, y)) > 0.6f;
    EXPECT_GT(bright, 30) << name << " shows text";
  }
  // No two side panels overlap.
  for (const auto& [a, ba] : panels)
    for (const auto& [b, bb] : panels)
      if (a < b && a != "Solver" && b != "Solver") {
        const bool overlap = ba.x + 1 < bb.x + bb.w && bb.x + 1 < ba.x + ba.w && ba.y + 1 < bb.y + bb.h && bb.y + 1 < ba.y + ba.h;
        EXPECT_FALSE(overlap) << a << " and " << b;
      }
  // Between the panels the level: the floor, lit, in the middle of the view.
  const Box tools = panels["Tools"];
  const Box status = panels["Status"];
  const int cx = int(tools.x + tools.w / 2), cy = int((tools.y + tools.h + status.y) / 2);
  EXPECT_GT(Luma(pic.At(cx, cy)), 0.2f) << "the floor in the middle of the view";
  std::set<uint32_t> colours;
  for (int y = int(tools.y + tools.h); y < int(status.y); y += 4)
    for (int x = int(tools.x); x < int(tools.x + tools.w); x += 4) {
      const Vec3 c = pic.At(x, y);
      colours.insert(uint32_t(c.r * 15) << 8 | uint32_t(c.g * 15) << 4 | uint32_t(c.b * 15));
    }
  EXPECT_GT(colours.size(), 8u) << "the scene view holds a picture, not a flat fill";
}

}  // namespace
}  // namespace trickshot::editor
