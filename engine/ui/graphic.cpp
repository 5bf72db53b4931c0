/*
 * Turns images and text into vertices and indices and decides whether a pointer hits an image.
 * Image::BuildMesh chooses between nine slices, a partial fill and a single quad, while
 * Text::BuildMesh emits a quad per placed glyph from a cached layout. Both append through UiMesh,
 * whose indices are offset by the vertices already there, so several graphics can share a mesh.
 * Rounded shapes add no geometry: their centre-relative data travels in the vertices.
 */
#include "engine/ui/graphic.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/backend.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Maps a point's fraction of the rect onto the uv range: x 25 in a rect from 0 to 100 lands a
// quarter of the way from uv.x to uv.z. The minimum size avoids dividing by zero.
Vec2 UvAt(const Vec2& p, const Rect& rect, const Vec4& uv) {
  const Vec2 f((p.x - rect.x) / std::max(rect.width, 1e-6f), (p.y - rect.y) / std::max(rect.height, 1e-6f));
  return {uv.x + (uv.z - uv.x) * f.x, uv.y + (uv.w - uv.y) * f.y};
}

// Negative inside, 0 on the outline, positive outside. For half size (50, 20) and radius 10, the
// corner point (50, 20) gives q = (10, 10) and 14.14 - 10 = 4.14, so it lies outside the rounding.
float RoundedBoxDistance(const Vec2& p, const Vec2& halfSize, float radius) {
  const Vec2 q = glm::abs(p) - halfSize + Vec2(radius);
  return std::min(std::max(q.x, q.y), 0.0f) + glm::length(glm::max(q, Vec2(0))) - radius;
}

// Where a ray from `c` (inside or on the unit square) along angle `degrees` leaves the square.
Vec2 SquareExit(const Vec2& c, float degrees) {
  const Vec2 d(std::cos(degrees * math::kDeg2Rad), std::sin(degrees * math::kDeg2Rad));
  float t = 1e9f;
  for (int i = 0; i < 2; ++i) {
    // Rounding makes cos(90 degrees) a tiny non-zero number. From corner (0, 0) that could give a
    // distance of 0 and end the ray at once, so such an axis is skipped.
    if (std::abs(d[i]) < 1e-6f) continue;
    const float edge = d[i] > 0 ? 1.0f - c[i] : -c[i];
    const float ti = edge / d[i];
    if (ti >= 0) t = std::min(t, ti);
  }
  return glm::clamp(c + d * t, Vec2(0), Vec2(1));
}

}  // namespace

UiVertex UiMesh::Vertex(const Vec2& p, const Vec2& uv, uint32_t color, UiVertexMode mode, const UiShape* shape) const {
  UiVertex v;
  v.position = p;
  v.uv = uv;
  v.color = color;
  v.mode = float(int(mode));
  // Without a shape these fields keep their zero defaults.
  if (shape) {
    v.shapeLocal = p - shape->center;
    v.shapeHalfSize = shape->halfSize;
    v.cornerRadius = shape->radius;
  }
  return v;
}

void UiMesh::AddQuad(const Vec2& lo, const Vec2& hi, const Vec4& uv, uint32_t color, UiVertexMode mode,
                     const UiShape* shape) {
  // Drops empty quads, such as the slices of a missing border.
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  const uint32_t base = uint32_t(vertices.size());
  vertices.push_back(Vertex(lo, {uv.x, uv.y}, color, mode, shape));
  vertices.push_back(Vertex({lo.x, hi.y}, {uv.x, uv.w}, color, mode, shape));
  vertices.push_back(Vertex(hi, {uv.z, uv.w}, color, mode, shape));
  vertices.push_back(Vertex({hi.x, lo.y}, {uv.z, uv.y}, color, mode, shape));
  // Corners run lower left, upper left, upper right, lower right, so both triangles wind clockwise
  // with y up.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

void UiMesh::AddFan(const std::vector<Vec2>& points, const Rect& rect, const Vec4& uv, uint32_t color,
                    UiVertexMode mode, const UiShape* shape) {
  if (points.size() < 3) return;
  const uint32_t base = uint32_t(vertices.size());
  for (const Vec2& p : points) vertices.push_back(Vertex(p, UvAt(p, rect, uv), color, mode, shape));
  // Every triangle shares the first point: 5 points give 0-1-2, 0-2-3 and 0-3-4. The outline must
  // therefore be visible from that point.
  for (uint32_t i = 1; i + 1 < points.size(); ++i) {
    indices.push_back(base);
    indices.push_back(base + i);
    indices.push_back(base + i + 1);
  }
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

void Graphic::Reflect(FieldVisitor& v) {
  v.Field("color", color);
  v.Field("raycastTarget", raycastTarget);
}

// --- Image ---

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite) return;
  // A 200-pixel sprite at 2 pixels per unit becomes 100 units wide; the floor avoids dividing by
  // zero.
  const float ppu = std::max(pixelsPerUnit, 1e-4f);
  rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, sprite->rect().width / ppu);
  rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, sprite->rect().height / ppu);
}

