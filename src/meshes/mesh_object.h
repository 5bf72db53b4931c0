// MeshObject: the component on every mesh node the mesh library builds. It finds its node's
// renderer and mesh slot once, and sets meshes, materials, stencil values and shadow modes.
// Unselect marks nodes made by the library, which the editor does not let one pick.
#pragma once

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace trickshot {

class MeshObject : public engine::Behaviour {
  TRICKSHOT_TYPE(MeshObject)
 public:
  // Adding one gives the node a mesh slot and a renderer.
  void Awake() override;
  void Reflect(engine::FieldVisitor& v) override;

  // The node's renderer (made when missing).
  engine::MeshRenderer* mr();
  // The node's mesh slot (made when missing).
  engine::MeshFilter* mf();
  // The renderer.
  engine::MeshRenderer* GetMr() { return mr(); }
  // The renderer's world bounds.
  engine::Bounds boundingBox();
  // Puts the mesh in the node's mesh slot.
  void SetMesh(engine::MeshPtr mesh);
  // The mesh in the slot, or null without a slot.
  engine::MeshPtr GetMesh() const;
  // Sets the shared material, re-applying the stencil and queue when they were set.
  void SetMaterial(engine::MaterialPtr material);
  // On the renderer's own material copy: the render queue and the float "_Stencil".
  void SetStencilAndRenderQueue(int stencil, int renderQueue);
  // The shared material.
  engine::MaterialPtr GetMaterial();
  // Whether the renderer casts shadows.
  void SetShadowMode(engine::ShadowCasting mode);

  bool hasStencil = false;
  int stencilValue = 0;
  int renderQueueValue = 0;

 private:
  engine::Handle<engine::MeshRenderer> mr_;
  engine::Handle<engine::MeshFilter> mf_;
};

class Unselect : public engine::Component {
  TRICKSHOT_TYPE(Unselect)
};

// Registers MeshObject and Unselect for data files.
void RegisterMeshComponents();

}  // namespace trickshot
