/*
 * Turns authored shape settings into a fill mesh, an outline mesh on a child node and one matching
 * 2D collider. UpdateMesh drives it: it limits the thickness, makes sure the components exist,
 * then runs the update for the current shape type. Each update samples an outline, has it checked,
 * and writes meshes and collider only if it passes; a rejected outline empties both meshes and
 * disables the collider. Changing a field shows nothing until UpdateMesh runs again.
 */
#include "src/meshes/shape_tool.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/polygon2d.h"
#include "src/meshes/outliner_tool.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

using engine::Vec2;

namespace {

constexpr float kMinHandle = 0.15f;
// Also the key by which ValidateComponents finds an existing child again, so changing it would
// leave old children behind and create new ones.
constexpr const char* kOutlineName = "Outline";
constexpr float kOutlineInFront = -0.1f;  // local z of the outline, towards the viewer

}  // namespace

// --- ShapePoint ---

const std::vector<Vec2>& ShapePoint::handles() {
  // A list of any other size is replaced by two opposite default handles, which lets GetHandle
  // index 0 and 1 freely.
  if (_handles.size() != 2) _handles = {{1, 1}, {-1, -1}};
  for (Vec2& h : _handles) {
    const float length = glm::length(h);
    // Short handles are stretched to the minimum without turning: (0.03, 0.04) has length 0.05 and
    // becomes (0.09, 0.12). A zero handle has no direction and would divide by zero, so it stays.
    if (length > 0 && length < kMinHandle) h *= kMinHandle / length;
  }
  return _handles;
}

// Handle 0 shapes the curve leaving the point, handle 1 the curve arriving at it. A corner answers
// zero but keeps its stored handles.
Vec2 ShapePoint::GetHandle(int i) {
  if (pointType == ShapePointType::Corner || i < 0 || i > 1) return Vec2(0.0f);
  return handles()[size_t(i)];
}

void ShapePoint::Reflect(engine::FieldVisitor& v) {
  v.Field("position", position);
  v.Field("pointType", pointType);
  v.Field("handles", _handles);
}

// --- ShapeTool ---

void ShapeTool::Reflect(engine::FieldVisitor& v) {
  // Only the authored inputs are listed; components, child node and meshes are found or rebuilt by
  // UpdateMesh.
  v.Field("points", points);
  v.Field("shapeType", shapeType);
  v.Field("meshType", meshType);
  v.Field("meshResolution", meshResolution);
  v.Field("colliderResolution", colliderResolution);
  v.Field("fillColor", fillColor);
  v.Field("fillMaterial", fillMaterial);
  v.Field("outlineColor", outlineColor);
  v.Field("outlineMaterial", outlineMaterial);
  v.Field("outlineThickness", outlineThickness);
  v.Field("circleRadius", circleRadius);
  v.Field("circleSegments", circleSegments);
  v.Field("boxSize", boxSize);
  v.Field("pivot", pivot);
  v.Field("lineOnlyOutline", lineOnlyOutline);
  v.Field("overrideColorUI", overrideColorUI);
}

void ShapeTool::UpdateMesh() {
  // The finite test comes first because clamp lets NaN through. A thickness of 3 becomes 1, while
  // NaN or infinity becomes 0.1.
  outlineThickness = std::isfinite(outlineThickness) ? std::clamp(outlineThickness, 0.01f, 1.0f) : 0.1f;
  // Must precede the shape updates, which dereference the meshes held by these components.
  ValidateComponents();
  switch (shapeType) {
    case ShapeType::Circle: UpdateCircleMesh(); break;
    case ShapeType::Polygon: UpdatePolyMesh(); break;
    case ShapeType::Box: UpdateBoxMesh(); break;
  }
}

void ShapeTool::SetTheme(const engine::Color& aFillColor, const engine::Color& aOutlineColor,
                         engine::MaterialPtr fillMat, engine::MaterialPtr outlineMat, float thickness,
                         bool aLineOnlyOutline) {
  fillColor = aFillColor;
  outlineColor = aOutlineColor;
  fillMaterial = std::move(fillMat);
  outlineMaterial = std::move(outlineMat);
  outlineThickness = thickness;
  lineOnlyOutline = aLineOnlyOutline;
  UpdateMesh();
}

