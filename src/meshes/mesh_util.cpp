/*
 * Builds flat fills and outlines from closed point lists. The box and circle entry points generate
 * their points, then share one helper that triangulates the fill, colours it and hands the same
 * points to OutlinerTool. The triangulation clears its target first and writes vertices only after
 * both the outline check and the ear clipping succeed, so a failure leaves an empty mesh.
 */
#include "src/meshes/mesh_util.h"

#include "engine/physics2d/polygon2d.h"
#include "src/meshes/ear_clipper.h"
#include "src/meshes/outliner_tool.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

using engine::Vec2;
using engine::Vec3;

namespace {

// Fill and outline of a generated (always valid) outline.
void BuildShapeMeshes(std::span<const Vec2> points, engine::Mesh& m, const engine::Color& fillColor,
                      engine::Mesh& outlineM, float outlineThickness, const engine::Color& outlineColor,
                      bool lineOnlyOutline) {
  MeshUtil::GetDelauneyTriangulatedMesh(m, points);
  // Colours come after the fill because their count is taken from the vertices it wrote.
  MeshUtil::AddColorToMesh(m, fillColor);
  outlineM.Clear();
  if (lineOnlyOutline) {
    OutlinerTool::GetSplitOutlineMesh(points, outlineThickness, outlineM, outlineColor, 1);
  } else {
    // The coloured band form: this argument pair makes a closed band with texture coordinates.
    OutlinerTool::GetOutlineMesh(points, outlineThickness, outlineM, outlineColor, false, true);
  }
}

}  // namespace

std::vector<Vec2> MeshUtil::GetBoxShape(Vec2 boxSize, const Vec2& pivot) {
  // Each side is raised on its own, so the box keeps an area: size (0, 2) becomes (0.1, 2), with
  // corners at x ±0.05 and y ±1 from the pivot.
  boxSize = glm::max(boxSize, Vec2(0.1f));
  const float hx = boxSize.x / 2, hy = boxSize.y / 2;
  return {{pivot.x - hx, pivot.y - hy}, {pivot.x - hx, pivot.y + hy}, {pivot.x + hx, pivot.y + hy},
          {pivot.x + hx, pivot.y - hy}};
}

std::vector<Vec2> MeshUtil::GetCircleShape(float circleRadius, int circleSegments, const Vec2& pivot) {
  const float r = std::max(circleRadius, 0.5f);
  const int segments = std::max(circleSegments, 3);
  std::vector<Vec2> points;
  points.reserve(size_t(segments));
  for (int i = 0; i < segments; ++i) {
    const float angle = float(i) * 360.0f / float(segments) * engine::math::kDeg2Rad;
    // Sine on x and cosine on y start the walk at the top and run it clockwise: 4 segments of
    // radius 1 around the origin give (0, 1), (1, 0), (0, -1), (-1, 0), apart from rounding.
    points.push_back({pivot.x + r * std::sin(angle), pivot.y + r * std::cos(angle)});
  }
  return points;
}

void MeshUtil::UpdateCircleMeshes(engine::Mesh& m, float circleRadius, int circleSegments, const Vec2& pivot,
                                  const engine::Color& fillColor, engine::Mesh& outlineM, float outlineThickness,
                                  const engine::Color& outlineColor, ShapeMeshType, bool lineOnlyOutline) {
  const std::vector<Vec2> points = GetCircleShape(circleRadius, circleSegments, pivot);
  BuildShapeMeshes(points, m, fillColor, outlineM, outlineThickness, outlineColor, lineOnlyOutline);
}

void MeshUtil::GetBoxMeshes(engine::Mesh& m, const Vec2& boxSize, const Vec2& pivot, const engine::Color& fillColor,
                            engine::Mesh& outlineM, float outlineThickness, const engine::Color& outlineColor,
                            ShapeMeshType, bool lineOnlyOutline) {
  const std::vector<Vec2> points = GetBoxShape(boxSize, pivot);
  BuildShapeMeshes(points, m, fillColor, outlineM, outlineThickness, outlineColor, lineOnlyOutline);
}

bool MeshUtil::GetDelauneyTriangulatedMesh(engine::Mesh& mesh, std::span<const Vec2> path, std::string* error) {
  mesh.Clear();
  std::string why;
  if (!engine::CheckOutline(path, why)) {
    if (error) *error = why;
    return false;
  }
  std::vector<Vector2z> points;
  points.reserve(path.size());
  for (const Vec2& p : path) points.emplace_back(p);
  // The corners are indices into `path`, so the vertices below must keep its order and count.
  std::vector<int> corners = EarClipper::Triangulate(points, &why);
  if (corners.empty()) {
    if (error) *error = why;
    return false;
  }
  std::vector<Vec3> verts;
  std::vector<Vec2> uvs;
  verts.reserve(path.size());
  for (const Vec2& p : path) {
    verts.push_back({p.x, p.y, 0});
    // Texture coordinates equal the local position, so the texture keeps its scale when the shape
    // grows.
    uvs.push_back(p);
  }
  std::vector<uint32_t> tris(corners.begin(), corners.end());
  mesh.SetVertices(std::move(verts));
  mesh.SetNormals(std::vector<Vec3>(path.size(), Vec3(0, 0, -1)));
  mesh.SetUVs(std::move(uvs));
  mesh.SetTriangles(std::move(tris));
  mesh.RecalculateBounds();
  return true;
}

bool MeshUtil::GetDelauneyTriangulatedMesh(engine::Mesh& mesh, std::span<const Vec2> path, bool /*advanced*/,
                                           std::string* error) {
  return GetDelauneyTriangulatedMesh(mesh, path, error);
}

bool MeshUtil::GetDelauneyTriangulatedMesh(engine::Mesh& mesh, std::span<const Vec2> path, float /*maximumArea*/,
                                           float /*minimumAngle*/, std::string* error) {
  return GetDelauneyTriangulatedMesh(mesh, path, error);
}

// Replaces the whole colour list; an empty mesh gets an empty one.
void MeshUtil::AddColorToMesh(engine::Mesh& m, const engine::Color& color) {
  m.SetColors(std::vector<engine::Color>(size_t(m.vertexCount()), color));
}

}  // namespace trickshot
