// Text layout: breaks UTF-8 text into lines that fit a width and places the glyphs of a Font in a
// rectangle. Latin text breaks at spaces (a word longer than the line breaks anywhere); Chinese and
// other wide characters break between any two, except that closing punctuation never starts a line
// and opening punctuation never ends one. "\n" always breaks. Best fit picks the largest whole size
// in [minSize, maxSize] at which the text fits the rectangle.
#pragma once

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/ui/font.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextSettings {
  float fontSize = 40;             // the em size, canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;                // false: lines run past the rectangle's width
  bool truncate = false;           // true: lines that do not fit the height are dropped
  float lineSpacing = 1;           // multiplies the font's line height
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
};

struct PlacedGlyph {
  uint32_t codepoint = 0;
  Vec2 min{0}, max{0};  // the quad in the rectangle's space
  Vec4 uv{0};
  int line = 0;
};

struct TextLine {
  size_t firstGlyph = 0, glyphCount = 0;  // into TextLayout::glyphs (blank glyphs are not placed)
  float width = 0;                        // advance width without trailing spaces
  float baseline = 0;                     // y of the baseline in the rectangle's space
  std::u32string text;                    // the characters of the line
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<TextLine> lines;
  float fontSize = 0;       // the size used (best fit may change it)
  Vec2 size{0};             // widest line and total height, canvas units
  bool fits = true;         // all of it lies inside the rectangle
  int missingGlyphs = 0;    // characters the font lacks (skipped)
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// Lays `text` out in `rect` (x, y: its lower-left corner).
TextLayout LayoutText(const Font& font, std::string_view text, const TextSettings& settings, const Rect& rect);

// The size unwrapped text needs (widest line, total height) at `fontSize`.
Vec2 MeasureText(const Font& font, std::string_view text, float fontSize, float lineSpacing = 1);

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                     "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