void ShapeTool::SetMaterials(engine::MaterialPtr aFillMaterial, int fillSortingOrder,
                             engine::MaterialPtr aOutlineMaterial, int outlineSortingOrder) {
  // The renderers must exist before they can take materials and sorting orders. The meshes are not
  // rebuilt here.
  ValidateComponents();
  fillMaterial = std::move(aFillMaterial);
  outlineMaterial = std::move(aOutlineMaterial);
  if (engine::MeshRenderer* r = mr.get()) {
    r->SetSharedMaterial(fillMaterial);
    r->sortingOrder = fillSortingOrder;
  }
  if (engine::MeshRenderer* r = outlineMR.get()) {
    r->SetSharedMaterial(outlineMaterial);
    r->sortingOrder = outlineSortingOrder;
  }
}

void ShapeTool::SetStencilID(int id) {
  // Writes to the renderer's own material, and the id is not kept in a field. Without a renderer
  // handle nothing happens.
  if (engine::MeshRenderer* r = mr.get())
    if (engine::Material* own = r->material()) own->SetInt("_Stencil", id);
}

std::vector<Vec2> ShapeTool::GetShape() {
  switch (shapeType) {
    case ShapeType::Circle: return MeshUtil::GetCircleShape(circleRadius, circleSegments, pivot);
    case ShapeType::Polygon: return GetPolyShape(meshResolution);
    case ShapeType::Box: break;
  }
  return MeshUtil::GetBoxShape(boxSize, pivot);
}

std::vector<Vec2> ShapeTool::SampleOutline(std::vector<ShapePoint>& points, int resolution) {
  std::vector<Vec2> out;
  const int n = int(points.size());
  for (int i = 0; i < n; ++i) {
    // The last point connects back to point 0, so the outline is closed.
    const int u = i + 1 < n ? i + 1 : 0;
    const std::vector<Vec2> controls = BezierControls(points, i, u);
    // More than two controls means at least one end has a handle; two corners add just the
    // starting point, as their edge is straight.
    if (controls.size() > 2) {
      const std::vector<Vec2> samples = GetPointsForBezierLine(controls, resolution);
      // Keeping the shared end would put the same point in the outline twice. At resolution 5 a
      // curve therefore adds 4 points. At least two samples always come back, so end() - 1 is
      // valid.
      out.insert(out.end(), samples.begin(), samples.end() - 1);  // the next segment starts at the last
    } else {
      out.push_back(points[size_t(i)].position);
    }
  }
  return out;
}

std::vector<Vec2> ShapeTool::BezierControls(std::vector<ShapePoint>& points, int i, int u) {
  ShapePoint& from = points[size_t(i)];
  ShapePoint& to = points[size_t(u)];
  // Gives 2, 3 or 4 controls: a line between corners, a quadratic curve with one curved end, a
  // cubic with two. The order start, leaving handle, arriving handle, end is what GetBezierPos
  // relies on.
  std::vector<Vec2> list{from.position};
  if (from.pointType != ShapePointType::Corner) list.push_back(from.position + bezierHandleStrength * from.GetHandle(0));
  if (to.pointType != ShapePointType::Corner) list.push_back(to.position + bezierHandleStrength * to.GetHandle(1));
  list.push_back(to.position);
  return list;
}

std::vector<Vec2> ShapeTool::GetPointsForBezierLine(std::span<const Vec2> p, int resolution) {
  // One sample cannot reach both ends (and would divide by zero).
  const int samples = std::max(resolution, 2);
  std::vector<Vec2> out;
  out.reserve(size_t(samples));
  // Dividing by samples - 1 makes t reach both ends: 5 samples give 0, 0.25, 0.5, 0.75 and 1.
  for (int k = 0; k < samples; ++k) out.push_back(GetBezierPos(p, float(k) / float(samples - 1)));
  return out;
}

