/*
 * Lays pictures out in a grid on one RGBA sheet and writes a label under each. ComposeSheet sizes
 * the sheet from the layout, paints the background, then goes cell by cell: Blit scales the
 * picture into its box and DrawText puts the label in the strip below. Text is drawn as small
 * filled rectangles, so background and letters both go through Fill. Fill and Blit each drop what
 * falls outside the target, which lets callers pass positions that overhang its edges.
 */
#include "tools/contact_sheet/contact_sheet.h"

#include <stb_easy_font.h>

#include <algorithm>
#include <cmath>

namespace trickshot::tools {

namespace {

constexpr std::uint8_t kBackground[4] = {24, 26, 32, 255};
constexpr std::uint8_t kLabel[4] = {240, 240, 240, 255};
constexpr int kFontHeight = 7;  // the bitmap font's capital height, in font units

void Fill(Picture& p, int x0, int y0, int x1, int y1, const std::uint8_t rgba[4]) {
  // Clamping both ends cuts an overhanging rectangle to the picture, and one wholly outside
  // becomes empty and draws nothing.
  x0 = std::clamp(x0, 0, p.width);
  x1 = std::clamp(x1, 0, p.width);
  y0 = std::clamp(y0, 0, p.height);
  y1 = std::clamp(y1, 0, p.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) std::copy(rgba, rgba + 4, &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4]);
}

// Box filter: each target pixel averages the source pixels its footprint covers (at least one),
// so a shrunk screenshot keeps thin lines faintly instead of dropping them.
void Blit(Picture& target, const Picture& source, int x0, int y0, int width, int height) {
  for (int ty = 0; ty < height; ++ty) {
    const int sy0 = ty * source.height / height;
    // Shrinking 10 rows to 4 gives the ranges 0-2, 2-5, 5-7 and 7-10, so each source row is used
    // once. When enlarging, a range can come out empty; the max keeps one row in it, and so keeps
    // n below from being zero.
    const int sy1 = std::max(sy0 + 1, (ty + 1) * source.height / height);
    for (int tx = 0; tx < width; ++tx) {
      const int sx0 = tx * source.width / width;
      const int sx1 = std::max(sx0 + 1, (tx + 1) * source.width / width);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += source.rgba[(size_t(sy) * size_t(source.width) + size_t(sx)) * 4 + size_t(c)];
      const unsigned n = unsigned((sy1 - sy0) * (sx1 - sx0));
      const int x = x0 + tx, y = y0 + ty;
      if (x < 0 || y < 0 || x >= target.width || y >= target.height) continue;
      std::uint8_t* out = &target.rgba[(size_t(y) * size_t(target.width) + size_t(x)) * 4];
      for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(sum[c] / n);
      // The tile is always opaque: the source's alpha is summed but neither weights the colours
      // nor reaches the sheet.
      out[3] = 255;
    }
  }
}

}  // namespace

int TextWidth(const std::string& text, int scale) {
  std::string copy = text;
  return stb_easy_font_width(copy.data()) * scale;
}

int DrawText(Picture& target, const std::string& text, int x, int y, int scale, const std::uint8_t rgba[4]) {
  // stb_easy_font emits quads of four vertices of 16 bytes (x, y, z floats and a colour).
  std::vector<char> buffer(text.size() * 1024 + 1024);
  // The font library takes a non-const pointer, hence the copy.
  std::string copy = text;
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), int(buffer.size()));
  for (int q = 0; q < quads; ++q) {
    // A quad takes 64 bytes, and its third vertex, at byte 32, is the corner opposite the first.
    // These two are enough for an upright rectangle.
    const float* v0 = reinterpret_cast<const float*>(buffer.data() + size_t(q) * 64);
    const float* v2 = reinterpret_cast<const float*>(buffer.data() + size_t(q) * 64 + 32);
    Fill(target, x + int(std::lround(v0[0] * float(scale))), y + int(std::lround(v0[1] * float(scale))),
         x + int(std::lround(v2[0] * float(scale))), y + int(std::lround(v2[1] * float(scale))), rgba);
  }
  return TextWidth(text, scale);
}

Picture ComposeSheet(const std::vector<Picture>& pictures, const std::vector<std::string>& labels,
                     const SheetLayout& layout) {
  // The longer list decides, so a picture without a label, or a label without a picture, still
  // gets its cell.
  const int count = int(std::max(pictures.size(), labels.size()));
  const int columns = std::max(1, std::min(layout.columns, std::max(1, count)));
  // Rounds up: 13 pictures in 6 columns make (13 + 5) / 6 = 3 rows.
  const int rows = std::max(1, (count + columns - 1) / columns);
  const int cellWidth = layout.tileWidth + layout.gap;
  const int cellHeight = layout.tileHeight + layout.labelHeight + layout.gap;
  Picture sheet;
  sheet.width = layout.gap + columns * cellWidth;
  sheet.height = layout.gap + rows * cellHeight;
  sheet.rgba.resize(size_t(sheet.width) * size_t(sheet.height) * 4);
  Fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);
  // The default strip of 28 pixels gives (28 - 6) / 7 = 3, so capitals are 21 pixels high.
  const int scale = std::max(1, (layout.labelHeight - 6) / kFontHeight);
  for (int i = 0; i < count; ++i) {
    const int left = layout.gap + (i % columns) * cellWidth;
    const int top = layout.gap + (i / columns) * cellHeight;
    if (size_t(i) < pictures.size() && pictures[size_t(i)].width > 0 && pictures[size_t(i)].height > 0) {
      const Picture& p = pictures[size_t(i)];
      // The tighter side decides. A 1080x2400 screenshot in a 180x390 box is scaled by 0.1625, to
      // about 175x390.
      const double fit = std::min(double(layout.tileWidth) / p.width, double(layout.tileHeight) / p.height);
      const int w = std::max(1, int(p.width * fit)), h = std::max(1, int(p.height * fit));
      Blit(sheet, p, left + (layout.tileWidth - w) / 2, top + (layout.tileHeight - h) / 2, w, h);
    }
    if (size_t(i) < labels.size()) {
      const std::string& label = labels[size_t(i)];
      // A label wider than its tile gets a negative offset and overhangs both sides evenly.
      const int x = left + (layout.tileWidth - TextWidth(label, scale)) / 2;
      const int y = top + layout.tileHeight + (layout.labelHeight - kFontHeight * scale) / 2;
      DrawText(sheet, label, x, y, scale, kLabel);
    }
  }
  return sheet;
}

}  // namespace trickshot::tools
