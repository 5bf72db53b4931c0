// The sample screen in a real window under Xvfb at two window sizes: each element's colour where
// the same screen, laid out headless, puts it; the text is drawn (dark glyph pixels on the panel,
// white ones on the button) with anti-aliased edges.
#include "engine/render/texture.h"
#include "tests/engine/ui/sample_screen.h"
#include "tests/engine/ui/ui_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine::testing_ui {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Vec3 At(int x, int y) const {  // y from the bottom
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
  Vec3 At(Vec2 p) const { return At(int(p.x), int(p.y)); }
};

float Distance(const Vec3& a, const Color& b) { return glm::length(a - Vec3(b.r, b.g, b.b)); }

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where the screen's elements lie at a window size, from a headless layout.
struct Expected : UiFixture {
  sample::SampleScreen screen;
  explicit Expected(int w, int h) {
    SetScreen(w, h);
    screen = sample::Build(engine.scene());
    ui.Layout();
  }
  void TestBody() override {}
};

// Pixels inside `r` (shrunk by `inset`) close to `colour`, as a share of all.
float Share(const Picture& pic, const engine::Rect& r, const Color& colour, float inset = 0) {
  int hits = 0, all = 0;
  for (int y = int(r.y + inset); y < int(r.y + r.height - inset); ++y)
    for (int x = int(r.x + inset); x < int(r.x + r.width - inset); ++x) {
      ++all;
      if (Distance(pic.At(x, y), colour) < 0.12f) ++hits;
    }
  return all ? float(hits) / float(all) : 0;
}

class ScreenshotTest : public ::testing::TestWithParam<Vec2> {};

TEST_P(ScreenshotTest, SampleScreenDrawsEveryElementWhereTheLayoutPutsIt) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const Vec2 size = GetParam();
  const int w = int(size.x), h = int(size.y);
  const char* buildDir = std::getenv("TRICKSHOT_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const fs::path program = fs::path(buildDir) / "tests" / "engine" / "ui" / "ui_sample_screen";
  const fs::path dir = fs::path(buildDir) / "ui-screenshots";
  fs::create_directories(dir);
  const fs::path png = dir / ("sample_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
  const fs::path log = dir / ("sample_" + std::to_string(w) + "x" + std::to_string(h) + ".log");
  // The GL driver is unloaded at exit, so its leftovers cannot be attributed: no leak check here.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1400x24' '" + program.string() +
                              "' --screenshot '" + png.string() + "' --width " + std::to_string(w) + " --height " +
                              std::to_string(h) + " > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Read(log);
  Picture pic;
  ASSERT_TRUE(ReadPng(png, pic.width, pic.height, pic.rgba));
  ASSERT_EQ(pic.width, w);
  ASSERT_EQ(pic.height, h);

  Expected at(w, h);
  const sample::SampleScreen& s = at.screen;
  auto rectOf = [](Component* c) { return RectOf(c->sceneObject()).ScreenRect(); };
  auto centre = [&](Component* c) {
    const engine::Rect r = rectOf(c);
    return Vec2(r.x + r.width / 2, r.y + r.height / 2);
  };

  // Background outside the panel, the panel inside it (left of the title, clear of text).
  const engine::Rect panel = rectOf(s.panel);
  EXPECT_LT(Distance(pic.At(panel.x / 2, panel.y + panel.height / 2), sample::kBackground), 0.05f);
  EXPECT_LT(Distance(pic.At(panel.x + 20, panel.y + panel.height / 2), sample::kPanel), 0.05f);
  // Rounded corners: the panel's very corner pixel is background.
  EXPECT_LT(Distance(pic.At(panel.x + 2, panel.y + 2), sample::kBackground), 0.1f);

  // The bar: filled green to 70 %, grey track beyond.
  const engine::Rect bar = rectOf(s.barTrack);
  EXPECT_LT(Distance(pic.At(bar.x + bar.width * 0.35f, bar.y + bar.height / 2), sample::kBarFill), 0.05f);
  EXPECT_LT(Distance(pic.At(bar.x + bar.width * 0.85f, bar.y + bar.height / 2), sample::kBarTrack), 0.05f);
  // The gauge: 60 % clockwise from the top: the right half is filled, the upper-left quarter is not.
  const engine::Rect g = rectOf(s.gauge);
  EXPECT_LT(Distance(pic.At(g.x + g.width * 0.75f, g.y + g.height * 0.5f), sample::kGauge), 0.05f);
  EXPECT_LT(Distance(pic.At(g.x + g.width * 0.3f, g.y + g.height * 0.7f), sample::kBarTrack), 0.05f);
  // The toggle is on: its check mark shows.
  EXPECT_LT(Distance(pic.At(centre(s.toggleCheck)), sample::kCheck), 0.05f);
  // Buttons in their colours (sampled near their left ends, clear of the labels).
  const engine::Rect retry = rectOf(s.retry);
  EXPECT_LT(Distance(pic.At(retry.x + retry.width * 0.08f, retry.y + retry.height / 2), sample::kRetry), 0.05f);
  const engine::Rect resume = rectOf(s.resume);
  EXPECT_LT(Distance(pic.At(resume.x + resume.width * 0.08f, resume.y + resume.height / 2), sample::kResume), 0.05f);

  // Text: the title's glyphs cover part of its box in the title colour; edges are smoothed.
  const engine::Rect title = rectOf(s.title);
  const float ink = Share(pic, title, sample::kTitle);
  EXPECT_GT(ink, 0.08f) << "the title's strokes are drawn";
  EXPECT_LT(ink, 0.6f) << "as strokes, not a block";
  int between = 0;
  for (int y = int(title.y); y < int(title.y + title.height); ++y)
    for (int x = int(title.x); x < int(title.x + title.width); ++x) {
      const Vec3 c = pic.At(x, y);
      if (Distance(c, sample::kTitle) > 0.15f && Distance(c, sample::kPanel) > 0.15f) ++between;
    }
  EXPECT_GT(between, 20) << "anti-aliased edges between ink and paper";
  EXPECT_GT(Share(pic, rectOf(s.caption), sample::kRetry), 0.03f) << "暂停 in the caption colour";
  EXPECT_GT(Share(pic, rectOf(s.paragraph), sample::kTitle), 0.03f) << "the paragraph";
  EXPECT_GT(Share(pic, rectOf(s.retryLabel), Color::White(), 0), 0.04f) << "Try again in white on red";
}

INSTANTIATE_TEST_SUITE_P(TwoWindowSizes, ScreenshotTest, ::testing::Values(Vec2(540, 1170), Vec2(720, 1280)),
                         [](const auto& param) {
                           return std::to_string(int(param.param.x)) + "x" + std::to_string(int(param.param.y));
                         });

}  // namespace
}  // namespace engine::testing_ui
