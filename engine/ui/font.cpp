/*
 * Loads a baked font from JSON metrics plus an atlas image, and looks up its glyphs. LoadFile
 * checks the document, then the atlas, then each glyph against the atlas size, and returns a font
 * only when every check passes; otherwise the reason goes into `error`. Find serves lookups
 * afterwards and logs characters the font lacks.
 */
#include "engine/ui/font.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace engine {

std::shared_ptr<Font> Font::LoadFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The false turns off parse exceptions; bad input comes back as a discarded value instead.
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "is not valid JSON";
    return nullptr;
  }
  if (j.value("format", 0) != 1) {
    error = "has an unknown format (expected 1)";
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  try {
    font->face_ = j.at("face").get<std::string>();
    font->size_ = j.at("size").get<float>();
    font->spread_ = j.at("spread").get<float>();
    font->ascent_ = j.at("ascent").get<float>();
    font->descent_ = j.at("descent").get<float>();
    font->lineGap_ = j.value("lineGap", 0.0f);
    const std::string atlas = j.at("atlas").get<std::string>();
    // An empty name, or one holding '/' or '..', is refused before being joined to the font's
    // folder.
    if (atlas.empty() || atlas.find('/') != std::string::npos || atlas.find("..") != std::string::npos) {
      error = "names an atlas outside its folder: '" + atlas + "'";
      return nullptr;
    }
    font->texture_ = LoadTexture(file.parent_path() / atlas);
    if (!font->texture_) {
      error = "has no readable atlas '" + atlas + "'";
      return nullptr;
    }
    // Clamping stops filtering at the atlas border from blending in texels of the opposite edge.
    font->texture_->repeat = false;
    const float w = float(font->texture_->width()), h = float(font->texture_->height());
    for (const auto& g : j.at("glyphs")) {
      // [codepoint, x, y, w, h, xoff, yoff, advance]; x, y from the atlas's top left, offsets y down.
      if (!g.is_array() || g.size() != 8) {
        error = "has a glyph entry that is not 8 numbers";
        return nullptr;
      }
      FontGlyph glyph;
      glyph.codepoint = g[0].get<uint32_t>();
      const float x = g[1].get<float>(), y = g[2].get<float>(), gw = g[3].get<float>(), gh = g[4].get<float>();
      const float xoff = g[5].get<float>(), yoff = g[6].get<float>();
      glyph.advance = g[7].get<float>();
      // Touching the edge is allowed: x 500 with width 12 fits a 512-pixel atlas, width 13 does
      // not.
      if (x < 0 || y < 0 || gw < 0 || gh < 0 || x + gw > w || y + gh > h) {
        error = "places glyph U+" + fmt::format("{:04X}", glyph.codepoint) + " outside its atlas";
        return nullptr;
      }
      glyph.size = {gw, gh};
      // Turns a y-down top offset into a y-up bottom one: yoff -30 with height 40 puts the bottom
      // at -10, below the baseline.
      glyph.offset = {xoff, -(yoff + gh)};
      // The texture's rows run bottom up; the atlas file's top down.
      glyph.uv = {x / w, 1.0f - (y + gh) / h, (x + gw) / w, 1.0f - y / h};
      // A repeated codepoint replaces the earlier glyph.
      font->glyphs_[glyph.codepoint] = glyph;
    }
  } catch (const nlohmann::json::exception& e) {
    error = std::string("lacks a field or has one of the wrong type: ") + e.what();
    return nullptr;
  }
  // Text is scaled by size / bakedSize, so a zero size must not get through.
  if (font->size_ <= 0 || font->spread_ <= 0) {
    error = "has a size or spread that is not positive";
    return nullptr;
  }
  return font;
}

std::shared_ptr<Font> Font::Default(bool bold) {
  AssetStore* store = AssetStore::CurrentOrNull();
  if (!store) return nullptr;
  return store->Load<Font>(bold ? "Fonts/UIBold" : "Fonts/UIRegular");
}

const FontGlyph* Font::Find(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  if (it != glyphs_.end()) return &it->second;
  // Only the warned set changes after loading, so the lock covers it and not the glyph lookup.
  std::lock_guard lock(warnedMutex_);
  // insert reports true just the first time, which limits the log to one line per character.
  if (warned_.insert(codepoint).second)
    Log::Warning("Font '{}' has no glyph for U+{:04X}; add it to tools/font_atlas/charset.txt", face_, codepoint);
  return nullptr;
}

}  // namespace engine
