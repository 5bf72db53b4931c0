/*
 * Implements what renderers share, namely registration and material ownership, along with the mesh
 * slot and the mesh renderer. Enabling a renderer adds it to its scene's render system, which then
 * queries its bounds, mesh and materials while planning a frame. Materials and meshes stay shared
 * until a caller asks for an editable one; flags record which are private copies, and assigning or
 * loading resets them.
 */
#include "engine/render/renderer.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/gltf_model.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/trail_renderer.h"

namespace engine {

void DynamicGeometry::Quad(const GpuVertex& a, const GpuVertex& b, const GpuVertex& c, const GpuVertex& d) {
  // Indices count from the start of the shared buffer: with 8 vertices present, the quad adds 8,
  // 9, 10 and 8, 10, 11.
  const uint32_t base = uint32_t(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  vertices.push_back(d);
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

Renderer::~Renderer() {
  // Covers a renderer destroyed while still registered, which would leave a dangling pointer in
  // the registry.
  if (registeredWith_) registeredWith_->Unregister(*this);
}

RenderSystem* Renderer::system() const { return RenderSystem::For(sceneObject().scene()); }

void Renderer::OnEnable() {
  // With no render system the renderer stays unregistered and is not drawn.
  if (RenderSystem* rs = system()) rs->Register(*this);
}

void Renderer::OnDisable() {
  // Uses the stored system rather than looking it up, so it leaves the one it joined.
  if (registeredWith_) registeredWith_->Unregister(*this);
}

const MaterialPtr& Renderer::sharedMaterial() const {
  // Gives the returned reference something lasting to refer to when there are no slots.
  static const MaterialPtr kNone;
  return materials_.empty() ? kNone : materials_[0];
}

void Renderer::SetSharedMaterial(MaterialPtr material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    // owned_ runs parallel to materials_, so both must change size together.
    owned_.push_back(false);
  } else {
    materials_[0] = std::move(material);
    owned_[0] = false;
  }
}

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  materials_ = std::move(materials);
  owned_.assign(materials_.size(), false);
}

Material* Renderer::material() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  if (!owned_[0]) {
    // Replaces the shared pointer in the slot, so later calls return the same copy and drawing
    // uses it too.
    materials_[0] = materials_[0]->Clone();
    owned_[0] = true;
  }
  return materials_[0].get();
}

const std::vector<MaterialPtr>& Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) {
    // Empty slots stay null and unowned.
    if (materials_[i] && !owned_[i]) {
      materials_[i] = materials_[i]->Clone();
      owned_[i] = true;
    }
  }
  return materials_;
}

void Renderer::Reflect(FieldVisitor& v) {
  v.Field("materials", materials_);
  // Loaded materials are shared again, even where a slot held a private copy.
  if (v.IsLoading()) owned_.assign(materials_.size(), false);
  v.Field("shadowCasting", shadowCasting);
  v.Field("receiveShadows", receiveShadows);
  v.Field("sortingOrder", sortingOrder);
}

Mesh* MeshFilter::mesh() {
  if (!owned_) {
    // Pointers from sharedMesh() taken before this call still refer to the old mesh.
    mesh_ = mesh_ ? mesh_->Clone() : std::make_shared<Mesh>();
    owned_ = true;
  }
  return mesh_.get();
}

void MeshFilter::Reflect(FieldVisitor& v) {
  v.Field("mesh", mesh_);
  if (v.IsLoading()) owned_ = false;
}

MeshFilter* MeshRenderer::filter() const {
  MeshFilter* f = filter_.get();
  // The cached filter is looked up again if it was destroyed or sits on another object.
  if (!f || &f->sceneObject() != &sceneObject()) {
    f = sceneObject().GetComponent<MeshFilter>();
    filter_ = f;
  }
  return f;
}

const Mesh* MeshRenderer::drawnMesh() const {
  MeshFilter* f = filter();
  return f ? f->sharedMesh().get() : nullptr;
}

bool MeshRenderer::HasGeometry() const {
  const Mesh* m = drawnMesh();
  return m && m->triangleCount() > 0 && !sharedMaterials().empty();
}

Bounds MeshRenderer::worldBounds() const {
  const Mesh* m = drawnMesh();
  // Without a mesh the bounds shrink to a point at the object's position.
  if (!m) return {transform().position(), Vec3(0)};
  return m->bounds().Transformed(transform().localToWorldMatrix());
}

void RegisterRenderComponents() {
  RegisterComponentType<MeshFilter>();
  RegisterComponentType<MeshRenderer>();
  RegisterComponentType<Camera>();
  RegisterComponentType<Light>();
  RegisterComponentType<LineRenderer>();
  RegisterComponentType<TrailRenderer>();
  RegisterComponentType<ParticleSystem>();
  RegisterGltfLoaders();
}

}  // namespace engine
