/*
 * Builds sprites from checked texture rectangles and answers questions about their texture
 * coordinates and alpha. Create is where the texture, rect and border are validated and stored,
 * and the other methods rely on that without checking again.
 */
#include "engine/ui/sprite.h"

#include "engine/core/log.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(TexturePtr texture, Rect rect, Vec4 border) {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) {
    Log::Warning("A sprite needs a texture with pixels");
    return nullptr;
  }
  const float w = float(texture->width()), h = float(texture->height());
  if (rect.width <= 0 || rect.height <= 0) rect = {0, 0, w, h};
  if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > w || rect.y + rect.height > h) {
    Log::Warning("Sprite rect ({}, {}, {}, {}) lies outside its {}x{} texture", rect.x, rect.y, rect.width, rect.height,
                 w, h);
    return nullptr;
  }
  // Opposite slices may meet but not overlap: a 32 pixel wide rect accepts 16 + 16 and refuses 17
  // + 16.
  if (glm::any(glm::lessThan(border, Vec4(0))) || border.x + border.z > rect.width || border.y + border.w > rect.height) {
    Log::Warning("Sprite border ({}, {}, {}, {}) does not fit its {}x{} rect", border.x, border.y, border.z, border.w,
                 rect.width, rect.height);
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->border_ = border;
  return s;
}

// A rect at x = 64, 32 wide, in a 256 pixel texture spans 0.25 to 0.375.
Vec4 Sprite::uvRect() const {
  const float w = float(texture_->width()), h = float(texture_->height());
  return {rect_.x / w, rect_.y / h, (rect_.x + rect_.width) / w, (rect_.y + rect_.height) / h};
}

float Sprite::AlphaAt(const Vec2& fraction) const {
  const auto& px = texture_->pixels();
  if (px.empty()) return 1;
  // A fraction of 1 lands one pixel past the rect, so the clamp keeps the index inside the
  // texture.
  const int x = std::clamp(int(rect_.x + fraction.x * rect_.width), 0, texture_->width() - 1);
  const int y = std::clamp(int(rect_.y + fraction.y * rect_.height), 0, texture_->height() - 1);
  // Rows are stored bottom row first.
  return float(px[(size_t(y) * size_t(texture_->width()) + size_t(x)) * 4 + 3]) / 255.0f;
}

}  // namespace engine
