/*
 * Holds a line's points and turns them into a camera-facing strip of quads. BuildGeometry brings
 * the points into world space and hands them to BuildRibbon with callbacks for width and colour,
 * so BuildRibbon needs no renderer. The strip is turned towards view.position and so fits one view
 * only. worldBounds makes the same useWorldSpace choice and must stay in step with it.
 */
#include "engine/render/line_renderer.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {

LineRenderer::LineRenderer() { shadowCasting = ShadowCasting::Off; }

void LineRenderer::SetPositionCount(int count) {
  if (count < 0) {
    Log::Warning("LineRenderer '{}': position count {} is negative; using 0", name(), count);
    count = 0;
  }
  // Shrinking drops points from the end; those kept are unchanged.
  positions_.resize(size_t(count), Vec3(0));
}

void LineRenderer::SetPosition(int index, const Vec3& position) {
  if (index < 0 || index >= positionCount()) {
    Log::Warning("LineRenderer '{}': position index {} is out of range (count {})", name(), index, positionCount());
    return;
  }
  positions_[size_t(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vec3(0);
  return positions_[size_t(index)];
}

void LineRenderer::SetPositions(std::span<const Vec3> positions) { positions_.assign(positions.begin(), positions.end()); }

bool LineRenderer::HasGeometry() const { return positions_.size() >= 2 && !sharedMaterials().empty(); }

Bounds LineRenderer::worldBounds() const {
  if (positions_.empty()) return {transform().position(), Vec3(0)};
  const Mat4& m = transform().localToWorldMatrix();
  auto world = [&](const Vec3& p) { return useWorldSpace ? p : Vec3(m * Vec4(p, 1)); };
  Bounds b{world(positions_[0]), Vec3(0)};
  for (const Vec3& p : positions_) b.Encapsulate(world(p));
  // The ribbon reaches half its width to each side of the points, so the box grows by half the
  // wider end: widths 0.1 and 0.4 with multiplier 2 give 0.4.
  const float pad = std::max(startWidth, endWidth) * widthMultiplier * 0.5f;
  b.extents += Vec3(pad);
  return b;
}

void LineRenderer::BuildGeometry(DynamicGeometry& out, const ViewInfo& view) const {
  // The buffer is a mutable member that keeps its capacity between calls, so two threads must not
  // build the same line at once.
  worldScratch_.clear();
  const Mat4& m = transform().localToWorldMatrix();
  for (const Vec3& p : positions_) worldScratch_.push_back(useWorldSpace ? p : Vec3(m * Vec4(p, 1)));
  BuildRibbon(
      worldScratch_, out, view, textureMode == LineTextureMode::Tile,
      [&](size_t, float t) { return math::LerpUnclamped(startWidth, endWidth, t) * widthMultiplier; },
      [&](size_t, float t) { return colorGradient.Evaluate(t); });
}

void LineRenderer::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v.Field("useWorldSpace", useWorldSpace);
  v.Field("startWidth", startWidth);
  v.Field("endWidth", endWidth);
  v.Field("widthMultiplier", widthMultiplier);
  v.Field("colorGradient", colorGradient);
  v.Field("textureMode", textureMode);
  v.Field("positions", positions_);
}

void BuildRibbon(std::span<const Vec3> points, DynamicGeometry& out, const ViewInfo& view, bool tile,
                 const std::function<float(size_t, float)>& width, const std::function<Color(size_t, float)>& color) {
  const size_t n = points.size();
  if (n < 2) return;
  float total = 0;
  for (size_t i = 1; i < n; ++i) total += glm::length(points[i] - points[i - 1]);
  // Coinciding points give no direction, and t would divide by zero.
  if (total <= 1e-6f) return;
  float along = 0;
  GpuVertex prevA{}, prevB{};
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) along += glm::length(points[i] - points[i - 1]);
    const float t = along / total;
    // Inner points aim from the previous neighbour to the next, so adjoining quads share one edge;
    // end points use their single segment.
    const Vec3 tangent =
        math::SafeNormalize(points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0]);
    Vec3 toCamera = math::SafeNormalize(view.position - points[i]);
    Vec3 side = glm::cross(tangent, toCamera);
    if (glm::dot(side, side) < 1e-8f) side = view.right;  // looking straight down the line
    side = glm::normalize(side) * (width(i, t) * 0.5f);
    const uint32_t c = PackColor(color(i, t));
    // Points at x = 0, 3 and 4 give t = 0, 0.75 and 1; tiled, u is 0, 3 and 4.
    const float u = tile ? along : t;
    GpuVertex a{points[i] - side, toCamera, {u, 0}, c};
    GpuVertex b{points[i] + side, toCamera, {u, 1}, c};
    // The corners go round the quad's outline; another order would cross its edges.
    if (i > 0) out.Quad(prevA, prevB, b, a);
    prevA = a;
    prevB = b;
  }
}

}  // namespace engine
