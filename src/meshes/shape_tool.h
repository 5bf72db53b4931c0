// ShapeTool: turns a flat outline into what shows and collides: a box, a circle, or a polygon
// whose points may carry Bezier handles becomes a fill mesh on its own node, an outline mesh on the
// child "Outline" (drawn by the outliner) and one 2D collider of the matching kind. The shape lies
// in the node's local x-y plane; the outline sits 0.1 in front of the fill (towards -z, the
// viewer's side).
//
// An outline that cannot be a shape (a point that is not finite, fewer than three distinct
// corners, no area, edges that cross) is refused with one warning naming the node and the reason:
// both meshes are emptied and the collider is switched off until a good outline comes.
#pragma once

#include "engine/core/component.h"
#include "engine/physics2d/collider2d.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "src/foundation/small_components.h"
#include "src/meshes/mesh_util.h"

#include <span>
#include <string>
#include <vector>

namespace trickshot {

// How a polygon point joins its segments: a corner, or a Bezier point with two handles (the three
// Bezier kinds behave alike).
enum class ShapePointType { Corner = 0, LinearBezier = 1, MirrorBezier = 2, BrokenBezier = 3 };

// One polygon point.
struct ShapePoint {
  engine::Vec2 position{0.0f};
  ShapePointType pointType = ShapePointType::Corner;
  std::vector<engine::Vec2> _handles;  // read through handles()

  // The two handles: [(1, 1), (-1, -1)] when there are not exactly two, and each handle shorter
  // than 0.15 stretched to 0.15 in its own direction.
  const std::vector<engine::Vec2>& handles();
  // Handle i, or zero for a corner.
  engine::Vec2 GetHandle(int i);
  void Reflect(engine::FieldVisitor& v);
};

class ShapeTool : public CommonBehaviour {
  TRICKSHOT_TYPE(ShapeTool)
 public:
  enum class ShapeType { Box = 0, Circle = 1, Polygon = 2 };
  using PointType = ShapePointType;
  using MeshType = ShapeMeshType;

  static constexpr float bezierHandleStrength = 2;

  // --- authored ---
  std::vector<ShapePoint> points{{{0, -1}}, {{1, 0}}, {{-1, 0}}};
  ShapeType shapeType = ShapeType::Box;
  MeshType meshType = MeshType::Simple;
  int meshResolution = 5;      // samples per Bezier segment for the meshes
  int colliderResolution = 5;  // samples per Bezier segment for the collider
  engine::Color fillColor = engine::Color::White();
  engine::MaterialPtr fillMaterial;
  engine::Color outlineColor = engine::Color::Black();
  engine::MaterialPtr outlineMaterial;
  float outlineThickness = 0.1f;  // full width, kept within 0.01..1
  float circleRadius = 0.5f;      // at least 0.5
  int circleSegments = 24;        // at least 3
  engine::Vec2 boxSize{1.0f};     // each side at least 0.1
  engine::Vec2 pivot{0.0f};       // centre of the box and the circle
  bool lineOnlyOutline = false;   // the outline as separate segment strips
  bool overrideColorUI = false;   // an authoring hint; no effect in the game

  // --- found or made by ValidateComponents ---
  engine::Handle<engine::MeshFilter> mf;
  engine::Handle<engine::MeshRenderer> mr;
  engine::Handle<engine::PolygonCollider2D> polyCollider;
  engine::Handle<engine::BoxCollider2D> boxCollider;
  engine::Handle<engine::CircleCollider2D> circleCollider;
  engine::Handle<engine::MeshFilter> outlineMF;
  engine::Handle<engine::MeshRenderer> outlineMR;

  void Reflect(engine::FieldVisitor& v) override;
  void OnValueChanged() override { UpdateMesh(); }

  // Clamps the thickness, checks the companions and rebuilds meshes and collider for the shape.
  void UpdateMesh();
  void OnValidateTest() { UpdateMesh(); }
  // Stores the colours, materials, thickness and outline kind, then rebuilds.
  void SetTheme(const engine::Color& aFillColor, const engine::Color& aOutlineColor, engine::MaterialPtr fillMat,
                engine::MaterialPtr outlineMat, float thickness, bool aLineOnlyOutline);
  // Applies both materials with their transparent sorting orders.
  void SetMaterials(engine::MaterialPtr aFillMaterial, int fillSortingOrder, engine::MaterialPtr aOutlineMaterial,
                    int outlineSortingOrder);
  void SetMeshType(MeshType type) { meshType = type; }
  // The fill renderer's own material copy gets the integer "_Stencil".
  void SetStencilID(int id);

  // The outline points of the current shape, in the node's local x-y.
  std::vector<engine::Vec2> GetShape();
  // The polygon's outline: corners as they are, Bezier segments sampled `resolution` times each.
  std::vector<engine::Vec2> GetPolyShape(int resolution) { return SampleOutline(points, resolution); }
  // The same for any list of points (their short handles are stretched on the way).
  static std::vector<engine::Vec2> SampleOutline(std::vector<ShapePoint>& points, int resolution);
  // The control points from point i to point u: i, its handle 0 unless a corner, u's handle 1
  // unless a corner, u (handles scaled by bezierHandleStrength).
  std::vector<engine::Vec2> GetBezierHandlesList(int i, int u) { return BezierControls(points, i, u); }
  static std::vector<engine::Vec2> BezierControls(std::vector<ShapePoint>& points, int i, int u);
  // `resolution` samples (at least 2) of the curve, from its start to its end.
  static std::vector<engine::Vec2> GetPointsForBezierLine(std::span<const engine::Vec2> p, int resolution);
  // The curve at t (clamped to 0..1) by de Casteljau; zero, with a warning, for fewer than 2 points.
  static engine::Vec2 GetBezierPos(std::span<const engine::Vec2> p, float t);
  // A new corner at `position`, inserted at index u, or appended when u is 0.
  void InsertPoint(int u, const engine::Vec2& position);

  // The fill's mesh slot and renderer, the "Outline" child, and exactly one 2D collider of the
  // shape's kind (the others are destroyed).
  void ValidateComponents();
  // Gives the fill and the outline an empty mesh of their own when they have none.
  void EnsureMeshesAreNotNull();
  void UpdatePolyMesh();
  void UpdateCircleMesh();
  void UpdateBoxMesh();

  // The 2D collider of the current shape (null before ValidateComponents).
  engine::Collider2D* collider() const;
  // Why the last rebuild refused the outline; empty when it was built.
  const std::string& shapeError() const { return shapeError_; }
  engine::Mesh* fillMesh() const;
  engine::Mesh* outlineMesh() const;

 private:
  // False (with the warning, emptied meshes and the collider off) when the outline is refused.
  bool AcceptOutline(std::span<const engine::Vec2> outline);
  std::string shapeError_;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ShapePointType, "Corner", "LinearBezier", "MirrorBezier", "BrokenBezier")
TRICKSHOT_ENUM_NAMES(trickshot::ShapeTool::ShapeType, "Box", "Circle", "Polygon")
