// Every screen drawn in a real window under Xvfb over the shipped game, at a 16:9 phone and at a
// notched 19.5:9 one: the picture is not blank, each key element is drawn in its colour where the
// layout puts it, title bands sit in the upper part of the screen, controls are big enough to tap
// and stay inside the safe area, and no two controls overlap. The PNGs stay in
// build/<preset>/ui-screenshots/ for people to look at.
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace trickshot::ui_tests {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Vec3 At(int x, int y) const {  // y from the bottom
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
};

struct Box {
  float x, y, w, h;
  bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};
Box BoxOf(const nlohmann::json& r) { return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}; }

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Size {
  int width, height, safeTop, safeBottom;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

class ScreenShotTest : public ::testing::TestWithParam<std::tuple<std::string, Size>> {};

TEST_P(ScreenShotTest, TheScreenIsDrawnWhereItsLayoutPutsIt) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto& [screen, size] = GetParam();
  const char* buildDir = std::getenv("TRICKSHOT_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const fs::path program = fs::path(buildDir) / "tests" / "src" / "ui" / "ui_screen_shot";
  const fs::path dir = fs::path(buildDir) / "ui-screenshots";
  fs::create_directories(dir);
  const std::string stem = screen + "_" + size.Name();
  const fs::path png = dir / (stem + ".png"), rects = dir / (stem + ".json"), log = dir / (stem + ".log");
  const fs::path data = fs::temp_directory_path() / ("trickshot-shot-" + std::to_string(::getpid()) + "-" + stem);
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1400x24' '" + program.string() + "' --screen " +
      screen + " --out '" + png.string() + "' --rects '" + rects.string() + "' --width " + std::to_string(size.width) +
      " --height " + std::to_string(size.height) + " --safe-top " + std::to_string(size.safeTop) + " --safe-bottom " +
      std::to_string(size.safeBottom) + " --data-dir '" + data.string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Read(log);
  fs::remove_all(data);
  Picture pic;
  ASSERT_TRUE(engine::ReadPng(png, pic.width, pic.height, pic.rgba));
  ASSERT_EQ(pic.width, size.width);
  ASSERT_EQ(pic.height, size.height);
  const nlohmann::json j = nlohmann::json::parse(Read(rects));
  if (!j["midAnimation"].get<bool>()) {
    EXPECT_EQ(j["animationCount"], 0) << "every open animation has ended";
  }

  // Not blank: several colours and a real spread of brightness.
  std::set<uint32_t> colours;
  float lo = 1, hi = 0;
  for (int y = 0; y < pic.height; y += 5)
    for (int x = 0; x < pic.width; x += 5) {
      const Vec3 c = pic.At(x, y);
      colours.insert(uint32_t(c.r * 15) << 8 | uint32_t(c.g * 15) << 4 | uint32_t(c.b * 15));
      const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      lo = std::min(lo, l), hi = std::max(hi, l);
    }
  EXPECT_GT(colours.size(), 6u);
  EXPECT_GT(hi - lo, 0.4f);

  const Box safe = BoxOf(j["safeArea"]);
  // 48 dp on a phone about 411 dp wide.
  const float minTouch = 48.0f * float(size.width) / 411.0f;
  std::vector<std::pair<std::string, Box>> controls;
  for (const auto& [path, e] : j["elements"].items()) {
    const Box b = BoxOf(e["rect"]);
    const bool isControl = path.find("Button") != std::string::npos || path.find("Switch") != std::string::npos;
    const bool isBand = path.find("TitleBand") != std::string::npos && path.find("Button") == std::string::npos;
    if (e.contains("color") && e["color"][3].get<float>() > 0.95f && !e["sprite"].get<bool>()) {
      // Drawn in its colour near its left edge: past a pill's rounded end but short of its
      // caption, or just inside a card's edge, clear of its contents.
      const Vec3 want(e["color"][0].get<float>(), e["color"][1].get<float>(), e["color"][2].get<float>());
      const float inset = isControl ? std::max(b.h * 0.5f, b.w * 0.08f) + 2 : 12;
      const float sx = b.x + inset, sy = b.y + b.h * (isControl ? 0.22f : 0.5f);  // below a caption
      if (sx < b.x + b.w) {
        const Vec3 got = pic.At(int(sx), int(sy));
        EXPECT_LT(glm::length(got - want), 0.12f)
            << path << " at (" << sx << ", " << sy << ") is (" << got.r << ", " << got.g << ", " << got.b << ")";
      }
    }
    if (isBand) {
      EXPECT_GT(b.y + b.h * 0.5f, pic.height * 0.5f) << path << " sits in the upper half";
    }
    if (isControl) {
      EXPECT_GE(std::min(b.w, b.h), minTouch - 0.5f) << path << " is big enough to tap";
      EXPECT_GE(b.x, safe.x - 0.5f) << path;
      EXPECT_LE(b.x + b.w, safe.x + safe.w + 0.5f) << path;
      EXPECT_GE(b.y, safe.y - 0.5f) << path << " stays above the home bar";
      EXPECT_LE(b.y + b.h, safe.y + safe.h + 0.5f) << path << " stays below the notch";
      controls.emplace_back(path, b);
    }
  }
  for (size_t a = 0; a < controls.size(); ++a)
    for (size_t b = a + 1; b < controls.size(); ++b)
      EXPECT_FALSE(controls[a].second.Overlaps(controls[b].second)) << controls[a].first << " and " << controls[b].first;

  // Pictures tinted white (icons, the tutorial's hand) and labels are drawn: light pixels in their
  // rectangles.
  for (const auto& [path, e] : j["elements"].items()) {
    const bool whiteSprite = e.contains("sprite") && e["sprite"].get<bool>() && e["color"][0].get<float>() > 0.95f &&
                             e["color"][1].get<float>() > 0.95f && e["color"][3].get<float>() > 0.95f;
    if (!whiteSprite && !e.contains("text")) continue;
    const Box b = BoxOf(e["rect"]);
    int light = 0, all = 0;
    for (int y = int(b.y); y < int(b.y + b.h); ++y)
      for (int x = int(b.x); x < int(b.x + b.w); ++x, ++all) {
        const Vec3 c = pic.At(x, y);
        if (0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.7f) ++light;
      }
    EXPECT_GT(float(light) / float(std::max(all, 1)), 0.025f) << path << ": drawn in light strokes";
  }

  // Titles are drawn: light strokes inside each title band.
  for (const auto& [path, e] : j["elements"].items()) {
    if (path.size() < 9 || path.substr(path.size() - 9) != "TitleBand") continue;
    const Box b = BoxOf(e["rect"]);
    int light = 0, all = 0;
    for (int y = int(b.y + b.h * 0.2f); y < int(b.y + b.h * 0.8f); ++y)
      for (int x = int(b.x + b.w * 0.2f); x < int(b.x + b.w * 0.8f); ++x, ++all)
        if (pic.At(x, y).r > 0.9f && pic.At(x, y).g > 0.9f && pic.At(x, y).b > 0.9f) ++light;
    EXPECT_GT(float(light) / float(std::max(all, 1)), 0.03f) << path << ": the title's white strokes";
  }
}

const Size kSizes[] = {{540, 960, 0, 0}, {540, 1170, 60, 30}};

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, ScreenShotTest,
    ::testing::Combine(::testing::Values("main", "ingame", "pause", "settings", "victory", "gameover", "replay", "fade",
                                         "exit", "levelselect", "tutorial", "alert"),
                       ::testing::ValuesIn(kSizes)),
    [](const auto& param) { return std::get<0>(param.param) + "_" + std::get<1>(param.param).Name(); });

}  // namespace
}  // namespace trickshot::ui_tests
