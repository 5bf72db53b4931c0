/*
 * Turns an outline into a prop with a flat collider, a raised 3D solid and optional movement.
 * OnValueChanged runs the steps in a fixed order: movement first, then the shape tool with its
 * colours and trigger flag, and last the solid, which is extruded from the tool's outline and so
 * needs the tool in place. Existing parts are reused, so the whole chain can run again after a
 * change of type or movement.
 */
#include "src/objects/object_controller_base.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics2d/polygon2d.h"
#include "engine/physics2d/rigidbody2d.h"
#include "src/game/color_styles.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/meshes/ear_clipper.h"
#include "src/objects/base_object.h"
#include "src/objects/object_movement_controller.h"
#include "src/replay/replay_controller.h"

#include <algorithm>

namespace trickshot {

using engine::Vec2;
using engine::Vec3;

namespace {

// Also the lookup key: when the handle is unset, EnsureSolid finds an existing child by this name.
// A child under another name would be left standing beside a new one.
constexpr const char* kSolidName = "Solid";
constexpr float kMinHeight = 0.05f;  // m: a piece on the floor still stands this tall

// The prism of an outline from local z 0 (the piece's plane) to z `depth` (the floor, local +z
// pointing down): its sides as a mesh of flat faces facing out, and the closed solid as collider
// triangles.
void Extrude(const std::vector<Vec2>& outline, float depth, const engine::Color& color, engine::Mesh& sides,
             std::vector<Vec3>& solidVertices, std::vector<int>& solidIndices) {
  const size_t n = outline.size();
  const bool counterClockwise = engine::SignedArea2(outline) > 0;
  std::vector<Vec3> verts;
  std::vector<uint32_t> tris;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = outline[i], b = outline[(i + 1) % n];
    const uint32_t k = uint32_t(verts.size());
    // Every edge gets four vertices of its own. Sharing them between neighbours would let
    // RecalculateNormals smooth the corners. A square outline yields 16 vertices and 8 triangles.
    verts.insert(verts.end(), {{a.x, a.y, 0}, {b.x, b.y, 0}, {b.x, b.y, depth}, {a.x, a.y, depth}});
    // (top a, top b, bottom b) faces the right-hand side of the edge a -> b: outwards when the
    // outline runs counter-clockwise.
    if (counterClockwise)
      tris.insert(tris.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    else
      tris.insert(tris.end(), {k, k + 2, k + 1, k, k + 3, k + 2});
  }
  sides.Clear();
  sides.SetVertices(verts);
  sides.SetTriangles(tris);
  sides.RecalculateNormals();
  sides.SetAllColors(color);
  sides.RecalculateBounds();

  // The collider: the same sides closed by a cap at each end.
  solidVertices.clear();
  solidIndices.clear();
  for (const Vec2& p : outline) solidVertices.push_back({p.x, p.y, 0});
  // The second ring starts at index m, so point i of the first ring lies above m + i. In a square,
  // the closing edge 3 -> 0 gives triangles (3, 0, 4) and (3, 4, 7).
  for (const Vec2& p : outline) solidVertices.push_back({p.x, p.y, depth});
  const int m = int(n);
  for (int i = 0; i < m; ++i) {
    const int j = (i + 1) % m;
    solidIndices.insert(solidIndices.end(), {i, j, m + j, i, m + j, m + i});
  }
  std::vector<Vector2z> flat;
  for (const Vec2& p : outline) flat.emplace_back(p);
  const std::vector<int> cap = EarClipper::Triangulate(flat);
  // One triangulation serves both caps; the far one swaps two indices so that it faces the other
  // way. In a square, (0, 1, 2) is repeated as (4, 6, 5).
  for (size_t t = 0; t + 2 < cap.size(); t += 3) {
    solidIndices.insert(solidIndices.end(), {cap[t], cap[t + 1], cap[t + 2]});
    solidIndices.insert(solidIndices.end(), {m + cap[t], m + cap[t + 2], m + cap[t + 1]});
  }
}

}  // namespace

void ObjectControllerBase::Reflect(engine::FieldVisitor& v) {
  v.Field("objectType", objectType);
  v.Field("enableMovement", enableMovement);
}

void ObjectControllerBase::OnValueChanged() {
  // This overwrites the stored flag, so turning a trigger back into another type does not bring
  // its movement back.
  if (objectType == ObjectType::Trigger) enableMovement = false;
  EnsureMovementComponents();
  EnsureShapeTool();
  EnsureSolid();
}

void ObjectControllerBase::EnsureMovementComponents() {
  engine::SceneObject& self = sceneObject();
  if (enableMovement) {
    if (!movementCtrl) movementCtrl = self.EnsureComponent<ObjectMovementController>();
    if (!shapeTool) shapeTool = self.EnsureComponent<ShapeTool>();
    // The function captures a copy of the handle and not the controller, so it yields an empty
    // outline once the tool is gone. It is set before the mover's OnValueChanged, so the outline
    // is available there.
    engine::Handle<ShapeTool> tool = shapeTool;
    movementCtrl->SetShapeFunc([tool] { return tool ? tool->GetShape() : std::vector<Vec2>{}; });
    movementCtrl->OnValueChanged();
    self.EnsureComponent<ReplayController>();
    return;
  }
  // A mover that the handle does not know is still found on the node and removed. The flat body
  // goes too, but the ReplayController stays.
  if (ObjectMovementController* mover = movementCtrl ? movementCtrl.get() : self.GetComponent<ObjectMovementController>())
    engine::Destroy(mover);
  movementCtrl.Reset();
  if (engine::Rigidbody2D* body = self.GetComponent<engine::Rigidbody2D>()) engine::Destroy(body);
}

void ObjectControllerBase::EnsureShapeTool() {
  engine::SceneObject& self = sceneObject();
  if (!shapeTool) shapeTool = self.EnsureComponent<ShapeTool>();
  ShapeTool* tool = shapeTool.get();
  tool->overrideColorUI = true;
  engine::MaterialPtr material;
  if (LevelAssets* assets = LevelAssets::Instance()) material = assets->shapeMaterial;
  tool->SetTheme(objectType == ObjectType::Obstacle ? kObstacleColor : kRegularColor, kOutlineColor, material,
                 material, kOutlineThickness, false);
  col = tool->collider();
  const bool trigger = objectType == ObjectType::Trigger;
  if (engine::Collider2D* c = col.get()) c->SetTrigger(trigger);
  if (LayerManager* layers = LayerManager::Instance()) self.SetLayer(trigger ? layers->triggerLayer : layers->defaultLayer);
}

float ObjectControllerBase::Height() const {
  // The depth is local, so the world height is divided by the node's scale: at y = 2 and scale 0.5
  // it is 4, which the scale brings back to 2. A piece at y = 0.01 counts as 0.05 high, and the
  // lower limit on the scale prevents a division by zero.
  const float scale = std::max(std::fabs(transform().lossyScale().z), 1e-3f);
  return std::max(transform().position().y, kMinHeight) / scale;
}

void ObjectControllerBase::EnsureSolid() {
  engine::SceneObject* node = solid.get();
  if (!node)
    if (engine::Transform* child = transform().Find(kSolidName)) node = &child->sceneObject();
  ShapeTool* tool = shapeTool.get();
  // Triggers and outlines with a shape error get no solid, and one left from earlier settings is
  // destroyed.
  const bool wanted = objectType != ObjectType::Trigger && tool && tool->shapeError().empty();
  if (!wanted) {
    if (node) engine::Destroy(node);
    solid.Reset();
    return;
  }
  if (!node) node = sceneObject().scene().CreateObject(kSolidName, &transform());
  solid = node;
  node->transform().SetLocalPosition(Vec3(0));
  node->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  node->transform().SetLocalScale(Vec3(1));
  // A moving piece's solid goes on the dynamic layer, so a DynamicObjectController that runs into
  // it kills its targets.
  if (LayerManager* layers = LayerManager::Instance()) node->SetLayer(enableMovement ? layers->dynamicLayer : layers->defaultLayer);

  auto sides = std::make_shared<engine::Mesh>();
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  const engine::Color fill = objectType == ObjectType::Obstacle ? kObstacleColor : kRegularColor;
  const engine::Color shade{fill.r * kSideShade, fill.g * kSideShade, fill.b * kSideShade, 1};
  Extrude(tool->GetShape(), Height(), shade, *sides, vertices, indices);
  auto* collider = node->EnsureComponent<engine::MeshCollider>();
  // Outlines may be concave, and a convex hull would fill their notches with invisible collision.
  collider->SetConvex(false);
  collider->SetMesh(std::move(vertices), std::move(indices));
  node->EnsureComponent<engine::MeshFilter>()->SetSharedMesh(std::move(sides));
  auto* renderer = node->EnsureComponent<engine::MeshRenderer>();
  const ColorStyleData& theme = BaseObject::CurrentTheme();
  if (theme.objectsMaterial) renderer->SetSharedMaterial(theme.objectsMaterial);
  else renderer->SetSharedMaterial(engine::Material::Create("Lit"));
}

}  // namespace trickshot
