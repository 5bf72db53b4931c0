// Bakes one face of a font into a signed-distance-field atlas for the UI: a PNG (the distance in
// every channel, 0.5 on the outline, inside brighter) and a ".font" JSON file with the metrics and
// the place of every glyph. Runs at build time; see docs/ui.md.
//
//   font_atlas_baker --font FILE.ttc --face "Noto Sans CJK SC" --size 48 --spread 6
//                    --charset charset.txt [--scan DIR]... --out-dir DIR --name NAME
//
// The distance field is computed from a rasterisation at kOversample times the size (stb_truetype
// flattens the font's cubic outlines correctly, its own SDF routine ignores cubics), by an exact
// Euclidean distance transform, and sampled at the centres of the output pixels.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
// The PNG is deflated by zlib at its best level: a quarter smaller than stb's own deflate, the
// same pixels (it ships with the game and is decoded at every start).
#include <zlib.h>
#include <cstdlib>
static unsigned char* DeflateBest(unsigned char* data, int size, int* outSize, int /*quality*/) {
  uLongf length = compressBound(uLong(size));
  auto* out = static_cast<unsigned char*>(std::malloc(length));
  if (!out || compress2(out, &length, data, uLong(size), Z_BEST_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outSize = int(length);
  return out;
}
#define STBIW_ZLIB_COMPRESS DeflateBest
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#include <stb/stb_image_write.h>

#include "tools/shortest_float.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kOversample = 6;      // rasterisation resolution per output pixel
constexpr int kMaxAtlasSide = 2048;  // the least maximum texture size OpenGL ES 3.0 guarantees

struct Options {
  std::string font, face, charset, outDir, name;
  std::vector<std::string> scanDirs;
  int size = 48;
  int spread = 6;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "font_atlas_baker: " << message << "\n";
  std::exit(1);
}

bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Appends the code points of UTF-8 text; malformed bytes are skipped.
void DecodeUtf8(const std::string& text, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
      ++i;
      continue;
    }
    if (i + size_t(extra) >= text.size()) break;  // a sequence cut short at the end
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(extra) + 1;
    if (ok) out.push_back(cp);
  }
}

bool Printable(uint32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0); }

void CollectJsonStrings(const nlohmann::json& j, std::set<uint32_t>& out) {
  std::vector<uint32_t> cps;
  if (j.is_string()) DecodeUtf8(j.get<std::string>(), cps);
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      DecodeUtf8(it.key(), cps);
      CollectJsonStrings(it.value(), out);
    }
  if (j.is_array())
    for (const auto& e : j) CollectJsonStrings(e, out);
  for (uint32_t cp : cps)
    if (Printable(cp)) out.insert(cp);
}

std::string FaceName(const stbtt_fontinfo& info) {
  // Full name (4), else family (1); Windows platform, Unicode BMP, US English: UTF-16 big-endian.
  for (int nameId : {4, 1}) {
    int length = 0;
    const char* raw = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                              STBTT_MS_LANG_ENGLISH, nameId);
    if (!raw || length <= 0) continue;
    std::string name;
    for (int i = 0; i + 1 < length; i += 2) {
      const unsigned code = (unsigned(static_cast<unsigned char>(raw[i])) << 8) | static_cast<unsigned char>(raw[i + 1]);
      name += code < 0x80 ? char(code) : '?';
    }
    return name;
  }
  return "";
}

// 1D squared distance transform (Felzenszwalb and Huttenlocher) of f into d.
void Edt1D(const std::vector<float>& f, std::vector<float>& d, int n, std::vector<int>& v, std::vector<float>& z) {
  const float inf = std::numeric_limits<float>::infinity();
  int k = 0;
  v[0] = 0;
  z[0] = -inf;
  z[1] = inf;
  for (int q = 1; q < n; ++q) {
    if (f[size_t(q)] == inf) continue;
    while (true) {
      const int p = v[size_t(k)];
      if (f[size_t(p)] == inf) {  // the only candidate so far is unreachable: replace it
        v[size_t(k)] = q;
        z[size_t(k)] = -inf;
        z[size_t(k) + 1] = inf;
        break;
      }
      const float s = ((f[size_t(q)] + float(q) * float(q)) - (f[size_t(p)] + float(p) * float(p))) / float(2 * q - 2 * p);
      if (s <= z[size_t(k)] && k > 0) {
        --k;
        continue;
      }
      if (s <= z[size_t(k)]) {  // k == 0
        v[0] = q;
        z[0] = -inf;
        z[1] = inf;
        break;
      }
      ++k;
      v[size_t(k)] = q;
      z[size_t(k)] = s;
      z[size_t(k) + 1] = inf;
      break;
    }
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[size_t(k) + 1] < float(q)) ++k;
    const int p = v[size_t(k)];
    d[size_t(q)] = f[size_t(p)] == inf ? inf : (float(q) - float(p)) * (float(q) - float(p)) + f[size_t(p)];
  }
}

