// Font: one face baked into a signed-distance-field atlas at build time (tools/font_atlas). A
// ".font" file holds the metrics and glyph places; its atlas PNG lies beside it. Fonts load from
// the asset store ("Fonts/UIRegular", "Fonts/UIBold"). Metrics are pixels at the baked size;
// text of any size scales them by size / bakedSize. A font does not change once loaded: glyph
// pointers from Find and the texture stay valid as long as the font (its FontPtr) lives.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace engine {

struct FontGlyph {
  uint32_t codepoint = 0;
  Vec2 offset{0};   // bottom-left of the quad from the pen on the baseline, y up (baked pixels)
  Vec2 size{0};     // of the quad, baked pixels (zero for blank glyphs)
  Vec4 uv{0};       // min (x, y) and max (z, w) texture coordinates
  float advance = 0;
};

class Font final : public Asset {
 public:
  static constexpr const char* kTypeName = "Font";
  const char* TypeName() const override { return kTypeName; }

  // Reads a ".font" file and the atlas beside it; null and the reason in `error` when unusable.
  static std::shared_ptr<Font> LoadFile(const std::filesystem::path& file, std::string& error);
  // The UI faces from the current asset store ("Fonts/UIRegular" or "Fonts/UIBold"); null (logged
  // once by the store) when they are missing.
  static std::shared_ptr<Font> Default(bool bold = false);

  const std::string& faceName() const { return face_; }
  float bakedSize() const { return size_; }  // em size of the baked glyphs, pixels
  float spread() const { return spread_; }   // distance range each side of the outline, baked pixels
  float ascent() const { return ascent_; }   // above the baseline, baked pixels
  float descent() const { return descent_; } // below the baseline, negative
  float lineHeight() const { return ascent_ - descent_ + lineGap_; }
  const TexturePtr& texture() const { return texture_; }
  size_t glyphCount() const { return glyphs_.size(); }

  // The glyph of a character, or null when the atlas lacks it (warned once per character).
  const FontGlyph* Find(uint32_t codepoint) const;
  bool HasCharacter(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }

 private:
  std::string face_;
  float size_ = 0, spread_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
  TexturePtr texture_;
  std::unordered_map<uint32_t, FontGlyph> glyphs_;
  mutable std::mutex warnedMutex_;
  mutable std::set<uint32_t> warned_;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace engine