Vec2 ShapeTool::GetBezierPos(std::span<const Vec2> p, float t) {
  if (p.size() < 2) {
    engine::Log::Warning("Invalid point count! : {}", p.size());
    return Vec2(0.0f);
  }
  const float u = engine::math::Clamp01(t);
  std::vector<Vec2> level(p.begin(), p.end());
  while (level.size() > 1) {
    // De Casteljau's scheme: each pass blends neighbours and drops one point until a single one is
    // left. Controls (0, 0), (1, 2), (2, 0) at 0.5 become (0.5, 1), (1.5, 1), then (1, 1). Going
    // upwards allows work in place, since level[i + 1] is still unblended when read.
    for (size_t i = 0; i + 1 < level.size(); ++i) level[i] = level[i] + (level[i + 1] - level[i]) * u;
    level.pop_back();
  }
  return level.front();
}

void ShapeTool::InsertPoint(int u, const Vec2& position) {
  ShapePoint point;
  point.position = position;
  // `u` is the point that ends the split segment, as in SampleOutline. The closing segment ends at
  // 0, so its new point goes last: with 4 points, 2 inserts between points 1 and 2, while 0 or 4
  // appends.
  if (u == 0 || u >= int(points.size()) || u < 0)
    points.push_back(point);
  else
    points.insert(points.begin() + u, point);
}

void ShapeTool::ValidateComponents() {
  engine::SceneObject& self = sceneObject();
  if (!mf) mf = self.EnsureComponent<engine::MeshFilter>();
  if (!mr) mr = self.EnsureComponent<engine::MeshRenderer>();

  engine::SceneObject* outline = outlineMF ? &outlineMF->sceneObject() : nullptr;
  // A handle to a node that is not this node's direct child is dropped, so the shape does not draw
  // into an outline elsewhere. The child is then looked up by name, and created only if that fails
  // too.
  if (outline && outline->transform().parent() != &transform()) outline = nullptr;
  if (!outline)
    if (engine::Transform* child = transform().Find(kOutlineName)) outline = &child->sceneObject();
  if (!outline) outline = self.scene().CreateObject(kOutlineName, &transform());
  outline->SetLayer(self.layer());
  // Placement is reset on every call, so the outline stays aligned with the fill and just in front
  // of it; manual moves of the child do not last.
  outline->transform().SetLocalPosition({0, 0, kOutlineInFront});
  outline->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  outline->transform().SetLocalScale(engine::Vec3(1));
  outlineMF = outline->EnsureComponent<engine::MeshFilter>();
  outlineMR = outline->EnsureComponent<engine::MeshRenderer>();
  // The outline renderer keeps a shared material it already has, whereas the fill material is set
  // again each time.
  if (!outlineMR->sharedMaterial() && outlineMaterial) outlineMR->SetSharedMaterial(outlineMaterial);
  if (fillMaterial) mr->SetSharedMaterial(fillMaterial);

  // Exactly one 2D collider, of the shape's kind.
  auto keep = [&](auto& handle, bool wanted) {
    using C = std::remove_pointer_t<decltype(handle.get())>;
    for (C* c : self.GetComponents<C>()) {
      // An empty handle adopts the first collider found, and further ones of that kind are
      // destroyed. Going from box to circle adds a circle collider, then destroys the box one and
      // resets its handle.
      if (wanted && !handle) handle = c;
      if (!wanted || c != handle.get()) engine::Destroy(c);
    }
    if (!wanted) handle.Reset();
    else if (!handle) handle = self.AddComponent<C>();
  };
  keep(polyCollider, shapeType == ShapeType::Polygon);
  keep(circleCollider, shapeType == ShapeType::Circle);
  keep(boxCollider, shapeType == ShapeType::Box);
}

void ShapeTool::EnsureMeshesAreNotNull() {
  // An existing mesh is kept and rewritten in place; only an empty slot gets a new one.
  if (engine::MeshFilter* f = mf.get(); f && !f->sharedMesh()) f->SetSharedMesh(std::make_shared<engine::Mesh>());
  if (engine::MeshFilter* f = outlineMF.get(); f && !f->sharedMesh()) f->SetSharedMesh(std::make_shared<engine::Mesh>());
}

engine::Collider2D* ShapeTool::collider() const {
  switch (shapeType) {
    case ShapeType::Circle: return circleCollider.get();
    case ShapeType::Polygon: return polyCollider.get();
    case ShapeType::Box: break;
  }
  return boxCollider.get();
}

engine::Mesh* ShapeTool::fillMesh() const { return mf ? mf->sharedMesh().get() : nullptr; }
engine::Mesh* ShapeTool::outlineMesh() const { return outlineMF ? outlineMF->sharedMesh().get() : nullptr; }

