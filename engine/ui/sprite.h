// Sprite: a rectangle of a texture, with an optional 9-slice border, for Image. Sprites come from
// code (Sprite::Create over a generated texture) or from ".sprite" files in the asset store:
//   {"texture": "icons.png", "rect": [x, y, w, h], "border": [left, bottom, right, top]}
// with the texture file beside the sprite file, the rect in pixels from the bottom left (whole
// texture when left out) and the border in pixels (no slicing when left out).
#pragma once

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"

#include <memory>

namespace engine {

class Sprite final : public Asset {
 public:
  static constexpr const char* kTypeName = "Sprite";
  const char* TypeName() const override { return kTypeName; }

  // A sprite over `texture`; a zero-sized rect means the whole texture. Null (and a warning) for a
  // missing texture or a rect or border outside it.
  static std::shared_ptr<Sprite> Create(TexturePtr texture, Rect rect = {}, Vec4 border = Vec4(0));

  const TexturePtr& texture() const { return texture_; }
  // Pixels of the texture, origin bottom left.
  const Rect& rect() const { return rect_; }
  // Left, bottom, right, top slice widths in pixels.
  const Vec4& border() const { return border_; }
  bool hasBorder() const { return border_ != Vec4(0); }
  // The rect in texture coordinates: min (x, y) and max (z, w).
  Vec4 uvRect() const;
  // The texture's alpha (0..1) at a point of the rect given as 0..1 fractions; 1 without pixels.
  float AlphaAt(const Vec2& fraction) const;

 private:
  TexturePtr texture_;
  Rect rect_;
  Vec4 border_{0};
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
