// The editor in a real window under Xvfb, driven by scripted input through the same input path as
// the mouse: on level 1 a wall is placed from the palette, the enemy dragged behind it, the level
// play-tested and won by a ricochet, an unwanted turn undone and the level saved; the saved file
// holds the edits, passes the validator and its new solution. The last picture shows the panels
// where the report says they are, in their colours, with their texts, around the level. The PNG
// stays in build/<preset>/editor-screenshots/ for people to look at.
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include "tests/app/editor/editor_test_files.h"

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



// The last picture: the panels where the report says they are, the level between them.
void CheckPicture(const fs::path& png, const nlohmann::json& editor) {
  Picture pic;
  ASSERT_TRUE(engine::ReadPng(png, pic.width, pic.height, pic.rgba));
  ASSERT_EQ(pic.width, 1400);
  ASSERT_EQ(pic.height, 940);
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
  for (const auto& [a, ba] : panels)
    for (const auto& [b, bb] : panels)
      if (a < b) {
        const bool overlap = ba.x + 1 < bb.x + bb.w && bb.x + 1 < ba.x + ba.w && ba.y + 1 < bb.y + bb.h && bb.y + 1 < ba.y + ba.h;
        EXPECT_FALSE(overlap) << a << " and " << b;
      }
  // Between the panels the level: the floor, lit, in the middle of the view, and a picture there
  // rather than a flat fill.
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
  EXPECT_GT(colours.size(), 8u);
  // The selected enemy's box in the selection's yellow, around where the report puts him.
  const nlohmann::json& at = editor["objects"]["Enemy"];
  const int ex = int(at[0].get<float>() * pic.width), ey = int((1 - at[1].get<float>()) * pic.height);
  int yellow = 0;
  for (int y = ey - 60; y < ey + 20; ++y)
    for (int x = ex - 40; x < ex + 40; ++x) {
      const Vec3 c = pic.At(x, y);
      yellow += c.r > 0.85f && c.g > 0.7f && c.b < 0.4f;
    }
  EXPECT_GT(yellow, 40) << "the selection box is drawn around the enemy";
}


// The session run once: the picture, the report, the saved level.
class EditorWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) return;
    const char* buildDir = std::getenv("TRICKSHOT_BUILD_DIR");
    if (!buildDir) return;
    program_ = fs::path(buildDir) / "app" / "trickshot";
    const fs::path dir = fs::path(buildDir) / "editor-screenshots";
    fs::create_directories(dir);
    png_ = dir / "editor_session.png";
    const fs::path report = dir / "editor_session.json";
    log_ = dir / "editor_session.log";
    // The level is edited in an asset folder of its own, which the app reads before the shipped one.
    assets_ = fs::temp_directory_path() / ("trickshot-editor-window-" + std::to_string(::getpid()));
    fs::remove_all(assets_);
    fs::create_directories(assets_ / "Levels");
    fs::copy_file(SourceDir() / "assets" / "Levels" / "L01.json", assets_ / "Levels" / "L01.json");
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1600x1000x24' '" + program_.string() +
                                "' --edit --level 0 --size 1400x940 --asset-root '" + assets_.string() + "' --script '" +
                                (SourceDir() / "tests" / "app" / "editor" / "fixtures" / "window_session.txt").string() +
                                "' --screenshot '" + png_.string() + "' --frames 420 --report '" + report.string() + "' > '" +
                                log_.string() + "' 2>&1";
    ran_ = std::system(command.c_str()) == 0;
    if (ran_) report_ = nlohmann::json::parse(Read(report), nullptr, false);
  }
  static void TearDownTestSuite() { fs::remove_all(assets_); }
  void SetUp() override {
    if (program_.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(ran_) << Read(log_);
    ASSERT_TRUE(report_.is_object() && report_["editor"].is_object());
  }
  static inline fs::path program_, png_, log_, assets_;
  static inline bool ran_ = false;
  static inline nlohmann::json report_;
};

TEST_F(EditorWindow, ASessionInTheWindowEditsPlaysUndoesAndSaves) {
  const nlohmann::json& editor = report_["editor"];
  CheckPicture(png_, editor);
  EXPECT_EQ(editor["level"], "Levels/L01");
  ASSERT_TRUE(editor["lastPlayTest"].is_object()) << "the play-test ran and came back";
  EXPECT_EQ(editor["lastPlayTest"]["result"], "Won");
  EXPECT_EQ(editor["lastPlayTest"]["shotsFired"], 1);
  EXPECT_FALSE(editor["playTesting"].get<bool>());
  EXPECT_FALSE(editor["edited"].get<bool>()) << "saved";
  EXPECT_EQ(editor["selection"], nlohmann::json::array({"Enemy"}));

  // The saved file: the wall where it was placed, the enemy behind it, facing the player as before.
  const nlohmann::json saved = nlohmann::json::parse(Read(assets_ / "Levels" / "L01.json"));
  const nlohmann::json& children = saved["objects"][0]["children"];
  nlohmann::json wall, enemy;
  for (const nlohmann::json& c : children) {
    if (c["name"] == "Enemy") enemy = c;
    if (c["name"] == "Blocks")
      for (const nlohmann::json& b : c["children"])
        if (b["name"] == "Wall2") wall = b;
  }
  ASSERT_TRUE(wall.is_object());
  EXPECT_EQ(wall["position"], nlohmann::json::parse("[0, 0, 6.5]"));
  EXPECT_EQ(wall["components"][0]["meshName"], "Wall2");
  ASSERT_TRUE(enemy.is_object());
  EXPECT_EQ(enemy["position"], nlohmann::json::parse("[0, 0, 9.5]"));
  EXPECT_EQ(enemy["rotation"], nlohmann::json::parse(R"({"euler": [0, 180, 0]})")) << "the turn was undone";

  // The validator passes every level with this one in place, and the ricochet wins it.
  const fs::path out = assets_ / "validate.txt";
  EXPECT_EQ(std::system(("'" + program_.string() + "' --validate --asset-root '" + assets_.string() + "' > '" + out.string() +
                         "' 2>&1").c_str()),
            0)
      << Read(out);
  EXPECT_NE(Read(out).find("Levels/L01: ok: funnel C"), std::string::npos);
  const fs::path script = assets_ / "ricochet.txt", played = assets_ / "played.json";
  std::ofstream(script) << "wait 0.8s\naim 37\nwait 4f\nfire\n";
  ASSERT_EQ(std::system(("'" + program_.string() + "' --headless --asset-root '" + assets_.string() +
                         "' --level 0 --frames 900 --script '" + script.string() + "' --report '" + played.string() +
                         "' > /dev/null 2>&1").c_str()),
            0);
  const nlohmann::json result = nlohmann::json::parse(Read(played));
  EXPECT_EQ(result["firstEnd"]["result"], "Won");
  EXPECT_EQ(result["stars"], 3);
}

}  // namespace
}  // namespace trickshot::editor
