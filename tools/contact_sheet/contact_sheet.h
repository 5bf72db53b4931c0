// Tiles pictures into one sheet, each with a label under it: the levels' contact sheet in docs/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trickshot::tools {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, rows top down
};

struct SheetLayout {
  int columns = 6;
  int tileWidth = 180;   // each picture is scaled to fit this box, keeping its aspect
  int tileHeight = 390;
  int labelHeight = 28;  // the strip under a picture that holds its label
  int gap = 8;           // around and between the tiles
};

// The sheet: tiles in rows of `columns`, left to right, each picture scaled to fit its box
// (box-filtered, centred) over a dark background, its label centred in white below it. A
// picture with no pixels leaves its box dark and keeps its label, so a missing screenshot shows.
Picture ComposeSheet(const std::vector<Picture>& pictures, const std::vector<std::string>& labels,
                     const SheetLayout& layout);

// Draws `text` (printable ASCII) in the built-in bitmap font, `scale` pixels per font unit, with
// its top left corner at (x, y); returns the text's width in pixels.
int DrawText(Picture& target, const std::string& text, int x, int y, int scale, const std::uint8_t rgba[4]);
int TextWidth(const std::string& text, int scale);

}  // namespace trickshot::tools
