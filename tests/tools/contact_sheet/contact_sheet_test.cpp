/*
 * Checks composed contact sheets by reading single pixels and by counting exact colour matches
 * inside rectangles. Each test builds its pictures in memory, hands them to ComposeSheet with
 * labels and a layout, and looks at places worked out from the gap, tile and label sizes. The
 * picture colours are pure and the label colour is a light grey, so an exact match tells the two
 * apart from each other and from the background.
 */
#include "tools/contact_sheet/contact_sheet.h"

#include <gtest/gtest.h>

#include <array>

namespace trickshot::tools {
namespace {

Picture Solid(int width, int height, std::array<std::uint8_t, 4> rgba) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
  return p;
}

std::array<std::uint8_t, 4> At(const Picture& p, int x, int y) {
  // Rows follow each other from the top, four bytes a pixel. The coordinates must lie inside the
  // picture, as nothing here checks them.
  const std::uint8_t* px = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
  return {px[0], px[1], px[2], px[3]};
}

// x1 and y1 are left out, so a box from 4 to 24 is 20 pixels wide and doesn't overlap a neighbour
// starting at 24.
int CountPixels(const Picture& p, int x0, int y0, int x1, int y1, std::array<std::uint8_t, 4> rgba) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += At(p, x, y) == rgba;
  return n;
}

constexpr std::array<std::uint8_t, 4> kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255},
                                      kWhite = {240, 240, 240, 255};

TEST(ContactSheet, TilesFillRowsInOrderEachWithItsLabelBelow) {
  const SheetLayout layout{.columns = 2, .tileWidth = 20, .tileHeight = 40, .labelHeight = 20, .gap = 4};
  // Pictures twice the tile's size, of the tile's aspect: they fill their boxes.
  const Picture sheet = ComposeSheet({Solid(40, 80, kRed), Solid(40, 80, kGreen), Solid(40, 80, kBlue)},
                                     {"B05", "L16", "B20"}, layout);
  // Each column takes its tile and a gap, 20 + 4, after one gap at the left edge. Each row takes
  // 40 + 20 + 4 = 64, and three pictures in two columns need two rows.
  ASSERT_EQ(sheet.width, 4 + 2 * 24);
  ASSERT_EQ(sheet.height, 4 + 2 * 64);
  EXPECT_EQ(At(sheet, 4 + 10, 4 + 20), kRed);
  EXPECT_EQ(At(sheet, 28 + 10, 4 + 20), kGreen);
  // The second row starts at 4 + 64 = 68, and its label strip at 68 + 40 = 108.
  EXPECT_EQ(At(sheet, 4 + 10, 68 + 20), kBlue);
  // The fourth place of the second row is empty: background only.
  EXPECT_EQ(CountPixels(sheet, 28, 68, 48, 108, kRed) + CountPixels(sheet, 28, 68, 48, 128, kWhite), 0);
  // Each label strip holds label pixels, none of them over the pictures.
  for (int left : {4, 28}) EXPECT_GT(CountPixels(sheet, left, 44, left + 20, 64, kWhite), 10) << left;
  EXPECT_GT(CountPixels(sheet, 4, 108, 24, 128, kWhite), 10);
  EXPECT_EQ(CountPixels(sheet, 0, 0, sheet.width, 44, kWhite), 0);
}

TEST(ContactSheet, AWidePictureKeepsItsAspectCentredInItsBox) {
  const SheetLayout layout{.columns = 1, .tileWidth = 40, .tileHeight = 40, .labelHeight = 10, .gap = 0};
  const Picture sheet = ComposeSheet({Solid(80, 20, kRed)}, {""}, layout);
  // 80x20 fits a 40x40 box as 40x10, rows 15..24.
  EXPECT_EQ(CountPixels(sheet, 0, 0, 40, 40, kRed), 40 * 10);
  // The 30 rows left over are split evenly, 15 above and 15 below.
  EXPECT_EQ(At(sheet, 20, 15), kRed);
  EXPECT_NE(At(sheet, 20, 14), kRed);
  EXPECT_NE(At(sheet, 20, 25), kRed);
}

TEST(ContactSheet, AMissingPictureLeavesItsBoxDarkButKeepsItsLabel) {
  const SheetLayout layout{.columns = 2, .tileWidth = 30, .tileHeight = 30, .labelHeight = 20, .gap = 2};
  const Picture sheet = ComposeSheet({Picture{}, Solid(30, 30, kGreen)}, {"L01", "L02"}, layout);
  EXPECT_EQ(CountPixels(sheet, 2, 2, 32, 32, kGreen), 0);
  EXPECT_EQ(CountPixels(sheet, 34, 2, 64, 32, kGreen), 30 * 30);
  EXPECT_GT(CountPixels(sheet, 2, 32, 32, 52, kWhite), 10);
}

TEST(ContactSheet, ShrinkingAveragesThePixelsATileCovers) {
  Picture stripes;
  stripes.width = 2;
  stripes.height = 2;
  stripes.rgba = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};  // red | blue columns
  const SheetLayout layout{.columns = 1, .tileWidth = 1, .tileHeight = 1, .labelHeight = 0, .gap = 0};
  const Picture sheet = ComposeSheet({stripes}, {}, layout);
  // Two red and two blue pixels average to 510 / 4 = 127.5 in both channels; the fraction is
  // dropped, not rounded up.
  const std::array<std::uint8_t, 4> mixed = {127, 0, 127, 255};
  EXPECT_EQ(At(sheet, 0, 0), mixed);
}

TEST(ContactSheet, TextWidthGrowsWithTheTextAndTheScale) {
  EXPECT_EQ(TextWidth("", 3), 0);
  EXPECT_GT(TextWidth("B20", 1), 0);
  EXPECT_EQ(TextWidth("B20", 3), 3 * TextWidth("B20", 1));
  EXPECT_GT(TextWidth("L16 L17", 2), TextWidth("L16", 2));
}

}  // namespace
}  // namespace trickshot::tools
