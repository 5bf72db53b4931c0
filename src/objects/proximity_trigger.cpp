/*
 * Raises an event when a tagged collider enters, and builds the mesh that shows where this
 * happens. The callback checks the replay state, the tag and the listener count before it raises
 * OnTrigger and turns the node off. Drawing is independent of that: DrawBox turns a size into
 * corners, has OutlinerTool make strips from them, and gives these to a child object whose
 * material is shared by all outlines.
 */
#include "src/objects/proximity_trigger.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "src/meshes/mesh_util.h"
#include "src/meshes/outliner_tool.h"
#include "src/replay/replay_manager.h"

namespace trickshot {

namespace {

constexpr float kDashWidth = 0.09f;   // m, the line's width
constexpr float kDashLength = 0.5f;   // m of line per dash and gap
const engine::Color kDashColor{1.0f, 1.0f, 1.0f, 0.85f};

// A transparent material whose texture is half opaque, half clear along u: repeated once per
// kDashLength by the segment strips' texture coordinates, it draws dashes.
engine::MaterialPtr DashMaterial() {
  static engine::MaterialPtr material = [] {
    auto texture = std::make_shared<engine::Texture>();
    std::vector<uint8_t> pixels;
    // Texels 0 to 4 are opaque and 5 to 7 clear, so one repeat of 0.5 m shows 0.3125 m of dash and
    // 0.1875 m of gap.
    for (int x = 0; x < 8; ++x) pixels.insert(pixels.end(), {255, 255, 255, uint8_t(x < 5 ? 255 : 0)});
    texture->SetPixels(8, 1, std::move(pixels));
    texture->filter = false;
    texture->repeat = true;
    auto m = engine::Material::Create("Unlit/Transparent");
    m->SetTexture("_MainTex", std::move(texture));
    return m;
  }();
  return material;
}

}  // namespace

void ProximityTrigger::OnTriggerEnter2D(engine::Collider2D& other) {
  // Without a listener the node stays active, so the entry is not used up and a later one can
  // still fire.
  if (ReplayManager::isPlayingReplay() || !other.sceneObject().CompareTag(kPlayerTag) || OnTrigger.Count() == 0) return;
  OnTrigger();
  sceneObject().SetActive(false);
}

void ProximityTrigger::DrawBox(const engine::Vec2& size, float drop) {
  engine::SceneObject* outline = nullptr;
  if (engine::Transform* child = transform().Find("Outline")) outline = &child->sceneObject();
  // The child is found by name first, so drawing again replaces its mesh instead of adding a
  // second outline.
  if (!outline) outline = sceneObject().scene().CreateObject("Outline", &transform());
  outline->SetLayer(sceneObject().layer());
  outline->transform().SetLocalPosition({0, 0, drop});
  const std::vector<engine::Vec2> corners = MeshUtil::GetBoxShape(size, engine::Vec2(0.0f));
  auto mesh = std::make_shared<engine::Mesh>();
  OutlinerTool::GetSplitOutlineMesh(corners, kDashWidth, *mesh, kDashColor, kDashLength);
  outline->EnsureComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
  auto* renderer = outline->EnsureComponent<engine::MeshRenderer>();
  renderer->SetSharedMaterial(DashMaterial());
  renderer->shadowCasting = engine::ShadowCasting::Off;
  renderer->receiveShadows = false;
}

}  // namespace trickshot