UiShape Image::ShapeFor(const Rect& r) const {
  UiShape s;
  s.center = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  s.halfSize = {r.width * 0.5f, r.height * 0.5f};
  // A circle in a 100x40 rect gets radius 20, which makes a pill. A plain corner radius is not
  // capped here; HitTest caps its own copy.
  s.radius = shape == ImageShape::Circle ? std::min(s.halfSize.x, s.halfSize.y) : std::max(cornerRadius, 0.0f);
  return s;
}

void Image::BuildMesh(UiMesh& mesh, const Rect& rectIn, const Color& drawColor) {
  if (drawColor.a <= 0) return;
  Rect rect = rectIn;
  const uint32_t color = PackColor(drawColor);
  const bool textured = sprite != nullptr;
  Vec4 uv = textured ? sprite->uvRect() : Vec4(0, 0, 1, 1);
  // Slicing returns early, so it ignores preserveAspect and shape. A sprite without a border
  // carries on as an ordinary image.
  if (type == ImageType::Sliced && textured && sprite->hasBorder()) {
    BuildSliced(mesh, rect, color, UiVertexMode::Textured);
    return;
  }
  if (preserveAspect && textured && sprite->rect().height > 0 && rect.height > 0) {
    const float aspect = sprite->rect().width / sprite->rect().height;
    // A square sprite in a 200x100 rect has 2 > 1, so the width becomes 100 and x moves by 50 to
    // centre it.
    if (rect.width / rect.height > aspect) {
      const float w = rect.height * aspect;
      rect.x += (rect.width - w) * 0.5f;
      rect.width = w;
    } else {
      const float h = rect.width / aspect;
      rect.y += (rect.height - h) * 0.5f;
      rect.height = h;
    }
  }
  const bool shaped = shape != ImageShape::Rectangle;
  // Must follow the aspect fit, since the shape is measured from the final rect.
  const UiShape s = ShapeFor(rect);
  const UiVertexMode mode = shaped ? (textured ? UiVertexMode::ShapeTextured : UiVertexMode::ShapeFlat)
                                   : (textured ? UiVertexMode::Textured : UiVertexMode::Flat);
  if (type == ImageType::Filled) {
    BuildFilled(mesh, rect, uv, color, mode, shaped ? &s : nullptr);
    return;
  }
  mesh.AddQuad({rect.x, rect.y}, {rect.x + rect.width, rect.y + rect.height}, uv, color, mode, shaped ? &s : nullptr);
}

void Image::BuildSliced(UiMesh& mesh, const Rect& rect, uint32_t color, UiVertexMode mode) {
  const Vec4 uv = sprite->uvRect();
  const Vec4 border = sprite->border();
  const float tw = float(sprite->texture()->width()), th = float(sprite->texture()->height());
  const float ppu = std::max(pixelsPerUnit, 1e-4f);
  Vec4 b = border / ppu;  // canvas units: left, bottom, right, top
  // Borders wider than the rect shrink in proportion, so the corners never overlap.
  const float sx = b.x + b.z > rect.width ? rect.width / (b.x + b.z) : 1.0f;
  const float sy = b.y + b.w > rect.height ? rect.height / (b.y + b.w) : 1.0f;
  b.x *= sx;
  b.z *= sx;
  b.y *= sy;
  b.w *= sy;
  const float xs[4] = {rect.x, rect.x + b.x, rect.x + rect.width - b.z, rect.x + rect.width};
  const float ys[4] = {rect.y, rect.y + b.y, rect.y + rect.height - b.w, rect.y + rect.height};
  // Texture cuts use the original border, not the shrunken one, so a squeezed corner still shows
  // all of its art. A 16-pixel border on a 64-pixel texture cuts 0.25 in.
  const float us[4] = {uv.x, uv.x + border.x / tw, uv.z - border.z / tw, uv.z};
  const float vs[4] = {uv.y, uv.y + border.y / th, uv.w - border.w / th, uv.w};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      mesh.AddQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j], us[i + 1], vs[j + 1]}, color, mode);
}

