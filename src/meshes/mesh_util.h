// MeshUtil: the flat shape generators (box and circle outlines), the fill that covers a closed
// outline with triangles, and the box and circle meshes (fill plus outline) of the shape tool.
// Every mesh lies in the plane z = 0 and faces -z.
#pragma once

#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/render/mesh.h"

#include <span>
#include <string>
#include <vector>

namespace trickshot {

// How finely a fill is cut (ShapeTool::MeshType).
enum class ShapeMeshType { Simple = 0, Advanced = 1, AdvancedTight = 2 };

class MeshUtil {
 public:
  // The four corners of a box of `boxSize` (each side at least 0.1) around `pivot`, clockwise from
  // the bottom left.
  static std::vector<engine::Vec2> GetBoxShape(engine::Vec2 boxSize, const engine::Vec2& pivot);
  // `circleSegments` points (at least 3) on a circle of `circleRadius` (at least 0.5) around
  // `pivot`, from the top, clockwise.
  static std::vector<engine::Vec2> GetCircleShape(float circleRadius, int circleSegments, const engine::Vec2& pivot);

  // The circle's fill in `m` and its outline in `outlineM` (segment strips when `lineOnlyOutline`,
  // else the closed mitred band with texture coordinates), each in its colour.
  static void UpdateCircleMeshes(engine::Mesh& m, float circleRadius, int circleSegments, const engine::Vec2& pivot,
                                 const engine::Color& fillColor, engine::Mesh& outlineM, float outlineThickness,
                                 const engine::Color& outlineColor, ShapeMeshType meshType, bool lineOnlyOutline);
  // The same for a box.
  static void GetBoxMeshes(engine::Mesh& m, const engine::Vec2& boxSize, const engine::Vec2& pivot,
                           const engine::Color& fillColor, engine::Mesh& outlineM, float outlineThickness,
                           const engine::Color& outlineColor, ShapeMeshType meshType, bool lineOnlyOutline);

  // Fills `mesh` with triangles covering the closed outline `path` (either winding). False, with
  // the mesh cleared and `error` set, when the outline cannot be filled: a point that is not
  // finite, fewer than 3 distinct corners, no area, or edges that cross. The finer cuts of the
  // advanced forms are not made: they fill exactly as the simple one does.
  static bool GetDelauneyTriangulatedMesh(engine::Mesh& mesh, std::span<const engine::Vec2> path,
                                          std::string* error = nullptr);
  static bool GetDelauneyTriangulatedMesh(engine::Mesh& mesh, std::span<const engine::Vec2> path, bool advanced,
                                          std::string* error = nullptr);
  static bool GetDelauneyTriangulatedMesh(engine::Mesh& mesh, std::span<const engine::Vec2> path, float maximumArea,
                                          float minimumAngle, std::string* error = nullptr);

  // Every vertex of `m` gets `color`.
  static void AddColorToMesh(engine::Mesh& m, const engine::Color& color);
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ShapeMeshType, "Simple", "Advanced", "AdvancedTight")
