// Text with the baked font: the atlas holds the game's characters, lines wrap at spaces and
// between Chinese characters, the nine alignments place the block, best fit picks the largest
// size that fits, and missing characters are reported.
#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"
#include "tests/engine/ui/ui_test_util.h"

namespace engine::testing_ui {
namespace {

// The fonts load in the member initializers, which run after the base constructor has added the
// asset roots. A fatal failure in SetUp skips the test body, so the tests can use both pointers
// without checking them.
struct TextTest : UiFixture {
  FontPtr regular = Font::Default(false);
  FontPtr bold = Font::Default(true);
  void SetUp() override {
    ASSERT_TRUE(regular) << "the baked atlas is missing: build the font_atlas target";
    ASSERT_TRUE(bold);
  }
};

TEST_F(TextTest, AtlasHoldsEveryCharacterOfTheGameTexts) {
  const char* samples[] = {"关卡3完成", "暂停", "Try again", "BOSS FIGHT!", "关卡7失败", "向上拖动以扩展手榴弹射程",
                           "火箭弹撞击时爆炸", "在近战中使用武士刀", "拖动瞄准", "太棒了！完美！干得好！神枪手！",
                           "退出游戏？是否", "{0}/{1}"};
  // Both weights are checked by code point, not by byte, since each Chinese character takes
  // several bytes in UTF-8.
  for (const FontPtr& f : {regular, bold})
    for (const char* s : samples)
      for (char32_t c : DecodeUtf8(s)) EXPECT_TRUE(f->HasCharacter(uint32_t(c))) << f->faceName() << " lacks U+" << std::hex << uint32_t(c);
  EXPECT_NE(regular->faceName().find("SC"), std::string::npos) << "the simplified Chinese face";
  EXPECT_GT(regular->glyphCount(), 700u);
  const FontGlyph* g = regular->Find(U'关');
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->advance, regular->bakedSize(), 0.5f) << "Chinese characters are one em wide";
  EXPECT_GT(g->size.x, regular->bakedSize() * 0.8f) << "the quad covers the glyph and its distance margin";
  EXPECT_EQ(regular->texture()->width(), 2048);
}

TEST_F(TextTest, LinesWrapAtSpacesAndBetweenChineseCharacters) {
  TextSettings s;
  s.fontSize = 40;
  // The box widths are multiples of a measured word, so the expected breaks don't hang on exact
  // glyph widths. At 2.2 words the first line has room for "Try again" but not for "and" as well.
  const Vec2 word = MeasureText(*regular, "again", 40);
  TextLayout latin = LayoutText(*regular, "Try again and again", s, {0, 0, word.x * 2.2f, 500});
  ASSERT_EQ(latin.lines.size(), 2u);
  // The space at the break stays at the end of the first line, so the second begins with a letter.
  EXPECT_EQ(EncodeUtf8(latin.lines[0].text), "Try again ");
  EXPECT_EQ(EncodeUtf8(latin.lines[1].text), "and again");

  // Ten characters, one em each, in a box seven ems wide: seven then three, and the full-width
  // comma never begins a line.
  TextLayout chinese = LayoutText(*regular, "拖动瞄准向上拖动以扩", s, {0, 0, 40 * 7 + 1, 500});
  // Seven characters at size 40 take 280 units and eight would take 320, so a box of 281 holds
  // seven, with one unit spare for rounding.
  ASSERT_EQ(chinese.lines.size(), 2u);
  EXPECT_EQ(chinese.lines[0].text.size(), 7u);
  for (const TextLine& l : chinese.lines) EXPECT_LE(l.width, 40 * 7 + 1);
  // The comma is the eighth character, exactly where a plain break after seven would start the
  // second line.
  TextLayout comma = LayoutText(*regular, "拖动瞄准向上拖，以扩", s, {0, 0, 40 * 7 + 1, 500});
  // The check leaves open how the comma is kept off the line start, and so accepts more than two
  // lines. It is fatal because the next line reads lines[1].
  ASSERT_GE(comma.lines.size(), 2u);
  EXPECT_NE(comma.lines[1].text.front(), U'，');
  // The box is far wider than the text, so only the newline can split it.
  TextLayout forced = LayoutText(*regular, "关卡\n3", s, {0, 0, 1000, 500});
  EXPECT_EQ(forced.lines.size(), 2u);
  // A word longer than the line breaks between its letters.
  TextLayout longWord = LayoutText(*regular, "Trickshottrickshot", s, {0, 0, word.x, 500});
  EXPECT_GT(longWord.lines.size(), 2u);
  for (const TextLine& l : longWord.lines) EXPECT_LE(l.width, word.x + 0.01f);
}

TEST_F(TextTest, NineAlignmentsPlaceTheBlock) {
  const engine::Rect box{100, 200, 600, 400};
  for (int a = 0; a < 9; ++a) {
    TextSettings s;
    s.fontSize = 50;
    // The cast relies on the enum running row by row from the upper left: a % 3 is the column and
    // a / 3 the row, so 5 is middle right.
    s.alignment = TextAnchor(a);
    const TextLayout l = LayoutText(*regular, "暂停", s, box);
    ASSERT_EQ(l.lines.size(), 1u);
    const float left = box.x + (a % 3 == 0 ? 0 : a % 3 == 1 ? (box.width - l.lines[0].width) / 2 : box.width - l.lines[0].width);
    // Here y grows upwards, so the top row starts at 200 + 400 = 600. For the middle row the
    // block's top is half its height above the box's centre at 400.
    const float top = a / 3 == 0 ? box.y + box.height : a / 3 == 1 ? box.y + (box.height + l.size.y) / 2 : box.y + l.size.y;
    // Font metrics are in units of the baked size, so the ascent is scaled by 50 / bakedSize, as
    // is the glyph offset below.
    const float baseline = top - regular->ascent() * 50 / regular->bakedSize();
    EXPECT_NEAR(l.lines[0].baseline, baseline, 0.01f) << "alignment " << a;
    // The first glyph's quad starts at the pen, less the glyph's margin.
    const FontGlyph* g = regular->Find(U'暂');
    EXPECT_NEAR(l.glyphs[0].min.x, left + g->offset.x * 50 / regular->bakedSize(), 0.01f) << "alignment " << a;
  }
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
  TextSettings s;
  s.bestFit = true;
  s.minSize = 10;
  s.maxSize = 120;
  const engine::Rect box{0, 0, 400, 150};
  const char* text = "向上拖动以扩展手榴弹射程 Rockets explode on impact";
  const TextLayout fit = LayoutText(*regular, text, s, box);
  EXPECT_TRUE(fit.fits);
  // Being strictly between the limits shows that the box decided the size, not minSize or maxSize.
  EXPECT_LT(fit.fontSize, 120);
  EXPECT_GT(fit.fontSize, 10);
  s.bestFit = false;
  // Best fit is off here, so the layout takes this size as given.
  s.fontSize = fit.fontSize + 1;
  EXPECT_FALSE(LayoutText(*regular, text, s, box).fits) << "one size up no longer fits";
  s.bestFit = true;
  EXPECT_EQ(LayoutText(*regular, "是", s, {0, 0, 400, 300}).fontSize, 120) << "short text takes the largest size";
  s.bestFit = false;
  s.fontSize = 60;
  // Truncation keeps the block within the box's height, but fits must still say that the text did
  // not go in whole.
  s.truncate = true;
  const TextLayout cut = LayoutText(*regular, text, s, box);
  EXPECT_LE(cut.size.y, box.height);
  EXPECT_FALSE(cut.fits);
}

TEST_F(TextTest, MissingCharactersAreSkippedAndReportedOnce) {
  // The capture has to exist before the layout runs, because the log check fails a test on any
  // warning it did not capture.
  LogCapture log;
  TextSettings s;
  const TextLayout l = LayoutText(*regular, "A\u0E01\u0E01B", s, {0, 0, 1000, 100});  // Thai is not baked
  EXPECT_EQ(l.missingGlyphs, 2);
  EXPECT_EQ(l.glyphs.size(), 2u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "U+0E01"), 1);
}

}  // namespace
}  // namespace engine::testing_ui
