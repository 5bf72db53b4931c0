// LineRenderer: a camera-facing ribbon through a list of points, with a colour gradient and a
// width that runs from startWidth to endWidth along its length.
#pragma once

#include "engine/anim/gradient.h"
#include "engine/render/renderer.h"

#include <span>
#include <vector>

namespace engine {

// How the texture's u coordinate runs along a ribbon.
enum class LineTextureMode {
  Stretch,  // 0..1 over the whole length
  Tile,     // one repeat per world unit (dashes, dots)
};

class LineRenderer : public Renderer {
  TRICKSHOT_TYPE(LineRenderer)
 public:
  LineRenderer();

  bool useWorldSpace = true;  // false: points are in the object's local space
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  float widthMultiplier = 1;
  Gradient colorGradient;
  LineTextureMode textureMode = LineTextureMode::Stretch;

  // A two-colour gradient (alpha included).
  void SetColors(const Color& start, const Color& end) { colorGradient = Gradient::TwoColor(start, end); }

  int positionCount() const { return int(positions_.size()); }
  // Grows (new points at the origin) or shrinks the point list.
  void SetPositionCount(int count);
  // Sets one point; out-of-range indices are refused with a warning.
  void SetPosition(int index, const Vec3& position);
  // The point, or the origin for an out-of-range index.
  Vec3 GetPosition(int index) const;
  void SetPositions(std::span<const Vec3> positions);
  const std::vector<Vec3>& positions() const { return positions_; }

  Bounds worldBounds() const override;
  bool HasGeometry() const override;
  void BuildGeometry(DynamicGeometry& out, const ViewInfo& view) const override;
  void Reflect(FieldVisitor& v) override;

 private:
  std::vector<Vec3> positions_;
  mutable std::vector<Vec3> worldScratch_;
};

// Builds a camera-facing ribbon through world points: width(i) and color(i) per point, u along
// the ribbon (distance when `tile`, else 0..1). Shared by lines and trails.
void BuildRibbon(std::span<const Vec3> points, DynamicGeometry& out, const ViewInfo& view, bool tile,
                 const std::function<float(size_t, float)>& width, const std::function<Color(size_t, float)>& color);

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::LineTextureMode, "Stretch", "Tile")