// Squared distance from every pixel to the nearest pixel where `seed` is true.
std::vector<float> Edt2D(const std::vector<uint8_t>& seed, int w, int h) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> grid(size_t(w) * size_t(h));
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = seed[i] ? 0.0f : inf;
  const int n = std::max(w, h);
  const size_t count = static_cast<size_t>(n);
  std::vector<float> f(count), d(count), z(count + 1);
  std::vector<int> v(count);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[size_t(y)] = grid[size_t(y) * size_t(w) + size_t(x)];
    Edt1D(f, d, h, v, z);
    for (int y = 0; y < h; ++y) grid[size_t(y) * size_t(w) + size_t(x)] = d[size_t(y)];
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f[size_t(x)] = grid[size_t(y) * size_t(w) + size_t(x)];
    Edt1D(f, d, w, v, z);
    for (int x = 0; x < w; ++x) grid[size_t(y) * size_t(w) + size_t(x)] = d[size_t(x)];
  }
  return grid;
}

struct Glyph {
  uint32_t codepoint = 0;
  int width = 0, height = 0;  // output pixels, 0 for blank glyphs
  int xoff = 0, yoff = 0;     // top-left of the bitmap from the pen on the baseline, y down
  float advance = 0;
  std::vector<uint8_t> sdf;
  int atlasX = 0, atlasY = 0;
};