bool ShapeTool::AcceptOutline(std::span<const Vec2> outline) {
  std::string why;
  if (engine::CheckOutline(outline, why)) {
    shapeError_.clear();
    // Undoes the disabling below once the outline is valid again.
    if (engine::Collider2D* c = collider()) c->SetEnabled(true);
    return true;
  }
  // A reason equal to the stored one is not logged again. A passing outline clears it, so the next
  // failure is reported.
  if (why != shapeError_) engine::Log::Warning("ShapeTool {}: {}; the shape has no mesh", sceneObject().name(), why);
  shapeError_ = why;
  if (engine::Mesh* m = fillMesh()) m->Clear();
  if (engine::Mesh* m = outlineMesh()) m->Clear();
  if (engine::Collider2D* c = collider()) c->SetEnabled(false);
  return false;
}

void ShapeTool::UpdatePolyMesh() {
  EnsureMeshesAreNotNull();
  const std::vector<Vec2> meshPoints = GetPolyShape(meshResolution);
  const std::vector<Vec2> colliderPoints = GetPolyShape(colliderResolution);
  // The two resolutions can give different outlines from the same curves, so both must pass before
  // anything is written.
  if (!AcceptOutline(meshPoints) || !AcceptOutline(colliderPoints)) return;
  engine::Mesh& fill = *fillMesh();
  if (meshType == MeshType::AdvancedTight) {
    float maximumArea = 0;
    for (size_t i = 0; i < meshPoints.size(); ++i)
      maximumArea = std::max(20 * maximumArea, glm::length(meshPoints[(i + 1) % meshPoints.size()] - meshPoints[i]));
    MeshUtil::GetDelauneyTriangulatedMesh(fill, meshPoints, maximumArea, 20);
  } else {
    MeshUtil::GetDelauneyTriangulatedMesh(fill, meshPoints, meshType == MeshType::Advanced);
  }
  MeshUtil::AddColorToMesh(fill, fillColor);
  // The second form bevels sharp corners. At 30 degrees and thickness 0.1 a mitre would reach 0.05
  // / sin(15°), about 0.19, from the point; the bevel's tip stops at 0.1.
  if (lineOnlyOutline)
    OutlinerTool::GetSplitOutlineMesh(meshPoints, outlineThickness, *outlineMesh(), outlineColor, 1);
  else
    OutlinerTool::NewOulineMeshAlgo(meshPoints, outlineThickness, *outlineMesh(), outlineColor);
  if (engine::PolygonCollider2D* c = polyCollider.get()) c->SetPoints(colliderPoints);
}

void ShapeTool::UpdateCircleMesh() {
  // Written back to the fields because GetCircleShape limits only its own copies: with radius 0.2
  // the mesh would use 0.5 and the collider 0.2.
  circleRadius = std::max(circleRadius, 0.5f);
  circleSegments = std::max(circleSegments, 3);
  EnsureMeshesAreNotNull();
  if (!AcceptOutline(GetShape())) return;
  MeshUtil::UpdateCircleMeshes(*fillMesh(), circleRadius, circleSegments, pivot, fillColor, *outlineMesh(),
                               outlineThickness, outlineColor, meshType, lineOnlyOutline);
  if (engine::CircleCollider2D* c = circleCollider.get()) {
    // The collider is a true circle while the mesh is a polygon inside it. With 3 segments the
    // sides come as near as half the radius to the centre, so the collider reaches well past them.
    c->SetRadius(circleRadius);
    c->SetOffset(pivot);
  }
}

void ShapeTool::UpdateBoxMesh() {
  // Stored back so that the mesh and the collider below get the same size.
  boxSize = glm::max(boxSize, Vec2(0.1f));
  EnsureMeshesAreNotNull();
  if (!AcceptOutline(GetShape())) return;
  MeshUtil::GetBoxMeshes(*fillMesh(), boxSize, pivot, fillColor, *outlineMesh(), outlineThickness, outlineColor,
                         meshType, lineOnlyOutline);
  if (engine::BoxCollider2D* c = boxCollider.get()) {
    c->SetSize(boxSize);
    c->SetOffset(pivot);
  }
}

}  // namespace trickshot
