// Graphics: what a UI element draws. Graphic is the base (colour, raycast target); Image draws a
// sprite, a flat colour or a procedural rounded rectangle / circle, whole, 9-sliced or filled by
// an amount; Text draws a label from a baked font; TouchArea draws nothing but is hit by the
// pointer. Each builds its geometry in its element's local space into a UiMesh; the UI system
// transforms, batches and draws it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {

class RectTransform;

// A rounded rectangle for the shape modes: its centre, half size and corner radius.
struct UiShape {
  Vec2 center{0};
  Vec2 halfSize{0};
  float radius = 0;
};

// The geometry of one graphic, in its element's local space (canvas units).
class UiMesh {
 public:
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  // A quad from `lo` to `hi` with texture coordinates uv (min xy, max zw).
  void AddQuad(const Vec2& lo, const Vec2& hi, const Vec4& uv, uint32_t color, UiVertexMode mode,
               const UiShape* shape = nullptr);
  // A convex polygon (or a fan around points[0]); uv from positions mapped through the rect.
  void AddFan(const std::vector<Vec2>& points, const Rect& rect, const Vec4& uv, uint32_t color, UiVertexMode mode,
              const UiShape* shape = nullptr);

  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;

 private:
  UiVertex Vertex(const Vec2& p, const Vec2& uv, uint32_t color, UiVertexMode mode, const UiShape* shape) const;
};

class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // hit by the pointer (blocks what lies below)

  Color GetColor() const { return color; }
  void SetColor(const Color& c) { color = c; }
  // A control's tint over the colour (pressed and disabled looks); white by default.
  const Color& tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }

  // The texture the geometry samples, or null for untextured geometry.
  virtual const Texture* mainTexture() const { return nullptr; }
  // Builds the geometry for the element's rectangle in `color` (colour x tint x group alpha).
  virtual void BuildMesh(UiMesh& mesh, const Rect& rect, const Color& drawColor) = 0;
  // Whether a point of the element's local space hits this graphic (the rectangle test is done).
  virtual bool HitTest(const Vec2& /*local*/, const Rect& /*rect*/) const { return true; }

  RectTransform* rectTransform() const;
  void Reflect(FieldVisitor& v) override;

 private:
  Color tint_ = Color::White();
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
enum class ImageShape { Rectangle, RoundedRect, Circle };

// Fill origins by method (fillOrigin):
//   Horizontal: 0 left, 1 right.          Vertical: 0 bottom, 1 top.
//   Radial90: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (the corner it turns around).
//   Radial180: 0 bottom, 1 left, 2 top, 3 right (the edge it turns around).
//   Radial360: 0 bottom, 1 right, 2 top, 3 left (where the sweep starts).
class Image : public Graphic {
  TRICKSHOT_TYPE(Image)
 public:
  SpritePtr sprite;  // none: a flat colour (or the procedural shape)
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;       // 0..1, for Filled
  ImageShape shape = ImageShape::Rectangle;
  float cornerRadius = 16;    // RoundedRect, canvas units
  bool preserveAspect = false;  // Simple with a sprite: fit the sprite's aspect inside the rect
  float pixelsPerUnit = 1;    // Sliced: sprite pixels per canvas unit for the border widths
  float alphaHitTestMinimumThreshold = 0;  // above 0: points where the alpha is lower do not hit

  float GetFillAmount() const { return fillAmount; }
  void SetFillAmount(float v) { fillAmount = std::clamp(v, 0.0f, 1.0f); }
  // Sizes the element to the sprite's rect (in canvas units, pixels / pixelsPerUnit).
  void SetNativeSize();

  const Texture* mainTexture() const override { return sprite ? sprite->texture().get() : nullptr; }
  void BuildMesh(UiMesh& mesh, const Rect& rect, const Color& drawColor) override;
  bool HitTest(const Vec2& local, const Rect& rect) const override;
  void Reflect(FieldVisitor& v) override;

 private:
  UiShape ShapeFor(const Rect& rect) const;
  void BuildSliced(UiMesh& mesh, const Rect& rect, uint32_t color, UiVertexMode mode);
  void BuildFilled(UiMesh& mesh, const Rect& rect, const Vec4& uv, uint32_t color, UiVertexMode mode,
                   const UiShape* shape);
};

// Draws nothing; receives the pointer (an invisible button area or a full-screen blocker).
class TouchArea : public Graphic {
  TRICKSHOT_TYPE(TouchArea)
 public:
  void BuildMesh(UiMesh&, const Rect&, const Color&) override {}
};

class Text : public Graphic {
  TRICKSHOT_TYPE(Text)
 public:
  Text() { raycastTarget = false; }  // labels let the pointer through to the control they label

  std::string text;
  FontPtr font;        // none: the UI's default face (bold when `bold`)
  bool bold = false;
  float fontSize = 40;  // canvas units (the em)
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool truncate = false;
  float lineSpacing = 1;
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;

  void SetText(std::string t) { text = std::move(t); }
  // The font in use (the default face when none is set), or null when none can be loaded.
  const Font* resolvedFont() const;
  // The layout of the last build (or of LayoutNow).
  const TextLayout& layout() const { return layout_; }
  // Lays the text out in `rect` now (what the next build would do) and returns it.
  const TextLayout& LayoutNow(const Rect& rect);
  // The size the text needs unwrapped at fontSize.
  Vec2 preferredSize() const;

  const Texture* mainTexture() const override;
  void BuildMesh(UiMesh& mesh, const Rect& rect, const Color& drawColor) override;
  void Reflect(FieldVisitor& v) override;

 private:
  TextSettings Settings() const;
  TextLayout layout_;
  // What the cached layout was made from.
  std::string cachedText_;
  TextSettings cachedSettings_;
  Rect cachedRect_;
  const Font* cachedFont_ = nullptr;
  mutable FontPtr defaultFont_;
  mutable bool defaultLooked_ = false;
  mutable bool defaultLookedBold_ = false;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::ImageType, "Simple", "Sliced", "Filled")
TRICKSHOT_ENUM_NAMES(engine::FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360")
TRICKSHOT_ENUM_NAMES(engine::ImageShape, "Rectangle", "RoundedRect", "Circle")