Glyph BakeGlyph(const stbtt_fontinfo& info, int glyphIndex, float scale, int spread) {
  Glyph g;
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info, glyphIndex, &advance, &lsb);
  g.advance = float(advance) * scale;
  const float hiScale = scale * kOversample;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&info, glyphIndex, hiScale, hiScale, &x0, &y0, &x1, &y1);
  if (x1 <= x0 || y1 <= y0) return g;  // blank (space)
  // The output box, whole output pixels around the hi-res box plus the spread on each side.
  const int ox0 = int(std::floor(float(x0) / kOversample)) - spread;
  const int oy0 = int(std::floor(float(y0) / kOversample)) - spread;
  const int ox1 = int(std::ceil(float(x1) / kOversample)) + spread;
  const int oy1 = int(std::ceil(float(y1) / kOversample)) + spread;
  g.width = ox1 - ox0;
  g.height = oy1 - oy0;
  g.xoff = ox0;
  g.yoff = oy0;
  const int hw = g.width * kOversample, hh = g.height * kOversample;
  std::vector<uint8_t> coverage(size_t(hw) * size_t(hh), 0);
  const int dx = x0 - ox0 * kOversample, dy = y0 - oy0 * kOversample;
  stbtt_MakeGlyphBitmap(&info, coverage.data() + size_t(dy) * size_t(hw) + size_t(dx), x1 - x0, y1 - y0, hw, hiScale,
                        hiScale, glyphIndex);
  std::vector<uint8_t> inside(coverage.size()), outside(coverage.size());
  for (size_t i = 0; i < coverage.size(); ++i) {
    inside[i] = coverage[i] >= 128;
    outside[i] = !inside[i];
  }
  const std::vector<float> toInside = Edt2D(inside, hw, hh);
  const std::vector<float> toOutside = Edt2D(outside, hw, hh);
  g.sdf.resize(size_t(g.width) * size_t(g.height));
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const size_t i = size_t(y * kOversample + kOversample / 2) * size_t(hw) + size_t(x * kOversample + kOversample / 2);
      // Signed distance in output pixels, positive inside; half a hi-res pixel puts the edge between pixels.
      const float hi = inside[i] ? std::sqrt(toOutside[i]) - 0.5f : -(std::sqrt(toInside[i]) - 0.5f);
      const float d = hi / kOversample;
      const float v = std::clamp(0.5f + d / (2.0f * float(spread)), 0.0f, 1.0f);
      g.sdf[size_t(y) * size_t(g.width) + size_t(x)] = uint8_t(std::lround(v * 255.0f));
    }
  return g;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("option " + a + " needs a value");
      return argv[++i];
    };
    auto number = [&]() {
      const std::string v = value();
      try {
        return std::stoi(v);
      } catch (...) {
        Fail("option " + a + " needs a number, not '" + v + "'");
      }
    };
    if (a == "--font") o.font = value();
    else if (a == "--face") o.face = value();
    else if (a == "--charset") o.charset = value();
    else if (a == "--scan") o.scanDirs.push_back(value());
    else if (a == "--out-dir") o.outDir = value();
    else if (a == "--name") o.name = value();
    else if (a == "--size") o.size = number();
    else if (a == "--spread") o.spread = number();
    else Fail("unknown option '" + a + "'");
  }
  if (o.font.empty() || o.outDir.empty() || o.name.empty()) Fail("--font, --out-dir and --name are required");
  if (o.size < 8 || o.size > 256) Fail("--size must lie in 8..256");
  if (o.spread < 1 || o.spread > 32) Fail("--spread must lie in 1..32");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);

  std::string fontData;
  if (!ReadFile(o.font, fontData)) Fail("cannot read the font '" + o.font + "'");
  const auto* bytes = reinterpret_cast<const unsigned char*>(fontData.data());
  const int faces = std::max(1, stbtt_GetNumberOfFonts(bytes));
  stbtt_fontinfo info{};
  std::string chosenName;
  std::vector<std::string> names;
  for (int f = 0; f < faces; ++f) {
    stbtt_fontinfo candidate{};
    const int offset = stbtt_GetFontOffsetForIndex(bytes, f);
    if (offset < 0 || !stbtt_InitFont(&candidate, bytes, offset)) continue;
    const std::string name = FaceName(candidate);
    names.push_back(name);
    if (chosenName.empty() && (o.face.empty() || name.find(o.face) != std::string::npos)) {
      info = candidate;
      chosenName = name;
    }
  }
  if (chosenName.empty()) {
    std::string list;
    for (auto& n : names) list += "\n  " + n;
    Fail("no face named like '" + o.face + "' in '" + o.font + "'; it holds:" + list);
  }

  // The characters: printable ASCII, the charset file, and every string in the scanned JSON files.
  std::set<uint32_t> wanted;
  for (uint32_t c = 0x20; c < 0x7F; ++c) wanted.insert(c);
  if (!o.charset.empty()) {
    std::string text;
    if (!ReadFile(o.charset, text)) Fail("cannot read the charset '" + o.charset + "'");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] == '#') continue;
      std::vector<uint32_t> cps;
      DecodeUtf8(line, cps);
      for (uint32_t cp : cps)
        if (Printable(cp) && cp != 0x20 && cp != 0x3000) wanted.insert(cp);
    }
  }
  int scannedFiles = 0;
  for (const std::string& dir : o.scanDirs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;  // a tree without assets yet
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      std::string text;
      if (!ReadFile(entry.path(), text)) {
        std::cerr << "font_atlas_baker: warning: cannot read " << entry.path().string() << "\n";
        continue;
      }
      ++scannedFiles;
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_discarded()) {
        // A broken data file is reported by its loader; its characters are still wanted.
        std::cerr << "font_atlas_baker: warning: " << entry.path().string() << " is not valid JSON; taking its raw text\n";
        std::vector<uint32_t> cps;
        DecodeUtf8(text, cps);
        for (uint32_t cp : cps)
          if (Printable(cp)) wanted.insert(cp);
        continue;
      }
      CollectJsonStrings(j, wanted);
    }
  }

  // Size means the em square (as font sizes do), not ascent - descent.
  const float emScale = stbtt_ScaleForMappingEmToPixels(&info, float(o.size));
  std::vector<Glyph> glyphs;
  std::vector<uint32_t> missing;
  for (uint32_t cp : wanted) {
    const int index = stbtt_FindGlyphIndex(&info, int(cp));
    if (index == 0) {
      missing.push_back(cp);
      continue;
    }
    Glyph g = BakeGlyph(info, index, emScale, o.spread);
    g.codepoint = cp;
    glyphs.push_back(std::move(g));
  }
  if (!missing.empty()) {
    std::cerr << "font_atlas_baker: warning: " << missing.size() << " characters are not in the face:";
    for (uint32_t cp : missing) std::cerr << " U+" << std::hex << cp << std::dec;
    std::cerr << "\n";
  }

  // Pack into a 2048-wide atlas, as low as it can be; one pixel of gap so filtering never bleeds.
  std::vector<stbrp_rect> rects;
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].width > 0) {
      stbrp_rect r{};
      r.id = int(i);
      r.w = glyphs[i].width + 1;
      r.h = glyphs[i].height + 1;
      rects.push_back(r);
    }
  std::sort(rects.begin(), rects.end(), [](const stbrp_rect& a, const stbrp_rect& b) { return a.h > b.h; });
  std::vector<stbrp_node> nodes(kMaxAtlasSide);
  stbrp_context pack;
  stbrp_init_target(&pack, kMaxAtlasSide, kMaxAtlasSide, nodes.data(), int(nodes.size()));
  if (!rects.empty() && !stbrp_pack_rects(&pack, rects.data(), int(rects.size())))
    Fail(std::to_string(glyphs.size()) + " glyphs at size " + std::to_string(o.size) +
         " do not fit a 2048x2048 atlas; lower --size or the charset");
  int used = 1;
  for (const stbrp_rect& r : rects) used = std::max(used, r.y + r.h);
  const int width = kMaxAtlasSide;
  const int height = (used + 3) / 4 * 4;
  std::vector<uint8_t> atlas(size_t(width) * size_t(height), 0);
  for (const stbrp_rect& r : rects) {
    Glyph& g = glyphs[size_t(r.id)];
    g.atlasX = r.x;
    g.atlasY = r.y;
    for (int y = 0; y < g.height; ++y)
      std::copy_n(g.sdf.data() + size_t(y) * size_t(g.width), size_t(g.width),
                  atlas.data() + size_t(r.y + y) * size_t(width) + size_t(r.x));
  }

  std::error_code ec;
  fs::create_directories(o.outDir, ec);
  const fs::path png = fs::path(o.outDir) / (o.name + ".png");
  // Unfiltered rows deflate smallest here: the field's flat runs repeat byte for byte.
  stbi_write_force_png_filter = 0;
  if (!stbi_write_png(png.string().c_str(), width, height, 1, atlas.data(), width))
    Fail("cannot write '" + png.string() + "'");

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  nlohmann::json meta;
  meta["format"] = 1;
  meta["face"] = chosenName;
  meta["atlas"] = o.name + ".png";
  meta["size"] = o.size;
  meta["spread"] = o.spread;
  using trickshot::tools::ShortestFloat;
  meta["ascent"] = ShortestFloat(float(ascent) * emScale);
  meta["descent"] = ShortestFloat(float(descent) * emScale);
  meta["lineGap"] = ShortestFloat(float(lineGap) * emScale);
  meta["width"] = width;
  meta["height"] = height;
  nlohmann::json list = nlohmann::json::array();
  for (const Glyph& g : glyphs)
    list.push_back({g.codepoint, g.atlasX, g.atlasY, g.width, g.height, g.xoff, g.yoff,
                    ShortestFloat(std::round(g.advance * 100.0f) / 100.0f)});
  meta["glyphs"] = std::move(list);
  const fs::path font = fs::path(o.outDir) / (o.name + ".font");
  std::ofstream out(font, std::ios::binary | std::ios::trunc);
  out << meta.dump() << "\n";
  if (!out) Fail("cannot write '" + font.string() + "'");
  std::cout << "font_atlas_baker: " << chosenName << ": " << glyphs.size() << " glyphs (" << scannedFiles
            << " data files scanned) in a " << width << "x" << height << " atlas -> " << font.string() << "\n";
  return 0;
}
