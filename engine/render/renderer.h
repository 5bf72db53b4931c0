// Renderers: components that put something on screen. A MeshRenderer draws its object's
// MeshFilter mesh; lines, trails and particles build their geometry every frame.
//
// Materials are shared until a renderer asks for its own copy: material() / materials() clone
// the shared material on first use, so changing them touches only this renderer.
#pragma once

#include "engine/core/component.h"
#include "engine/render/backend.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <vector>

namespace engine {

class RenderSystem;

enum class ShadowCasting { Off, On, ShadowsOnly };

// What a renderer needs to know of the camera it builds geometry for.
struct ViewInfo {
  Vec3 position{0};
  Vec3 forward{0, 0, 1};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
};

// Where dynamic renderers append world-space triangles.
struct DynamicGeometry {
  std::vector<GpuVertex>& vertices;
  std::vector<uint32_t>& indices;
  // Appends a quad a-b-c-d (in order around its edge); both sides are drawn.
  void Quad(const GpuVertex& a, const GpuVertex& b, const GpuVertex& c, const GpuVertex& d);
};

class Renderer : public Component {
 public:
  ~Renderer() override;
  void OnEnable() override;
  void OnDisable() override;

  // --- materials ---
  const MaterialPtr& sharedMaterial() const;
  void SetSharedMaterial(MaterialPtr material);
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<MaterialPtr> materials);
  // This renderer's own copy of its first material (made on first use); null without one.
  Material* material();
  // Own copies of every material slot (made on first use).
  const std::vector<MaterialPtr>& materials();
  // True when slot `index` holds this renderer's own copy.
  bool ownsMaterial(size_t index) const { return index < owned_.size() && owned_[index]; }

  ShadowCasting shadowCasting = ShadowCasting::On;
  bool receiveShadows = true;
  // Order among transparent renderers of the same queue (higher draws later).
  int sortingOrder = 0;

  // The world-space box of what it draws (empty extents when nothing).
  virtual Bounds worldBounds() const = 0;
  // Whether it has anything to draw now.
  virtual bool HasGeometry() const = 0;
  // The mesh drawn for slot materials (mesh renderers), else null.
  virtual const Mesh* drawnMesh() const { return nullptr; }
  // Appends this frame's triangles (dynamic renderers; mesh renderers do nothing).
  virtual void BuildGeometry(DynamicGeometry&, const ViewInfo&) const {}

  void Reflect(FieldVisitor& v) override;

 protected:
  // Called once per frame before drawing, with the frame's scaled and real step.
  virtual void Advance(float /*deltaTime*/, float /*unscaledDeltaTime*/) {}
  RenderSystem* system() const;

 private:
  friend class RenderSystem;
  std::vector<MaterialPtr> materials_;
  std::vector<bool> owned_;
  RenderSystem* registeredWith_ = nullptr;
  int registryIndex_ = -1;
};

// The mesh slot of an object.
class MeshFilter : public Component {
  TRICKSHOT_TYPE(MeshFilter)
 public:
  const MeshPtr& sharedMesh() const { return mesh_; }
  void SetSharedMesh(MeshPtr mesh) {
    mesh_ = std::move(mesh);
    owned_ = false;
  }
  // This filter's own copy of the mesh (cloned from the shared one on first use; a new empty
  // mesh when there is none), for code that edits the geometry.
  Mesh* mesh();
  void Reflect(FieldVisitor& v) override;

 private:
  MeshPtr mesh_;
  bool owned_ = false;
};

class MeshRenderer : public Renderer {
  TRICKSHOT_TYPE(MeshRenderer)
 public:
  Bounds worldBounds() const override;
  bool HasGeometry() const override;
  const Mesh* drawnMesh() const override;

 private:
  MeshFilter* filter() const;
  mutable Handle<MeshFilter> filter_;
};

// Registers the render components' type names for data files.
void RegisterRenderComponents();

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::ShadowCasting, "Off", "On", "ShadowsOnly")