void Image::BuildFilled(UiMesh& mesh, const Rect& rect, const Vec4& uv, uint32_t color, UiVertexMode mode,
                        const UiShape* shape) {
  const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  auto toRect = [&](const Vec2& f) { return Vec2(rect.x + f.x * rect.width, rect.y + f.y * rect.height); };
  auto uvOf = [&](const Vec2& f) { return Vec2(uv.x + (uv.z - uv.x) * f.x, uv.y + (uv.w - uv.y) * f.y); };
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    Vec2 lo(0), hi(1);
    // Origin 1 fills from the right or top, any other value from the left or bottom. Amount 0.3
    // covers 0.7 to 1 or 0 to 0.3.
    if (fillOrigin == 1) lo[axis] = 1 - amount;
    else hi[axis] = amount;
    // The uv range is cut with the quad, so the image is revealed rather than squeezed.
    const Vec2 a = uvOf(lo), b = uvOf(hi);
    mesh.AddQuad(toRect(lo), toRect(hi), {a.x, a.y, b.x, b.y}, color, mode, shape);
    return;
  }
  // Radial: a fan around the turning point, through the square's corners inside the sweep.
  float sweep = 360, start = 0;
  Vec2 centre(0.5f);
  const int origin = std::clamp(fillOrigin, 0, 3);
  if (fillMethod == FillMethod::Radial360) {
    // Angles run counterclockwise from +x, so origins 0 to 3 start at the bottom, right, top and
    // left.
    static constexpr float kStart[4] = {-90, 0, 90, 180};
    start = kStart[origin];
  } else {
    sweep = fillMethod == FillMethod::Radial180 ? 180.0f : 90.0f;
    // The lower end of the range of directions that point into the square.
    static constexpr float kLo180[4] = {0, -90, 180, 90};
    static const Vec2 kCentre180[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    static constexpr float kLo90[4] = {0, -90, 180, 90};
    static const Vec2 kCentre90[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const bool half = fillMethod == FillMethod::Radial180;
    const float lo = half ? kLo180[origin] : kLo90[origin];
    centre = half ? kCentre180[origin] : kCentre90[origin];
    // A clockwise fill starts at the upper end and turns down. For Radial90 at origin 0 it goes
    // from 90 towards 0, otherwise from 0 towards 90.
    start = fillClockwise ? lo + sweep : lo;
  }
  const float total = amount * sweep;
  const float dir = fillClockwise ? -1.0f : 1.0f;
  std::vector<std::pair<float, Vec2>> rim;  // (progress in degrees, point)
  rim.push_back({0.0f, SquareExit(centre, start)});
  rim.push_back({total, SquareExit(centre, start + dir * total)});
  for (const Vec2 corner : {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)}) {
    const Vec2 d = corner - centre;
    // A quarter fill turns around a corner, and that corner has no direction from itself.
    if (glm::length(d) < 1e-5f) continue;
    const float angle = std::atan2(d.y, d.x) * math::kRad2Deg;
    // Degrees turned before reaching the corner, wrapped to 0 to 360. Clockwise from 90 with total
    // 180, corner (1, 1) at 45 degrees gives 45 and (1, 0) gives 135, both kept. Corner (0, 0)
    // gives 225 and (0, 1) gives -45, wrapped to 315, both left out: the right half is filled.
    float progress = std::fmod(dir * (angle - start), 360.0f);
    if (progress < 0) progress += 360;
    // Corners almost on either end ray would repeat its point and add sliver triangles.
    if (progress > 1e-3f && progress < total - 1e-3f) rim.push_back({progress, corner});
  }
  // The end ray was pushed before the corners; the fan needs its rim in turning order.
  std::sort(rim.begin(), rim.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Vec2> points{toRect(centre)};
  for (const auto& [progress, p] : rim) points.push_back(toRect(p));
  mesh.AddFan(points, rect, uv, color, mode, shape);
}

bool Image::HitTest(const Vec2& local, const Rect& rect) const {
  if (shape != ImageShape::Rectangle) {
    const UiShape s = ShapeFor(rect);
    // The radius is capped at half the smaller side: 50 on a 100x40 rect counts as 20.
    if (RoundedBoxDistance(local - s.center, s.halfSize, std::min(s.radius, std::min(s.halfSize.x, s.halfSize.y))) > 0)
      return false;
  }
  if (alphaHitTestMinimumThreshold <= 0) return true;
  // Starts from the graphic's own alpha, without any fading passed to BuildMesh as drawColor.
  float alpha = color.a;
  if (sprite) {
    const Vec2 f((local.x - rect.x) / std::max(rect.width, 1e-6f), (local.y - rect.y) / std::max(rect.height, 1e-6f));
    alpha *= sprite->AlphaAt(glm::clamp(f, Vec2(0), Vec2(1)));
  }
  return alpha >= alphaHitTestMinimumThreshold;
}

void Image::Reflect(FieldVisitor& v) {
  Graphic::Reflect(v);
  v.Field("sprite", sprite);
  v.Field("type", type);
  v.Field("fillMethod", fillMethod);
  v.Field("fillOrigin", fillOrigin);
  v.Field("fillClockwise", fillClockwise);
  v.Field("fillAmount", fillAmount);
  v.Field("shape", shape);
  v.Field("cornerRadius", cornerRadius);
  v.Field("preserveAspect", preserveAspect);
  v.Field("pixelsPerUnit", pixelsPerUnit);
  v.Field("alphaHitTestMinimumThreshold", alphaHitTestMinimumThreshold);
}

// --- Text ---

const Font* Text::resolvedFont() const {
  if (font) return font.get();
  // A failed lookup is remembered too, so a missing default font is not requested again until
  // `bold` changes.
  if (!defaultLooked_ || defaultLookedBold_ != bold) {
    defaultLooked_ = true;
    defaultLookedBold_ = bold;
    defaultFont_ = Font::Default(bold);
  }
  return defaultFont_.get();
}

const Texture* Text::mainTexture() const {
  const Font* f = resolvedFont();
  return f ? f->texture().get() : nullptr;
}

TextSettings Text::Settings() const {
  TextSettings s;
  s.fontSize = fontSize;
  s.alignment = alignment;
  s.wrap = wrap;
  s.truncate = truncate;
  s.lineSpacing = lineSpacing;
  s.bestFit = bestFit;
  s.minSize = minSize;
  s.maxSize = maxSize;
  return s;
}

// A setting that affects layout must be compared here and copied in Settings, or changing it
// leaves the old layout in place.
static bool SameSettings(const TextSettings& a, const TextSettings& b) {
  return a.fontSize == b.fontSize && a.alignment == b.alignment && a.wrap == b.wrap && a.truncate == b.truncate &&
         a.lineSpacing == b.lineSpacing && a.bestFit == b.bestFit && a.minSize == b.minSize && a.maxSize == b.maxSize;
}

const TextLayout& Text::LayoutNow(const Rect& rect) {
  const Font* f = resolvedFont();
  const TextSettings s = Settings();
  // Comparing the font by pointer is enough because a loaded font does not change. The returned
  // reference is to layout_, which a later call may overwrite.
  if (f == cachedFont_ && text == cachedText_ && rect == cachedRect_ && SameSettings(s, cachedSettings_)) return layout_;
  cachedFont_ = f;
  cachedText_ = text;
  cachedRect_ = rect;
  cachedSettings_ = s;
  layout_ = f ? LayoutText(*f, text, s, rect) : TextLayout{};
  return layout_;
}

Vec2 Text::preferredSize() const {
  const Font* f = resolvedFont();
  // Uses fontSize and lineSpacing alone, so wrapping and bestFit do not affect the result.
  return f ? MeasureText(*f, text, fontSize, lineSpacing) : Vec2(0);
}

void Text::BuildMesh(UiMesh& mesh, const Rect& rect, const Color& drawColor) {
  // Laid out before the alpha test, so the cached layout stays current even for fully transparent
  // text.
  const TextLayout& l = LayoutNow(rect);
  if (drawColor.a <= 0) return;
  const uint32_t color = PackColor(drawColor);
  for (const PlacedGlyph& g : l.glyphs) mesh.AddQuad(g.min, g.max, g.uv, color, UiVertexMode::Text);
}

void Text::Reflect(FieldVisitor& v) {
  Graphic::Reflect(v);
  v.Field("text", text);
  v.Field("font", font);
  v.Field("bold", bold);
  v.Field("fontSize", fontSize);
  v.Field("alignment", alignment);
  v.Field("wrap", wrap);
  v.Field("truncate", truncate);
  v.Field("lineSpacing", lineSpacing);
  v.Field("bestFit", bestFit);
  v.Field("minSize", minSize);
  v.Field("maxSize", maxSize);
}

}  // namespace engine
