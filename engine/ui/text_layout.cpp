/*
 * Turns UTF-8 text into lines of glyph quads placed inside a rectangle. LayoutText decodes the
 * text and calls LayoutAtSize, once for a fixed size or repeatedly in a binary search for the best
 * fit. Each such pass splits the text into unbreakable units, packs them into lines, drops lines
 * that overflow if asked, then aligns the block and places the glyphs. Lines are kept as index
 * ranges into the decoded text until glyphs are placed, so that text must stay unchanged during a
 * pass.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Mostly East Asian blocks, where a line may break between characters without a space. Full-width
// punctuation falls in these ranges too, so SplitUnits also tests IsClosing.
bool IsWide(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Characters that may not begin a line (they cling to what comes before).
bool IsClosing(char32_t c) {
  static constexpr std::u32string_view kClosing = U"，。！？；：、）》」』】〉…—～,.!?;:)]}%'\"’”";
  return kClosing.find(c) != std::u32string_view::npos;
}

// Characters that may not end a line (they cling to what comes after).
bool IsOpening(char32_t c) {
  static constexpr std::u32string_view kOpening = U"（《「『【〈([{‘“";
  return kOpening.find(c) != std::u32string_view::npos;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

struct Metrics {
  const Font& font;
  float scale;
  float Advance(char32_t c) const {
    // A tab is a fixed four spaces wide, not a jump to a tab stop. A character the font lacks
    // takes no width, matching the placement loop in LayoutAtSize.
    if (c == U'\t') return Advance(U' ') * 4;
    const FontGlyph* g = font.Find(uint32_t(c));
    return g ? g->advance * scale : 0;
  }
};

// Units that must stay on one line: a Latin word with its trailing spaces, or one wide character
// with the closing punctuation after it (and the opening punctuation before it).
struct Unit {
  size_t begin, end;    // into the text
  float width;          // without trailing spaces
  float trailingSpace;  // width of the trailing spaces
  bool newline;         // a forced break after this unit
};

// Cuts the text into consecutive units that cover it without gaps: "Hi 你好。" becomes "Hi ", "你" and
// "好。". Each newline is a unit of its own. Spaces at the very start form a unit of zero width that
// has only trailing space.
std::vector<Unit> SplitUnits(const std::u32string& text, const Metrics& m) {
  std::vector<Unit> units;
  size_t i = 0;
  while (i < text.size()) {
    Unit u{i, i, 0, 0, false};
    if (text[i] == U'\n') {
      u.end = i + 1;
      u.newline = true;
      units.push_back(u);
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsOpening(text[j])) u.width += m.Advance(text[j++]);
    if (j < text.size() && IsWide(text[j]) && !IsClosing(text[j])) {
      u.width += m.Advance(text[j++]);
    } else {
      while (j < text.size() && text[j] != U'\n' && !IsSpace(text[j]) && !(IsWide(text[j]) && !IsClosing(text[j])))
        u.width += m.Advance(text[j++]);
    }
    while (j < text.size() && IsClosing(text[j])) u.width += m.Advance(text[j++]);
    while (j < text.size() && IsSpace(text[j])) u.trailingSpace += m.Advance(text[j++]);
    // Every pass must consume at least one character, or the outer loop would not end.
    if (j == i) u.width += m.Advance(text[j++]);  // a lone character nothing else claims
    u.end = j;
    units.push_back(u);
    i = j;
  }
  return units;
}

struct RawLine {
  size_t begin, end;
  float width;
};

// Packs units greedily and always returns at least one line, even for empty text. Blank lines are
// kept, and a final newline adds an empty last line. A line's range includes its trailing spaces
// but its width does not, so they neither force a wrap nor shift aligned text. The 1e-3 tolerance
// absorbs float rounding.
std::vector<RawLine> BreakLines(const std::u32string& text, const Metrics& m, float maxWidth) {
  std::vector<RawLine> lines;
  const std::vector<Unit> units = SplitUnits(text, m);
  RawLine line{0, 0, 0};
  float pendingSpace = 0;  // trailing spaces of the line so far: count only if more follows
  bool open = false;
  auto finish = [&](size_t end) {
    line.end = end;
    lines.push_back(line);
    line = {end, end, 0};
    pendingSpace = 0;
    open = false;
  };
  for (const Unit& u : units) {
    if (u.newline) {
      finish(u.begin);
      line = {u.end, u.end, 0};
      continue;
    }
    if (open && line.width + pendingSpace + u.width > maxWidth + 1e-3f) finish(u.begin);
    if (!open) line.begin = u.begin;
    if (u.width > maxWidth + 1e-3f && !open) {
      // A word wider than a whole line: break it between characters.
      float w = 0;
      size_t start = u.begin;
      for (size_t k = u.begin; k < u.end; ++k) {
        if (IsSpace(text[k])) break;
        const float a = m.Advance(text[k]);
        // The w > 0 test leaves at least one character on a line even when it is wider than
        // maxWidth. With characters 10 wide and a limit of 25, five split into 2, 2 and 1.
        if (w > 0 && w + a > maxWidth + 1e-3f) {
          lines.push_back({start, k, w});
          start = k;
          w = 0;
        }
        w += a;
      }
      // The last piece stays open, so following units can share its line.
      line = {start, u.end, w};
      pendingSpace = u.trailingSpace;
      open = true;
      continue;
    }
    line.width += pendingSpace + u.width;
    pendingSpace = u.trailingSpace;
    open = true;
  }
  line.end = text.size();
  lines.push_back(line);
  return lines;
}

TextLayout LayoutAtSize(const Font& font, const std::u32string& text, const TextSettings& s, float size,
                        const Rect& rect) {
  TextLayout out;
  out.fontSize = size;
  const Metrics m{font, size / font.bakedSize()};
  const float maxWidth = s.wrap ? std::max(rect.width, 0.0f) : std::numeric_limits<float>::infinity();
  std::vector<RawLine> lines = BreakLines(text, m, maxWidth);
  const float lineHeight = font.lineHeight() * m.scale * s.lineSpacing;
  const float ascent = font.ascent() * m.scale;
  // The sign is flipped because the font gives its descent as a negative distance below the
  // baseline.
  const float descent = -font.descent() * m.scale;
  // Line spacing applies only between baselines: ascent 16, descent 4, line height 24 and three
  // lines give 20 + 48 = 68.
  float height = lines.empty() ? 0 : ascent + descent + lineHeight * float(lines.size() - 1);
  bool truncated = false;
  if (s.truncate) {
    // The first line stays even if it is too tall by itself.
    while (lines.size() > 1 && height > rect.height + 1e-3f) {
      lines.pop_back();
      height -= lineHeight;
      truncated = true;
    }
  }
  float widest = 0;
  for (const RawLine& l : lines) widest = std::max(widest, l.width);
  out.size = {widest, height};
  // Dropped lines count as not fitting, so the best-fit search prefers a size that shows the whole
  // text.
  out.fits = !truncated && height <= rect.height + 1e-3f && widest <= rect.width + 1e-3f;

  // Relies on the alignment values running left, centre, right within upper, middle, lower: 5
  // gives column 2 and row 1, so middle right. `top` is the upper edge of the text block, with y
  // pointing up.
  const int column = int(s.alignment) % 3, row = int(s.alignment) / 3;
  float top = rect.y + rect.height;                                // upper
  if (row == 1) top = rect.y + rect.height * 0.5f + height * 0.5f;  // middle
  if (row == 2) top = rect.y + height;                              // lower
  for (size_t li = 0; li < lines.size(); ++li) {
    const RawLine& l = lines[li];
    TextLine line;
    line.baseline = top - ascent - lineHeight * float(li);
    line.width = l.width;
    line.firstGlyph = out.glyphs.size();
    line.text = text.substr(l.begin, l.end - l.begin);
    float x = rect.x;
    if (column == 1) x = rect.x + (rect.width - l.width) * 0.5f;
    if (column == 2) x = rect.x + rect.width - l.width;
    for (size_t k = l.begin; k < l.end; ++k) {
      const char32_t c = text[k];
      if (c == U'\n') continue;
      if (c == U'\t') {
        x += m.Advance(c);
        continue;
      }
      const FontGlyph* g = font.Find(uint32_t(c));
      if (!g) {
        ++out.missingGlyphs;
        continue;
      }
      // Glyphs without area, such as a usual space, only advance the pen, so glyphCount can be
      // smaller than the line's character count.
      if (g->size.x > 0 && g->size.y > 0) {
        PlacedGlyph p;
        p.codepoint = uint32_t(c);
        p.min = Vec2(x, line.baseline) + g->offset * m.scale;
        p.max = p.min + g->size * m.scale;
        p.uv = g->uv;
        p.line = int(li);
        out.glyphs.push_back(p);
      }
      x += g->advance * m.scale;
    }
    line.glyphCount = out.glyphs.size() - line.firstGlyph;
    out.lines.push_back(std::move(line));
  }
  return out;
}

}  // namespace

// The lead byte gives the number of continuation bytes: C3 A9 has one and yields (3 << 6) | 0x29 =
// U+00E9. A bad lead byte, a sequence cut off by the end or a wrong continuation byte yields
// U+FFFD and skips just one byte, so decoding picks up again at the next valid lead byte.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
      ok = ok && (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

// Inverse of DecodeUtf8, with the length chosen by the size of the code point: U+20AC becomes E2
// 82 AC.
std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TextLayout LayoutText(const Font& font, std::string_view utf8, const TextSettings& s, const Rect& rect) {
  const std::u32string text = DecodeUtf8(utf8);
  if (!s.bestFit) return LayoutAtSize(font, text, s, s.fontSize, rect);
  int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(s.minSize, s.maxSize);
  // The largest size that fits: fitting shrinks monotonically with the size.
  TextLayout best = LayoutAtSize(font, text, s, float(lo), rect);
  // If even the smallest size does not fit, that layout is returned as it is.
  if (!best.fits) return best;
  while (lo < hi) {
    // Rounding up keeps the loop moving when hi is lo + 1. For sizes 10 to 14 where 12 is the
    // largest that fits, it tries 12 (fits), then 13 (does not), and ends at 12.
    const int mid = (lo + hi + 1) / 2;
    TextLayout l = LayoutAtSize(font, text, s, float(mid), rect);
    if (l.fits) {
      lo = mid;
      best = std::move(l);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

Vec2 MeasureText(const Font& font, std::string_view text, float fontSize, float lineSpacing) {
  TextSettings s;
  s.fontSize = fontSize;
  // Without wrapping the line widths do not depend on the rectangle, so an empty one will do.
  s.wrap = false;
  s.lineSpacing = lineSpacing;
  return LayoutText(font, text, s, Rect{0, 0, 0, 0}).size;
}

}  // namespace engine

