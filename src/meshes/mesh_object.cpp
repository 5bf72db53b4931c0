/*
 * Gives a mesh node its look through a renderer and a mesh slot, which the two accessors fetch or
 * create on first use and then keep in handles. The setters write through to those components.
 * Stencil and queue values are also remembered here, so that a later material change can apply
 * them again.
 */
#include "src/meshes/mesh_object.h"

#include "engine/core/scene_object.h"

namespace trickshot {

void MeshObject::Awake() {
  mf();
  mr();
}

void MeshObject::Reflect(engine::FieldVisitor& v) {
  v.Field("hasStencil", hasStencil);
  v.Field("stencilValue", stencilValue);
  v.Field("renderQueueValue", renderQueueValue);
}

engine::MeshRenderer* MeshObject::mr() {
  if (!mr_) mr_ = sceneObject().EnsureComponent<engine::MeshRenderer>();
  return mr_.get();
}

engine::MeshFilter* MeshObject::mf() {
  if (!mf_) mf_ = sceneObject().EnsureComponent<engine::MeshFilter>();
  return mf_.get();
}

engine::Bounds MeshObject::boundingBox() { return mr()->worldBounds(); }

void MeshObject::SetMesh(engine::MeshPtr mesh) { mf()->SetSharedMesh(std::move(mesh)); }

engine::MeshPtr MeshObject::GetMesh() const {
  // Reads the component directly instead of through mf(), which would create a missing slot.
  auto* filter = sceneObject().GetComponent<engine::MeshFilter>();
  return filter ? filter->sharedMesh() : nullptr;
}

void MeshObject::SetMaterial(engine::MaterialPtr material) {
  mr()->SetSharedMaterial(std::move(material));
  if (hasStencil) SetStencilAndRenderQueue(stencilValue, renderQueueValue);
}

void MeshObject::SetStencilAndRenderQueue(int stencil, int renderQueue) {
  if (engine::Material* own = mr()->material()) {
    own->SetRenderQueue(renderQueue);
    own->SetFloat("_Stencil", float(stencil));
  }
  // Remembered even when there was no material to write to, so the next SetMaterial applies them.
  stencilValue = stencil;
  renderQueueValue = renderQueue;
  hasStencil = true;
}

engine::MaterialPtr MeshObject::GetMaterial() { return mr()->sharedMaterial(); }

void MeshObject::SetShadowMode(engine::ShadowCasting mode) { mr()->shadowCasting = mode; }

void RegisterMeshComponents() {
  engine::RegisterComponentType<MeshObject>();
  engine::RegisterComponentType<Unselect>();
}

}  // namespace trickshot
